// Time in the window, on Qt's offscreen platform: F7 steps back while paused (held: on back), F6
// steps forward again replaying the keys, a key after a step back starts a new future, F6 and F7
// never reach the game while paused, the debug view tells where in time the game is, and Ctrl+F9
// saves the session as an input file that replays to the tick in view.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <fstream>
#include <string>
#include <vector>

#include "shell/host/Dump.h"
#include "shell/window/DebugView.h"
#include "shell/window/Window.h"
#include "tests/QtApp.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"
#include "tests/WindowInput.h"

namespace {

// A player of four coloured frames that walks 2 pixels a tick, whose Shift handlers change its
// step; a dog that animates and falls back to the top when it leaves the map.
const char* kStage =
    "/Chr Player\nImage,p.bmp,8,8\nMotion,0,1,2,3\nLength,2\nPos,10,40\nOnShift,\"Length,3\"\nOnNoShift,\"Length,2\"\n"
    "/Chr Dog\nImage,p.bmp,8,8\nType,Fall\nLength,9\nMotion,3,2,1,0\nPos,100,10\nOnOut,\"Pos,100,10\"\n"
    "/Start\nData,map.bmp\n";

class WindowTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestQtApp();
        dir.WriteSolidBmp("map.bmp", 160, 100, clRed);
        std::vector<TColor> sheet(32 * 8);
        const TColor colours[] = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) sheet[static_cast<std::size_t>(y) * 32 + x] = x % 8 == 0 ? clYellow : colours[x / 8];
        dir.WriteBmp("p.bmp", 32, 8, sheet);
    }
    std::unique_ptr<GameWindow> Open(WindowOptions options = {}) {
        dir.WriteStage(kStage);
        auto w = std::make_unique<GameWindow>(app, options);
        w->SetScreenArea(QRect(0, 0, 4000, 3000));
        w->ShowFirst();
        // Ticks come from the test, not from the clock.
        w->Clock().setInterval(3600 * 1000);
        return w;
    }
    // Options that write the session to record.
    WindowOptions Recording() const {
        WindowOptions options;
        options.recordFile = record.string();
        return options;
    }
    // The game's state and picture as the tick in view has them.
    std::string State(GameWindow& w) { return DumpJson(w.Form(), log, w.Session().TickInView()); }
    QImage Picture(GameWindow& w) {
        const TBitmap p = PictureInView(w.Form());
        return QImage(reinterpret_cast<const uchar*>(p.Data().data()), p.Width(), p.Height(), p.Width() * 4,
                      QImage::Format_RGBX8888)
            .copy();
    }

    TempDir dir;
    const fs::path record = dir.Path() / "session.txt";
    RecordingApp recording;
    TApplication& app = recording.app;
    RunLog& log = recording.log;
};

