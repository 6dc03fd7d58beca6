// The order of a headless run: create, show, tick 0's events, then period by period a tick
// (while the clock is enabled) and that period's events; then the dump and the shot.
#include "shell/host/HeadlessRun.h"

#include <cstdio>

#include "game/MainForm.h"
#include "shell/host/Dump.h"
#include "shell/host/Report.h"
#include "shell/host/Session.h"

namespace {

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

    GameSession game(options.title, options.stagePath);
    game.onErrorBox = [&](const ErrorBox& box) {
        Say(options.err, box.caption + ": " + box.text);
        Say(options.err, ErrorLine(box.error, options.stagePath));
    };
    game.onMessageBox = [&](const std::string& text, const std::string& caption) {
        Say(options.dumpToStdout ? options.err : options.out, caption + ": " + text);
    };
    game.onFrame = options.onFrame;
    TfmMain& form = *game.form;
    // Steps back need the history; a run without them keeps none.
    if (options.input.StepsBack()) game.KeepHistory();
    game.Show();
    std::size_t next = 0;
    const auto deliverTick = [&](std::int64_t tick) {
        while (next < events.size() && events[next].tick == tick) game.Deliver(events[next++]);
    };
    deliverTick(0);
    for (std::int64_t p = 1; p <= run.ticks; ++p) {
        game.Period();
        deliverTick(p);
    }
    // Boxes of ticks stepped back from were shown all the same.
    run.status = game.ErrorBoxesEver() == 0 ? 0 : 1;
    if (options.dump) run.dump = DumpJson(form, game.log, game.TickInView());
    run.picture = PictureInView(form);
    game.Destroy();
    return run;
}
