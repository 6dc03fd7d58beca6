// The order of a headless run: create, show, tick 0's events, then period by period a tick
// (while the clock is enabled) and that period's events; then the dump and the shot.
#include "shell/headless/Headless.h"

#include <cstdio>
#include <fstream>

#include "game/MainForm.h"
#include "shell/headless/Session.h"
#include "shell/platform/Keys.h"
#include "shell/platform/Png.h"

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

bool WriteText(const std::string& file, const std::string& text) {
    if (file == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "quenwick: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}


}  // namespace

int RunHeadless(const HeadlessOptions& options) {
    GameSession game(options.title);
    game.onErrorBox = [](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    };
    game.onMessageBox = [](const std::string& text, const std::string& caption) {
        std::printf("%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stdout);
    };
    TfmMain& form = *game.form;
    game.Show();
    bool shiftDown = false;
    std::size_t next = 0;
    const auto deliverTick = [&](std::int64_t tick) {
        while (next < options.events.size() && options.events[next].tick == tick)
            Deliver(game, options.events[next++], shiftDown);
    };
    deliverTick(0);
    for (std::int64_t p = 1; p <= options.ticks; ++p) {
        game.Period();
        deliverTick(p);
    }
    int status = game.log.errors.empty() ? 0 : 1;
    if (options.dumpFile && !WriteText(*options.dumpFile, DumpJson(form, game.log, options.ticks))) status = 2;
    if (options.shotFile) {
        std::string error;
        // The picture the window would show: the last frame, or white at the client size before one.
        const TBitmap* shown = form.ShownPicture();
        const TBitmap white = shown != nullptr ? TBitmap() : TBitmap(form.ClientWidth(), form.ClientHeight());
        if (!SavePng(shown != nullptr ? *shown : white, *options.shotFile, &error)) {
            std::fprintf(stderr, "quenwick: cannot write %s: %s\n", options.shotFile->c_str(), error.c_str());
            status = 2;
        }
    }
    form.FormDestroy();
    return status;
}
