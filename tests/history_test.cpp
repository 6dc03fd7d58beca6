// The history's bounds and what it keeps: files read as they were whatever the disk holds later,
// the oldest part forgotten beyond its memory bound (a step back then reaches the oldest state
// kept, exactly), and the session's events kept for an input file up to their bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/host/Dump.h"
#include "shell/host/HeadlessRun.h"
#include "shell/platform/Keys.h"
#include "tests/TestStage.h"

namespace {

// A player walking on a red map; a dog whose every animation end loads the background again.
void WriteStage(const TempDir& dir) {
    dir.WriteSolidBmp("map.bmp", 40, 20, clRed);
    dir.WriteSolidBmp("bg.bmp", 40, 20, 0x336699);
    dir.WriteSolidBmp("p.bmp", 4, 4, 0x00C000);
    dir.WriteStage("/Player\nImage,p.bmp,4,4\nPos,5,10\nLength,1\n"
                   "/Chr Dog\nType,Stop\nMotion,0,0\nPos,1,1\nOnEnd,\"Back,bg.bmp\"\n"
                   "/Start\nBack,bg.bmp\nData,map.bmp\n");
}

// Plays periods with the right arrow held now and then.
void Play(TestGame& game, int periods) {
    for (int t = 0; t < periods; ++t) {
        if (t % 6 == 0) game.KeyDown(VK_RIGHT);
        if (t % 6 == 3) game.KeyUp(VK_RIGHT);
        game.Period();
    }
}

std::string FreshDump(const std::string& input) {
    HeadlessOptions options;
    options.input = ParseInputFile(input, "input");
    return RunHeadlessGame(options).dump;
}

TEST(History, AReplayReadsTheFilesAsTheRunReadThemWhateverTheDiskHolds) {
    TempDir dir;
    WriteStage(dir);
    TestGame game;
    game.KeepHistory();
    game.Show();
    Play(game, 20);
    const std::string input = *game.SessionInput();
    const std::string at20 = DumpJson(game.F(), game.log, game.TickInView());
    game.StepBack(7);
    const std::string back = DumpJson(game.F(), game.log, game.TickInView());
    const TBitmap picture = game.Shown();
    // The background changes, then goes: stepping back again and forward still reads it as it was.
    dir.WriteSolidBmp("bg.bmp", 40, 20, 0x993366);
    game.StepBack(5);
    for (int t = 0; t < 5; ++t) game.Period();
    EXPECT_EQ(DumpJson(game.F(), game.log, game.TickInView()), back);
    EXPECT_EQ(game.Shown().Data(), picture.Data());
    std::filesystem::remove(dir.Path() / "bg.bmp");
    game.StepBack(9);
    for (int t = 0; t < 9; ++t) game.Period();
    EXPECT_TRUE(game.errors.empty()) << game.errors.front();
    EXPECT_EQ(game.Shown().Data(), picture.Data());
    // A new future reads the disk: the background is gone now.
    game.KeyDown(VK_LEFT);
    for (int t = 0; t < 3; ++t) game.Period();
    EXPECT_FALSE(game.errors.empty());
    // The session as it stood at tick 20, with the disk as it was then, replays to that state.
    dir.WriteSolidBmp("bg.bmp", 40, 20, 0x336699);
    EXPECT_EQ(FreshDump(input), at20);
}

TEST(History, BeyondItsMemoryTheOldestPartIsForgottenAndTheSessionsEventsStay) {
    TempDir dir;
    WriteStage(dir);
    TestGame game;
    game.KeepHistory();
    History& history = *game.history();
    history.snapshotPeriods = 4;
    history.maxBytes = 1;  // every new state pushes the ones before out
    game.Show();
    Play(game, 30);
    EXPECT_EQ(history.Start(), 28) << "only the newest state is kept";
    EXPECT_LE(history.Bytes(), history.maxBytes + (std::size_t{8} << 20));
    ASSERT_TRUE(game.StepBack(100));
    EXPECT_EQ(game.TickInView(), 28);
    // Exactly where a fresh run is at that tick, and the session's events from the start stay.
    const std::optional<std::string> input = game.SessionInput();
    ASSERT_TRUE(input.has_value());
    EXPECT_NE(input->find("\n0 keydown Right\n"), std::string::npos) << *input;
    EXPECT_EQ(FreshDump(*input), DumpJson(game.F(), game.log, game.TickInView())) << *input;
}

TEST(History, ASessionWithMoreEventsThanItsBoundHasNoInputFile) {
    TempDir dir;
    WriteStage(dir);
    TestGame game;
    game.KeepHistory();
    game.history()->maxSessionEvents = 5;
    game.Show();
    Play(game, 6);
    EXPECT_TRUE(game.SessionInput().has_value());
    game.Menu();  // the timeline's events join the session's
    Play(game, 12);
    EXPECT_FALSE(game.SessionInput().has_value());
    // Stepping back still works.
    EXPECT_TRUE(game.StepBack(3));
    EXPECT_EQ(game.TickInView(), 15);
}

TEST(History, WithoutAHistoryNothingStepsBack) {
    TempDir dir;
    WriteStage(dir);
    TestGame game;
    game.Show();
    Play(game, 4);
    EXPECT_FALSE(game.StepBack(1));
    EXPECT_EQ(game.TickInView(), 4);
    EXPECT_FALSE(game.SessionInput().has_value());
}

}  // namespace
