// The web host, compiled to WebAssembly and run in the page's worker: the worker's script plays
// the part of the message loop and calls these functions, which call the form's operations inside
// the application's guard. The game runs in the current folder, where the worker has put the
// stage's files. Boxes go to the worker's script, which holds the clock while the page shows one.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chara/Chara.h"
#include "shell/host/Dump.h"
#include "shell/host/HeadlessRun.h"
#include "shell/host/Input.h"
#include "shell/host/Recorder.h"
#include "shell/host/Report.h"
#include "shell/host/Session.h"
#include "shell/platform/BmpReader.h"
#include "shell/platform/Errors.h"
#include "shell/platform/Keys.h"
#include "shell/platform/Pixels.h"
#ifdef QUENWICK_STUDIO
#include "shell/author/DebugShapes.h"
#endif

// The page's side: shows a box (kind 0: the error box, 1: a message box) once the call returns;
// details: what the error box tells the author beside its text.
EM_JS(void, PageBox, (int kind, const char* text, const char* caption, const char* details),
      { Module.quenwickBox(kind, UTF8ToString(text), UTF8ToString(caption), UTF8ToString(details)); });

// The page's side: the bar that counts an error which keeps coming again (empty: no bar).
EM_JS(void, PageBar, (const char* text), { Module.quenwickBar(UTF8ToString(text)); });

namespace {

// The page's stage file, as an error's place names it.
constexpr const char* kStagePath = "Stage4.dat";
// The rows of a band whose changes qw_frame hands out as one rectangle.
constexpr int kFrameBandRows = 32;

struct WebGame {
    GameSession session{"quenwick", kStagePath};
    std::string recording;  // the session's events, in the input-file format
    TBitmap picture;        // the white picture qw_frame hands out before the first frame
    // The picture as the page last got it: qw_frame hands out only what changed since.
    std::vector<std::uint32_t> sent;
    int sentWidth = 0;
    int sentHeight = 0;
    bool newFrame = true;  // a frame was shown since the page last got one
    // A page made with --replay plays these events, at the game's pace, until the player takes
    // over the keys; the player's own keys, clicks and menu do nothing before.
    InputScript replay;
    std::size_t replayNext = 0;
    std::int64_t replayPeriods = 0;  // the periods the replay has run: its lines' ticks count them
    bool replaying = false;
    bool deliveringReplay = false;  // a click of the replay shows no box, as a headless run's
};

// The replay's events of the tick in view, delivered as a headless run delivers them.
void DeliverReplay(WebGame& g) {
    const std::vector<InputEvent>& events = g.replay.events;
    g.deliveringReplay = true;
    while (g.replayNext < events.size() && events[g.replayNext].tick <= g.replayPeriods)
        g.session.Deliver(events[g.replayNext++]);
    g.deliveringReplay = false;
}

std::unique_ptr<WebGame> game;

// What qw_headless last produced.
std::string headlessResult;
TBitmap headlessPicture;
std::string text;  // what a function returning text last returned

const char* Hold(std::string s) {
    text = std::move(s);
    return text.c_str();
}

const std::uint8_t* Pixels(const TBitmap& picture, int* size) {
    size[0] = picture.Width();
    size[1] = picture.Height();
    return reinterpret_cast<const std::uint8_t*>(picture.Data().data());
}

}  // namespace

