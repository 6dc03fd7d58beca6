// Stepping back in time against fresh runs: random stages whose handlers show, hide and move
// characters, change handlers, load pictures and fail, played with random keys, clicks, restarts
// and bitmap files changed on disk; after every step back, and every step along the future kept
// after it, the game must be exactly where a fresh run of the same events is at that tick: the
// dump field for field, and the frame pixel for pixel. A new event after a step back starts a new
// future, which must equal a fresh run of the new events; the session saved as an input file
// must replay to the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/SavedState.h"
#include "shell/host/Dump.h"
#include "shell/host/HeadlessRun.h"
#include "shell/platform/Keys.h"
#include "tests/RandomStage.h"
#include "tests/TestStage.h"

namespace {

using namespace randomstage;

// What happened at a tick of the timeline: an event of the game, or a file written on disk.
struct Action {
    std::int64_t tick = 0;
    InputEvent ev;
    std::string file;  // a file written, when not empty
    std::string bytes;
};

// A block's random lines: where it stands, how it moves and animates, and handlers that show,
// hide and move characters, change handlers, call a block, load pictures (some of which fail).
std::string RandomLines(Random& r, const Scene& s, const std::string& name) {
    const auto x = [&] { return std::to_string(r.Int(-5, s.w + 5)); };
    const auto y = [&] { return std::to_string(r.Int(-5, s.h + 5)); };
    const auto other = [&] { return "C" + std::to_string(r.Int(0, 11)); };
    const auto action = [&]() -> std::string {
        switch (r.Int(0, 15)) {
            case 0: return "Hide";
            case 1: return "Pos," + x() + "," + y();
            case 2: return other() + ".Hide";
            case 3: return other() + ".Pos," + x() + "," + y();
            case 4: return "C,-1";
            case 5: return "Dr," + std::to_string(r.Int(0, 2));
            case 6: return "Motion," + std::to_string(r.Int(0, 2)) + "," + std::to_string(r.Int(0, 3));
            case 7: return r.Chance(0.5) ? "Type,Fall" : "Type,Stop";
            case 8: return "OnTouch,\"\"Hide\"\",\"\"Jump\"\"";  // replaces the touch handler
            case 9: return "OnEnd";                              // removes the end handler
            case 10: return "Jump";
            case 11: return "Back,bg" + std::to_string(r.Int(1, 2)) + ".bmp";
            case 12: return "Data,map" + std::to_string(r.Int(1, 2)) + ".bmp";
            case 13: return "Image,s0.bmp," + std::to_string(r.Int(1, 9)) + "," + std::to_string(r.Int(1, 9));
            case 14: return "Back,missing.bmp";  // an error box
            default: return "Radius," + std::to_string(r.Int(0, 9));
        }
    };
    const auto handler = [&](const char* word) {
        std::string line = word;
        for (int k = r.Int(1, 3); k > 0; --k) line += ",\"" + action() + "\"";
        return line + "\n";
    };
    std::string b = "Pos," + x() + "," + y() + "\nRadius," + std::to_string(r.Int(0, 8)) + "\nLength," +
                    std::to_string(r.Int(1, 4)) + "\nIn,0,0," + std::to_string(s.w) + "," + std::to_string(s.h + r.Int(-10, 20)) +
                    "\nMotion,0," + std::to_string(r.Int(0, 2)) + "," + std::to_string(r.Int(0, 3)) + "\n";
    if (name == "Player") {
        b += "Type,Key\nHotPt,-1,-1\n" + handler("OnShift") + handler("OnNoShift");
        return b;
    }
    if (r.Chance(0.3)) b += "Type,Fall\n";
    if (r.Chance(0.2)) b += "Hide\n";
    if (r.Chance(0.5)) b += handler("OnTouch");
    if (r.Chance(0.5)) b += handler("OnEnd");
    if (r.Chance(0.4)) b += handler("OnOut");
    return b;
}

InputEvent RandomEvent(Random& r, const Scene& s, std::int64_t tick) {
    InputEvent ev;
    ev.tick = tick;
    const int what = r.Int(0, 40);
    if (what == 0) {
        ev.kind = InputEvent::Kind::Menu;
    } else if (what <= 3) {
        ev.kind = InputEvent::Kind::Click;
        ev.x = r.Int(0, s.w);
        ev.y = r.Int(0, s.h);
        ev.button = r.Chance(0.7) ? TMouseButton::mbLeft : TMouseButton::mbRight;
    } else {
        ev.kind = r.Chance(0.5) ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        const std::uint16_t keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SHIFT, 65};
        ev.key = keys[r.Int(0, 5)];
    }
    return ev;
}

// The bitmaps that handlers load, as they stand at first, and their changed forms.
std::map<std::string, std::string> Pictures(Random& r, const Scene& s, int version) {
    const auto bmp = [&](int w, int h) { return MakeBmp24(w, h, Pixels(r, w, h)); };
    std::vector<TColor> map2(static_cast<std::size_t>(s.w + 7) * (s.h + 3), version == 0 ? clRed : clBlue);
    return {{"bg1.bmp", bmp(s.w, s.h)},
            {"bg2.bmp", bmp(s.w + 5, s.h + 2)},
            {"map1.bmp", MakeBmp24(s.w, s.h, s.map)},
            {"map2.bmp", MakeBmp24(s.w + 7, s.h + 3, map2)}};
}

struct Reached {
    std::string dump;
    TBitmap picture;
};

Reached StateOf(const TestGame& game, std::int64_t tick) {
    return {DumpJson(*game.form, game.log, tick), PictureInView(*game.form)};
}

