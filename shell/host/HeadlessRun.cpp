// The order of a headless run: create, show, tick 0's events, then period by period a tick
// (while the clock is enabled) and that period's events; then the dump and the shot.
#include "shell/host/HeadlessRun.h"

#include <cstdio>

#include "game/MainForm.h"
#include "shell/host/Dump.h"
#include "shell/host/Report.h"
#include "shell/host/Session.h"
#include "shell/platform/Keys.h"

namespace {

void Deliver(GameSession& game, const InputEvent& ev, bool& shiftDown) {
    using K = InputEvent::Kind;
    switch (ev.kind) {
        case K::KeyDown:
            if (ev.key == VK_SHIFT) shiftDown = true;
            game.KeyDown(ev.key, shiftDown);
            break;
        case K::KeyUp:
            if (ev.key == VK_SHIFT) shiftDown = false;
            game.KeyUp(ev.key, shiftDown);
            break;
        case K::Click:
            // A right click opens the popup menu, which a headless run never chooses.
            game.Click(ev.x, ev.y, ev.button, TShiftState{shiftDown, false, false});
            break;
        case K::Menu: game.Menu(); break;
    }
}

void Say(const std::function<void(std::string_view)>& to, const std::string& line) {
    if (to) to(line);
}

}  // namespace

HeadlessRun RunHeadlessGame(const HeadlessOptions& options) {
    HeadlessRun run;
    run.ticks = options.ticks ? *options.ticks : options.input.End();
    const std::vector<InputEvent>& events = options.input.events;
    if (!events.empty() && events.back().tick > run.ticks)
        Say(options.err, "quenwick: " + options.inputName + ": the events after tick " + std::to_string(run.ticks) +
                             " are not delivered (the run lasts " + std::to_string(run.ticks) + " ticks)");

    GameSession game(options.title);
    game.onErrorBox = [&](const ErrorBox& box) {
        Say(options.err, box.caption + ": " + box.text);
        Say(options.err, ErrorLine(box.error, options.stagePath));
    };
    game.onMessageBox = [&](const std::string& text, const std::string& caption) {
        Say(options.dumpToStdout ? options.err : options.out, caption + ": " + text);
    };
    TfmMain& form = *game.form;
    game.Show();
    bool shiftDown = false;
    std::size_t next = 0;
    const auto deliverTick = [&](std::int64_t tick) {
        while (next < events.size() && events[next].tick == tick) Deliver(game, events[next++], shiftDown);
    };
    std::int64_t framesSeen = form.FrameCount;
    const auto seeFrame = [&] {
        if (form.FrameCount == framesSeen) return;
        framesSeen = form.FrameCount;
        if (const TBitmap* shown = form.ShownPicture(); shown != nullptr && options.onFrame) options.onFrame(*shown);
    };
    deliverTick(0);
    seeFrame();
    for (std::int64_t p = 1; p <= run.ticks; ++p) {
        game.Period();
        seeFrame();
        deliverTick(p);
        seeFrame();
    }
    run.status = game.log.errors.empty() ? 0 : 1;
    if (options.dump) run.dump = DumpJson(form, game.log, run.ticks);
    run.picture = PictureInView(form);
    form.FormDestroy();
    return run;
}