extern "C" {

// A new game of the stage in the current folder, shown: the stage loads. replay: an input file's
// text that the page plays first (null or empty: none); returns 0 when it is malformed (the export
// checked it, so only a damaged page has one), and plays without it then.
EMSCRIPTEN_KEEPALIVE int qw_start(const char* title, const char* replay) {
    game = std::make_unique<WebGame>();
    game->session.app.Title = title;
    game->session.Record([](const std::string& line) { game->recording += line + "\n"; });
#ifdef QUENWICK_STUDIO
    // The studio steps back in time as the window does: the session keeps its history.
    game->session.KeepHistory();
#endif
    // The same error again opens no box: the page counts it in a bar.
    game->session.RepeatsInBar(true);
    game->session.showErrorBox = [](const ErrorBox& box) {
        game->session.ApplicationBox(box);  // kept in the log, for the dump
        PageBox(0, box.text.c_str(), box.caption.c_str(), ErrorDetails(box.error, kStagePath).c_str());
    };
    game->session.showRepeatedError = [](const std::string& bar) { PageBar(bar.c_str()); };
    game->session.onMessageBox = [](const std::string& text, const std::string& caption) {
        if (!game->deliveringReplay) PageBox(1, text.c_str(), caption.c_str(), "");
    };
    game->session.onFrame = [](const TBitmap&) { game->newFrame = true; };
    bool readable = true;
    if (replay != nullptr && *replay != '\0') {
        try {
            game->replay = ParseInputFile(replay, "replay");
            game->replaying = true;
            if (game->replay.StepsBack()) game->session.KeepHistory();
        } catch (const InputFileError&) {
            readable = false;
        }
    }
    game->session.Show();
    if (game->replaying) DeliverReplay(*game);
    return readable ? 1 : 0;
}

// One clock period: a tick while the game's clock runs. Returns whether a tick ran. A replay's
// periods pass as a headless run's do, ticking while the clock runs, each followed by its events;
// at the replay's end the clock holds until the player takes over.
EMSCRIPTEN_KEEPALIVE int qw_period() {
    if (!game) return 0;
    if (game->replaying) {
        if (game->replayPeriods >= game->replay.End()) return 0;
        ++game->replayPeriods;
        game->session.Period();
        DeliverReplay(*game);
        return 1;
    }
    if (!game->session.form->Timer.Running()) return 0;
    game->session.Tick();
    return 1;
}

// The player takes over the keys from the replay: the game plays on as theirs.
EMSCRIPTEN_KEEPALIVE void qw_take_over() {
    if (game) game->replaying = false;
}

// The replay: [playing (1 or 0), the periods it has run, its length in periods].
EMSCRIPTEN_KEEPALIVE const double* qw_replay_state() {
    static double state[3];
    state[0] = game && game->replaying ? 1 : 0;
    state[1] = game ? static_cast<double>(game->replayPeriods) : 0;
    state[2] = game ? static_cast<double>(game->replay.End()) : 0;
    return state;
}

// The page's game as --dump writes it, at the tick in view.
EMSCRIPTEN_KEEPALIVE const char* qw_dump() {
    if (!game) return "";
    return Hold(DumpJson(*game->session.form, game->session.log, game->session.TickInView()));
}

EMSCRIPTEN_KEEPALIVE void qw_key(int down, int code, int shift) {
    if (!game || game->replaying) return;
    const auto key = static_cast<std::uint16_t>(code);
    if (down) game->session.KeyDown(key, shift != 0);
    else game->session.KeyUp(key, shift != 0);
}

// button: 0 left, 1 right, 2 middle; x and y in map pixels.
EMSCRIPTEN_KEEPALIVE void qw_mouse(int button, int x, int y, int shift) {
    if (!game || game->replaying) return;
    const TMouseButton b = button == 0 ? TMouseButton::mbLeft : button == 1 ? TMouseButton::mbRight : TMouseButton::mbMiddle;
    game->session.Click(x, y, b, TShiftState{shift != 0, false, false});
}

// The popup menu's one item was chosen: the stage starts again from its file.
EMSCRIPTEN_KEEPALIVE void qw_menu() {
    if (!game || game->replaying) return;
    game->session.Menu();
}

// The page lost the keyboard, or a box or the menu takes it: keys released meanwhile are never
// seen, so the held arrows are let go, as the window does. A replay's keys are the replay's.
EMSCRIPTEN_KEEPALIVE void qw_release_keys() {
    if (!game || game->replaying) return;
    game->session.ReleaseHeldKeys();
}

// The picture the window would show now, R, G, B, 255 a pixel, and what of it changed since the
// page last got it. size gets its width and height, pixels the address of its first pixel; the
// result is the changed rectangles as [count, left, top, width, height, ...]: each band of rows
// has its own, so that sprites far apart do not make one large rectangle. Comparing costs a pass
// over the picture, so it is made only after a new frame or a new size.
EMSCRIPTEN_KEEPALIVE const std::int32_t* qw_frame(int* size, const std::uint32_t** pixels) {
    static std::vector<std::int32_t> rects;
    rects.assign(1, 0);
    if (!game) return rects.data();
    WebGame& g = *game;
    const TfmMain& form = *g.session.form;
    // The frame in view is read where it was composed; before the first one, white.
    const TBitmap* shown = form.ShownPicture();
    if (shown == nullptr) {
        if (g.picture.Width() != form.ClientWidth() || g.picture.Height() != form.ClientHeight())
            g.picture = PictureInView(form);
        shown = &g.picture;
    }
    const int w = shown->Width(), h = shown->Height();
    const std::uint32_t* now = shown->Data().data();
    size[0] = w;
    size[1] = h;
    *pixels = now;
    const auto add = [&](const PixelRect& r) {
        rects.insert(rects.end(), {r.left, r.top, r.width, r.height});
        ++rects[0];
    };
    if (w != g.sentWidth || h != g.sentHeight) {
        g.sent.assign(now, now + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        g.sentWidth = w;
        g.sentHeight = h;
        if (w > 0 && h > 0) add({0, 0, w, h});
    } else if (g.newFrame) {
        for (int top = 0; top < h; top += kFrameBandRows) {
            const int rows = std::min(kFrameBandRows, h - top);
            const std::size_t at = static_cast<std::size_t>(top) * static_cast<std::size_t>(w);
            std::optional<PixelRect> r = ChangedRect(now + at, g.sent.data() + at, w, rows);
            if (!r) continue;
            r->top += top;
            for (int y = r->top; y < r->top + r->height; ++y) {
                const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(r->left);
                std::memcpy(g.sent.data() + from, now + from, static_cast<std::size_t>(r->width) * sizeof(std::uint32_t));
            }
            add(*r);
        }
    }
    g.newFrame = false;
    return rects.data();
}

EMSCRIPTEN_KEEPALIVE double qw_tick_count() { return game ? static_cast<double>(game->session.form->TickCount) : 0; }

// For tests: the work one host call of the page's game may do (TfmMain::CallWorkLimit), set small
// so that a runaway script meets it soon.
EMSCRIPTEN_KEEPALIVE void qw_set_work_limit(double limit) {
    if (game) game->session.form->CallWorkLimit = static_cast<std::int64_t>(limit);
}

// For tests: the drawing loops to use from now on, by name ("portable", "simd128"); returns the
// name of the loops in use, which stay as they were for null or a name this build lacks.
EMSCRIPTEN_KEEPALIVE const char* qw_pixel_path(const char* name) {
    for (const PixelPath p : AvailablePixelPaths())
        if (name != nullptr && std::strcmp(PixelPathName(p), name) == 0) UsePixelPath(p);
    return PixelPathName(CurrentPixelPath());
}

// 0: the window's caption, 1: the popup menu item's caption.
EMSCRIPTEN_KEEPALIVE const char* qw_text(int which) {
    if (!game) return "";
    const TfmMain& form = *game->session.form;
    return Hold(which == 0 ? form.Caption : form.mnpStart.Caption);
}

// The session so far as an input file, with its closing "# ticks N" line.
EMSCRIPTEN_KEEPALIVE const char* qw_recording() {
    if (!game) return "";
    return Hold(game->recording + "# ticks " + std::to_string(game->session.form->TickCount) + "\n");
}

// A headless run of the stage in the current folder in a game of its own, as the native
// program's --headless --dump - runs it: ticks below 0 means none given; input may be null.
// Returns {"exit": N, "dump": {...} or null, "stderr": "..."}; qw_headless_picture gives the shot.
EMSCRIPTEN_KEEPALIVE const char* qw_headless(double ticks, const char* input) {
    std::string err;
    HeadlessOptions options;
    options.dumpToStdout = true;
    options.err = [&](std::string_view line) {
        err.append(line);
        err += '\n';
    };
    if (ticks >= 0) options.ticks = static_cast<std::int64_t>(ticks);
    if (input != nullptr) {
        try {
            options.input = ParseInputFile(input, options.inputName);
        } catch (const InputFileError& e) {
            headlessPicture = TBitmap();
            headlessResult = "{\"exit\": 2, \"dump\": null, \"stderr\": " + JsonString(std::string("quenwick: ") + e.what()) + "}";
            return headlessResult.c_str();
        }
    }
    HeadlessRun run = RunHeadlessGame(options);
    headlessPicture = std::move(run.picture);
    if (!err.empty()) err.pop_back();
    headlessResult = "{\"exit\": " + std::to_string(run.status) + ", \"dump\": " + run.dump + ", \"stderr\": " + JsonString(err) + "}";
    return headlessResult.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_headless_picture(int* size) { return Pixels(headlessPicture, size); }

// One bitmap file decoded by the engine's reader, for the test that holds it to the native
// program's: on success size gets the width and height and the pixels come back (0xFFBBGGRR,
// from the top-left row); a refused file gives width -1 and the text "CHECK CAUSE", CHECK the
// number of the reader's check that refused it.
EMSCRIPTEN_KEEPALIVE const void* qw_decode_bitmap(const char* data, int length, int* size) {
    static DecodedBmp decoded;
    try {
        decoded = DecodeBmp(std::string_view(data, static_cast<std::size_t>(length)));
        size[0] = decoded.width;
        size[1] = decoded.height;
        return decoded.pixels.data();
    } catch (const EInvalidGraphic& e) {
        decoded = DecodedBmp();
        size[0] = size[1] = -1;
        return Hold(std::to_string(static_cast<int>(e.FailedCheck())) + " " + e.Cause());
    }
}

#ifdef QUENWICK_STUDIO
// The studio's engine adds the window's tools for authors; player pages have none of them.

// One tick while paused (F6), as the clock would run it: never while the game's Timer is off.
EMSCRIPTEN_KEEPALIVE void qw_step() {
    if (game && game->session.form->Timer.Running()) game->session.Tick();
}

// The session's events that led to the tick in view, as an input file, as the window's Ctrl+F9
// saves them (the timeline as it now stands, no steps back in it): the studio saves it and shares
// it as a replay. The whole record when the session kept no history.
EMSCRIPTEN_KEEPALIVE const char* qw_session_input() {
    if (!game) return "";
    if (const std::optional<std::string> input = game->session.SessionInput()) return Hold(*input);
    return qw_recording();
}

// One tick back in time (F7 while paused), never before the last load; returns the tick in view.
EMSCRIPTEN_KEEPALIVE double qw_step_back() {
    if (!game) return 0;
    game->session.StepBack(1);
    return static_cast<double>(game->session.TickInView());
}

// What the debug view shows now, as JSON (shell/author/DebugShapes.h), with where the game is in
// time; mouse: map coordinates, hasMouse 0 when the pointer is off the picture.
EMSCRIPTEN_KEEPALIVE const char* qw_debug_view(int hasMouse, int x, int y) {
    if (!game) return "";
    std::optional<std::pair<int, int>> mouse;
    if (hasMouse) mouse = std::make_pair(x, y);
    DebugTime time{game->session.TickInView(), game->session.StepsBack(), {}};
    for (const InputEvent& ev : game->session.EventsInView()) {
        const std::string line = InputLine(ev);
        time.events.push_back(line.substr(line.find(' ') + 1));  // without the tick
    }
    return Hold(DebugShapesJson(DebugShapesOf(*game->session.form, mouse, time)));
}

// The attribute map's areas, a byte a pixel (1 walk, 2 behind, 0 neither); size gets the map's
// width and height (0 x 0 without a map).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_area_kinds(int* size) {
    static std::vector<std::uint8_t> kinds;
    size[0] = size[1] = 0;
    kinds.clear();
    if (!game || !game->session.form->FDataMap) return nullptr;
    const TBitmap& map = *game->session.form->FDataMap;
    kinds = AreaKinds(map);
    size[0] = map.Width();
    size[1] = map.Height();
    return kinds.data();
}

// The picture the window shows now, at the map's size (F12, and the frames of a clip).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_shown_picture(int* size) {
    if (!game) {
        size[0] = size[1] = 0;
        return nullptr;
    }
    const TfmMain& form = *game->session.form;
    if (const TBitmap* shown = form.ShownPicture()) return Pixels(*shown, size);
    game->picture = PictureInView(form);
    return Pixels(game->picture, size);
}
#endif

}  // extern "C"