TEST_F(WindowTimeTest, F7StepsBackWhilePausedAndF6StepsForwardReplayingTheKeys) {
    auto w = Open(Recording());
    GameWindow& g = *w;
    // Ticks 1 to 8 with keys between them; the state and picture of each are kept.
    std::vector<std::string> states{State(g)};
    std::vector<QImage> pictures{Picture(g)};
    for (int t = 1; t <= 8; ++t) {
        g.Tick();
        if (t == 1) Key(g, QEvent::KeyPress, Qt::Key_Right);
        if (t == 3) Key(g, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        if (t == 4) Key(g, QEvent::KeyRelease, Qt::Key_Shift);
        if (t == 5) Key(g, QEvent::KeyRelease, Qt::Key_Right);
        if (t == 6) Key(g, QEvent::KeyPress, Qt::Key_Down);
        states.push_back(State(g));
        pictures.push_back(Picture(g));
    }
    ASSERT_NE(states[8], states[7]);
    ASSERT_NE(pictures[8], pictures[1]);

    Press(g, Qt::Key_F7);
    EXPECT_EQ(g.Session().TickInView(), 8) << "F7 steps back only while paused";
    Press(g, Qt::Key_F5);
    Press(g, Qt::Key_F7);
    EXPECT_EQ(State(g), states[7]);
    EXPECT_EQ(Picture(g), pictures[7]);
    // Held, F7 steps back on every repeat.
    Key(g, QEvent::KeyPress, Qt::Key_F7);
    for (int k = 0; k < 3; ++k) Key(g, QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier, true);
    Key(g, QEvent::KeyRelease, Qt::Key_F7);
    EXPECT_EQ(g.Session().TickInView(), 3);
    EXPECT_EQ(State(g), states[3]);
    EXPECT_EQ(Picture(g), pictures[3]);
    EXPECT_EQ(g.Session().StepsBack(), 5);
    // F6 steps forward again: the ticks as they ran, with the keys of each.
    for (int t = 4; t <= 6; ++t) {
        Press(g, Qt::Key_F6);
        EXPECT_EQ(State(g), states[static_cast<std::size_t>(t)]) << "tick " << t;
        EXPECT_EQ(Picture(g), pictures[static_cast<std::size_t>(t)]) << "tick " << t;
    }
    // Back to the load, and no further.
    for (int k = 0; k < 10; ++k) Press(g, Qt::Key_F7);
    EXPECT_EQ(State(g), states[0]);
    EXPECT_EQ(Picture(g), pictures[0]);
    EXPECT_FALSE(g.Notice().isEmpty()) << "the window says that the history starts here";
    // F5 reaches the game like any key but the time keys: a new event, so the old future goes
    // and the player plays on from here.
    Press(g, Qt::Key_F5);
    EXPECT_EQ(g.Session().StepsBack(), 0);
    g.Tick();
    g.Tick();
    EXPECT_EQ(g.Session().TickInView(), 2);
    const std::string end = State(g);
    EXPECT_NE(end, states[2]) << "the right arrow went with the old future";
    EXPECT_TRUE(log.errors.empty());
    w.reset();
    // The record has the steps back, and replays headless to where the window ended.
    const std::string text = ReadAll(record);
    EXPECT_NE(text.find("8 back 1\n"), std::string::npos) << text;
    const ProgramResult replay = RunProgram({"--headless", "--input", record.string(), "--dump", "-", dir.Path().string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, end) << text;
}

TEST_F(WindowTimeTest, PausedTheGameSeesNoTimeKeysAndANewKeyStartsANewFuture) {
    auto w = Open(Recording());
    GameWindow& g = *w;
    TfmMain& f = g.Form();
    // Running, F7 is a key like any other: the game sees it (with Shift: OnShift runs).
    Key(g, QEvent::KeyPress, Qt::Key_F7, Qt::ShiftModifier);
    ASSERT_EQ(f.FPlayer->Length, 3);
    Key(g, QEvent::KeyRelease, Qt::Key_F7);
    ASSERT_EQ(f.FPlayer->Length, 2);
    for (int t = 0; t < 6; ++t) g.Tick();
    Press(g, Qt::Key_F5);
    // Paused, F6 and F7 down, held and up never reach the game: no Shift handler runs for them.
    const int timeKeys[] = {Qt::Key_F6, Qt::Key_F7};
    for (int key : timeKeys) {
        Key(g, QEvent::KeyPress, key, Qt::ShiftModifier);
        Key(g, QEvent::KeyPress, key, Qt::ShiftModifier, true);
        EXPECT_EQ(f.FPlayer->Length, 2);
        EXPECT_FALSE(f.FShiftOn);
        Key(g, QEvent::KeyRelease, key);
    }
    EXPECT_EQ(g.Session().TickInView(), 6) << "two ticks forward, two back";
    // A key while paused reaches the game, at the paused tick; after a step back it starts a new
    // future: the old one is gone.
    ASSERT_EQ(g.Session().StepsBack(), 2);
    Press(g, Qt::Key_F7);
    Press(g, Qt::Key_F7);
    ASSERT_EQ(g.Session().StepsBack(), 4);
    Key(g, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(g.Session().StepsBack(), 0);
    EXPECT_EQ(g.Session().TickInView(), 4);
    EXPECT_TRUE(f.FKeyLeft);
    Press(g, Qt::Key_F6);
    Press(g, Qt::Key_F6);
    Key(g, QEvent::KeyRelease, Qt::Key_Left);
    Press(g, Qt::Key_F6);

    // The debug view says where the game is in time.
    Press(g, Qt::Key_F7);
    TimeInView time{g.Session().TickInView(), g.Session().StepsBack(), {}};
    for (const InputEvent& ev : g.Session().EventsInView()) time.events << QString::fromStdString(InputLine(ev));
    const QString lines = DebugViewLines(f, std::nullopt, time).join("\n");
    EXPECT_TRUE(lines.contains("tick 6, 1 back from 7")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("keyup Left")) << lines.toStdString();
    Press(g, Qt::Key_F3);
    EXPECT_NE(g.grab().toImage(), QImage());

    // Ctrl+F9 saves the events that led to the tick in view, with no steps back, beside the
    // pictures; it replays to the state in view.
    const std::string inView = State(g);
    const std::optional<fs::path> saved = g.SaveSession();
    ASSERT_TRUE(saved.has_value());
    const std::string text = ReadAll(*saved);
    EXPECT_EQ(text.find("back"), std::string::npos) << text;
    EXPECT_EQ(text.find("keydown 117"), std::string::npos) << "F6 reached the game while paused:\n" << text;
    EXPECT_NE(text.find("keydown 118"), std::string::npos) << "F7 did not reach the running game:\n" << text;
    EXPECT_NE(text.find("\n# ticks 6\n"), std::string::npos) << text;
    const ProgramResult replay = RunProgram({"--headless", "--input", saved->string(), "--dump", "-", dir.Path().string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, inView) << text;
    fs::remove(*saved);
}

TEST_F(WindowTimeTest, CtrlF9SavesBesideThePicturesAndF9StillSavesAClip) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.startFolder = shots.Path();
    auto w = Open(options);
    GameWindow& g = *w;
    Key(g, QEvent::KeyPress, Qt::Key_Right);
    g.Tick();
    g.Tick();
    Key(g, QEvent::KeyPress, Qt::Key_F9, Qt::ControlModifier);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(shots.Path())) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("quenwick-")) << files[0];
    EXPECT_EQ(files[0].extension(), ".txt");
    EXPECT_TRUE(g.Notice().contains(QString::fromStdString(files[0].string()))) << g.Notice().toStdString();
    EXPECT_EQ(ReadAll(files[0]), *g.Session().SessionInput());
    // Ctrl+F9 itself reached the game first, as every key does.
    EXPECT_NE(ReadAll(files[0]).find("0 keydown Right\n2 keydown 120\n# ticks 2\n"), std::string::npos) << ReadAll(files[0]);
    Key(g, QEvent::KeyRelease, Qt::Key_F9, Qt::ControlModifier);
    // F9 alone is the clip, as before.
    Press(g, Qt::Key_F9);
    ASSERT_TRUE(WaitFor([&] { return g.Notice().contains("frames"); }));
    int gifs = 0;
    for (const auto& e : fs::directory_iterator(shots.Path())) gifs += e.path().extension() == ".gif";
    EXPECT_EQ(gifs, 1);
}

}  // namespace