// A fresh run of the timeline's actions up to tick, with the files on disk as they were when
// each was read; the disk is then set back as it now stands.
Reached FreshRun(const TempDir& dir, const std::vector<Action>& timeline, const std::map<std::string, std::string>& first,
                 const std::map<std::string, std::string>& now, std::int64_t tick) {
    const bool writes = std::any_of(timeline.begin(), timeline.end(), [](const Action& a) { return !a.file.empty(); });
    if (writes)
        for (const auto& [file, bytes] : first) dir.Write(file, bytes);
    TestGame fresh;
    fresh.Show();
    std::size_t next = 0;
    const auto act = [&](std::int64_t p) {
        for (; next < timeline.size() && timeline[next].tick == p; ++next) {
            if (!timeline[next].file.empty()) dir.Write(timeline[next].file, timeline[next].bytes);
            else fresh.Deliver(timeline[next].ev);
        }
    };
    act(0);
    for (std::int64_t p = 1; p <= tick; ++p) {
        fresh.Period();
        act(p);
    }
    if (writes)
        for (const auto& [file, bytes] : now) dir.Write(file, bytes);
    return StateOf(fresh, tick);
}

TEST(HistoryProperty, SteppingBackReachesExactlyWhereAFreshRunIs) {
    int stepsBack = 0, alongTheFuture = 0, newFutures = 0, restarts = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Random r(seed * 7919);
        TempDir dir;
        Scene s;
        std::string stage = WriteScene(dir, r, s, [&](const std::string& name) { return RandomLines(r, s, name); });
        stage += "/Evt Jump\nPlayer.Pos," + std::to_string(r.Int(0, s.w)) + "," + std::to_string(r.Int(0, s.h)) + "\nC" +
                 std::to_string(r.Int(0, 3)) + ".Pos,3,3\n";
        dir.WriteStage(stage);
        const std::map<std::string, std::string> first = Pictures(r, s, 0);
        const std::map<std::string, std::string> changed = Pictures(r, s, 1);
        std::map<std::string, std::string> now = first;
        for (const auto& [file, bytes] : first) dir.Write(file, bytes);
        const bool filesChange = seed % 3 == 0;

        TestGame game;
        game.KeepHistory();
        // States saved often or seldom: replays from a state a few ticks back, or many.
        game.history()->snapshotPeriods = r.Int(1, 12);
        game.Show();
        std::vector<Action> timeline;
        std::int64_t tick = 0, end = 0, load = 0;
        const auto check = [&](const char* what) {
            ASSERT_EQ(game.TickInView(), tick);
            const Reached want = FreshRun(dir, timeline, first, now, tick);
            const Reached got = StateOf(game, tick);
            ASSERT_EQ(got.dump, want.dump) << what << " at tick " << tick << ", seed " << seed << "\n" << stage;
            ASSERT_TRUE(got.picture.Width() == want.picture.Width() && got.picture.Data() == want.picture.Data())
                << what << " at tick " << tick << ", seed " << seed << "\n" << stage;
        };
        const auto deliver = [&](const InputEvent& ev) {
            if (tick < end) {
                // A new future: the old one goes; the files written in it stay written.
                std::vector<Action> kept;
                std::vector<Action> writes;
                for (Action& a : timeline) (a.tick <= tick ? kept : writes).push_back(a);
                for (Action& w : writes)
                    if (!w.file.empty()) kept.push_back({tick, {}, w.file, w.bytes});
                timeline = std::move(kept);
                end = tick;
                ++newFutures;
            }
            game.Deliver(ev);
            timeline.push_back({tick, ev, {}, {}});
            if (ev.kind == InputEvent::Kind::Menu) {
                load = tick;
                ++restarts;
            }
        };
        for (int step = 0; step < 140; ++step) {
            const int what = r.Int(0, 99);
            if (what < 70) {
                game.Period();
                ++tick;
                if (tick > end) {
                    end = tick;
                    for (int k = r.Int(0, 2); k > 0; --k) deliver(RandomEvent(r, s, tick));
                    if (filesChange && r.Chance(0.05)) {
                        const auto& [file, bytes] = *std::next(changed.begin(), r.Int(0, 3));
                        dir.Write(file, bytes);
                        now[file] = bytes;
                        timeline.push_back({tick, {}, file, bytes});
                    }
                } else {
                    ++alongTheFuture;
                    if (r.Chance(0.3)) {
                        ASSERT_NO_FATAL_FAILURE(check("a period along the future"));
                    }
                }
            } else if (what < 90) {
                const std::int64_t k = r.Chance(0.7) ? r.Int(1, 3) : r.Int(1, 80);
                ASSERT_TRUE(game.StepBack(k));
                tick = std::max(load, tick - k);
                ++stepsBack;
                ASSERT_NO_FATAL_FAILURE(check("a step back"));
            } else if (tick < end) {
                InputEvent ev = RandomEvent(r, s, tick);
                deliver(ev);
                ASSERT_NO_FATAL_FAILURE(check("a new event after a step back"));
            }
        }
        ASSERT_NO_FATAL_FAILURE(check("the end"));
        if (!filesChange) {
            // The session as an input file replays to the tick in view.
            const std::optional<std::string> input = game.SessionInput();
            ASSERT_TRUE(input.has_value());
            HeadlessOptions options;
            options.input = ParseInputFile(*input, "session");
            const HeadlessRun replay = RunHeadlessGame(options);
            EXPECT_EQ(replay.dump, StateOf(game, tick).dump) << *input;
        }
    }
    // The runs went every way.
    EXPECT_GT(stepsBack, 300);
    EXPECT_GT(alongTheFuture, 300);
    EXPECT_GT(newFutures, 50);
    EXPECT_GT(restarts, 20);
}

}  // namespace
