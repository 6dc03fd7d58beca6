// The window's keys for pausing, stepping, closing, clips and scaled pictures, the scale rule
// against a given screen, maximizing, the debug view's cycle and names, on Qt's offscreen
// platform; and a session ended by a signal, through the built program.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "shell/host/Dump.h"
#include "shell/platform/Gif.h"
#include "shell/window/Clip.h"
#include "shell/window/DebugView.h"
#include "shell/window/Scale.h"
#include "shell/window/Window.h"
#include "tests/GifReader.h"
#include "tests/QtApp.h"
#include "tests/WindowInput.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"

namespace {

// Lists the folder's entries without recursing and in no set order. The tests only count them or
// take the single one. A missing folder throws a filesystem_error instead of giving an empty list.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    return files;
}

// A screen with room for every scale, unless a test gives a smaller one.
const QRect kRoomyScreen(0, 0, 4000, 3000);

// A 160 x 100 map, a background of thousands of colours (more than a GIF palette holds) and a
// player of four coloured frames that walks 2 pixels a tick.
class WindowKeysTest : public ::testing::Test {
protected:
    // Writes three images for the stage files. map.bmp is solid red. bg.bmp has red = x+40, green
    // = 2y and blue = 90+(x^y)%7; at (3,5) that gives red 43, green 10, blue 96. Its 16000 red and
    // green pairs are far more than 256, so a GIF can only approximate it. p.bmp is the sprite
    // sheet.
    void SetUp() override {
        TestQtApp();
        dir.WriteSolidBmp("map.bmp", 160, 100, clRed);
        std::vector<TColor> bg(160 * 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                bg[static_cast<std::size_t>(y) * 160 + x] = TColor(x + 40) | (TColor(y * 2) << 8) | (TColor(90 + (x ^ y) % 7) << 16);
        dir.WriteBmp("bg.bmp", 160, 100, bg);
        // The sheet holds four 8 x 8 frames side by side. Frame k spans x = 8k..8k+7, is outlined
        // yellow on its left column and top row, and is filled with colours[k].
        std::vector<TColor> sheet(32 * 8);
        const TColor colours[] = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) sheet[static_cast<std::size_t>(y) * 32 + x] = (x % 8 == 0 || y == 0) ? clYellow : colours[x / 8];
        dir.WriteBmp("p.bmp", 32, 8, sheet);
    }
    // The screen area is set before the window first shows. That way the scale the window opens at
    // is already limited to that screen, as TheScaleStopsWhereTheScreenEnds expects.
    std::unique_ptr<GameWindow> Open(const std::string& stage, WindowOptions options = {}, QRect screen = kRoomyScreen) {
        dir.WriteStage(stage);
        auto w = std::make_unique<GameWindow>(app, options);
        w->SetScreenArea(screen);
        w->ShowFirst();
        // Ticks come from the test, not from the clock.
        w->Clock().setInterval(3600 * 1000);
        return w;
    }

    // Every stage and image for the test is written into this folder, and the window is opened on
    // it.
    TempDir dir;
    RecordingApp recording;
    // These references point into recording, which is declared above them. Members are initialised
    // in declaration order, so recording exists before they bind to it.
    TApplication& app = recording.app;
    RunLog& log = recording.log;
};

// The player cycles frames 0 to 3 from (10,40), and pressing Shift sets its Length from 2 to 3.
// The dog stands at (100,60) with the frames reversed. The Start block loads bg.bmp as the
// background and map.bmp as the map.
const char* kStage =
    "/Chr Player\nImage,p.bmp,8,8\nMotion,0,1,2,3\nLength,2\nPos,10,40\nOnShift,\"Length,3\"\n"
    "/Chr Dog\nImage,p.bmp,8,8\nType,Stop\nMotion,3,2,1,0\nPos,100,60\n"
    "/Start\nBack,bg.bmp\nData,map.bmp\n";

// Tick counts step through 1 before the pause, 2 after F6, 3 after the auto-repeated F6, and 4
// after resuming.
TEST_F(WindowKeysTest, F5PausesTheWindowsClockAndF6RunsOneTickAtATime) {
    auto w = Open(kStage);
    TfmMain& f = w->Form();
    w->Tick();
    ASSERT_EQ(f.TickCount, 1);
    ASSERT_TRUE(w->Clock().isActive());

    Press(*w, Qt::Key_F5);
    ASSERT_TRUE(w->Paused());
    EXPECT_FALSE(w->Clock().isActive());
    EXPECT_TRUE(f.Timer.Enabled()) << "the pause is the window's, never the game's";
    w->Tick();
    w->Tick();
    EXPECT_EQ(f.TickCount, 1) << "the clock's periods run no tick while paused";
    EXPECT_NE(w->grab().toImage(), QImage()) << "the window still paints";

    Press(*w, Qt::Key_F6);
    EXPECT_EQ(f.TickCount, 2);
    Key(*w, QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier, true);  // held: it steps on
    EXPECT_EQ(f.TickCount, 3);
    EXPECT_TRUE(w->Paused());

    // What would start the clock again leaves it paused: a reload, the probe's box.
    f.mnpStartClick();
    EXPECT_TRUE(w->Paused());
    EXPECT_FALSE(w->Clock().isActive());
    // Clicking the picture raises the probe's box, which the log records as its one message. Even
    // then the window's clock stays stopped.
    Click(*w, Qt::LeftButton, QPoint(30, 20));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_FALSE(w->Clock().isActive());
    // The dump still reports the game's timer as on, because only the window's clock was stopped.
    EXPECT_NE(DumpJson(f, log, f.TickCount).find("\"timer\": true,"), std::string::npos);

    Press(*w, Qt::Key_F5);
    EXPECT_FALSE(w->Paused());
    EXPECT_TRUE(w->Clock().isActive());
    w->Tick();
    EXPECT_EQ(f.TickCount, 4);
    Press(*w, Qt::Key_F6);
    EXPECT_EQ(f.TickCount, 4) << "F6 steps only while paused";
    EXPECT_TRUE(log.errors.empty());
}

// While the game's Timer is off, a step would tick a game that never loaded. So F6 must neither
// advance TickCount nor add errors.
TEST_F(WindowKeysTest, F6DoesNothingWhileTheGamesTimerIsOff) {
    // The load fails, so the game never enables its Timer.
    auto w = Open("/Start\nBack,missing.bmp\n");
    ASSERT_EQ(log.errors.size(), 1u);
    ASSERT_FALSE(w->Form().Timer.Enabled());
    Press(*w, Qt::Key_F5);
    Press(*w, Qt::Key_F6);
    Press(*w, Qt::Key_F6);
    EXPECT_EQ(w->Form().TickCount, 0);
    EXPECT_EQ(log.errors.size(), 1u);
}

// Ticks in this session happen at the first Tick, the F6, the Shift+F6, and the two Ticks after
// resuming: 5 in all. The Tick made while paused counts for nothing.
TEST_F(WindowKeysTest, ARecordedPausedSessionReplaysToTheSameDump) {
    const fs::path record = dir.Path() / "session.txt";
    WindowOptions options;
    options.recordFile = record.string();
    auto w = Open(kStage, options);
    GameWindow& g = *w;
    TfmMain& f = g.Form();
    Key(g, QEvent::KeyPress, Qt::Key_Right);
    g.Tick();
    Press(g, Qt::Key_F5);
    g.Tick();  // paused: no tick
    Key(g, QEvent::KeyRelease, Qt::Key_Right);
    Key(g, QEvent::KeyPress, Qt::Key_Down);
    Press(g, Qt::Key_F6);
    Key(g, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    Press(g, Qt::Key_F6, Qt::ShiftModifier);
    Click(g, Qt::LeftButton, QPoint(12, 34));
    Key(g, QEvent::KeyRelease, Qt::Key_Shift);
    Press(g, Qt::Key_F5);
    g.Tick();
    Key(g, QEvent::KeyRelease, Qt::Key_Down);
    g.Tick();
    ASSERT_EQ(f.TickCount, 5);
    ASSERT_EQ(f.FPlayer->Length, 3) << "OnShift ran while paused";
    const std::string windowDump = DumpJson(f, log, f.TickCount);
    // Destroying the window finishes the record, so the file is read only after this.
    w.reset();

    const std::string text = ReadAll(record);
    EXPECT_NE(text.find("keydown 116"), std::string::npos) << "F5 reached the game and the record:\n" << text;
    // No --ticks: the replay lasts as the recording's "# ticks" line says.
    const ProgramResult replay = RunProgram({"--headless", "--input", record.string(), "--dump", "-", dir.Path().string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, windowDump) << text;
}

// Both shortcuts reuse one record path. Open rewrites the stage each round, and each window's
// record replaces the previous one.
TEST_F(WindowKeysTest, CtrlQAndCtrlWCloseTheWindowAndTheRecordOnce) {
    for (const int key : {Qt::Key_Q, Qt::Key_W}) {
        SCOPED_TRACE(key == Qt::Key_Q ? "Ctrl+Q" : "Ctrl+W");
        const fs::path record = dir.Path() / "closed.txt";
        WindowOptions options;
        options.recordFile = record.string();
        auto w = Open(kStage, options);
        w->Tick();
        w->Tick();
        Press(*w, key, Qt::ControlModifier);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->Form().FPlayer, nullptr) << "FormDestroy ran";
        EXPECT_EQ(w->Form().FDataMap, nullptr);
        const std::string closed = ReadAll(record);
        // The size check comes first because compare with a start position past the end throws.
        // The text "# ticks 2\n" is exactly 10 characters.
        EXPECT_TRUE(closed.size() >= 10 && closed.compare(closed.size() - 10, 10, "# ticks 2\n") == 0) << closed;
        // Nothing reaches the destroyed game any more, and a second close changes nothing.
        w->Tick();
        Press(*w, Qt::Key_Right);
        Click(*w, Qt::LeftButton, QPoint(5, 5));
        w->close();
        w.reset();
        // The input sent after closing, and the second close, must leave the finished record
        // untouched.
        EXPECT_EQ(ReadAll(record), closed);
        const ProgramResult replay = RunProgram({"--headless", "--input", record.string(), "--dump", "-", dir.Path().string()});
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_NE(replay.out.find("\"ticks\": 2,"), std::string::npos);
        EXPECT_TRUE(log.errors.empty());
    }
}

// With no tick yet there is nothing to save, so F9 only posts a notice and writes no file.
TEST_F(WindowKeysTest, F9SavesTheLastEightSecondsAsAGifWhileTheClockGoesOn) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.startFolder = shots.Path();
    auto w = Open(kStage, options);
    Press(*w, Qt::Key_F9);
    EXPECT_TRUE(w->Notice().contains("no frame")) << w->Notice().toStdString();
    EXPECT_TRUE(FilesIn(shots.Path()).empty());

    std::vector<TBitmap> shown;
    Key(*w, QEvent::KeyPress, Qt::Key_Right);
    // The player walks right for 40 ticks and then down for 30. Each shown picture is kept so the
    // GIF's frames can be compared with it.
    for (int i = 0; i < 70; ++i) {
        if (i == 40) Key(*w, QEvent::KeyRelease, Qt::Key_Right), Key(*w, QEvent::KeyPress, Qt::Key_Down);
        w->Tick();
        shown.push_back(PictureInView(w->Form()));
    }
    // The worker waits until the test lets it go: the window's thread runs ticks meanwhile.
    std::promise<void> go;
    // A std::future can't be copied, and the hook below must be copyable, so a shared_future is
    // captured instead. The ten-second bound keeps a failing test from leaving the worker blocked
    // forever.
    std::shared_future<void> released = go.get_future().share();
    w->Clip().BeforeWriting = [released] { released.wait_for(std::chrono::seconds(10)); };
    Press(*w, Qt::Key_F9);
    ASSERT_TRUE(w->Clip().Busy());
    EXPECT_TRUE(w->Notice().startsWith("writing ")) << w->Notice().toStdString();
    // These three ticks run while the worker is held. TickCount therefore reaches 70 + 3 = 73, and
    // the clip still ends at tick 70.
    for (int i = 0; i < 3; ++i) w->Tick();
    EXPECT_EQ(w->Form().TickCount, 73);
    go.set_value();
    ASSERT_TRUE(WaitFor([&] { return w->Notice().startsWith("saved "); })) << w->Notice().toStdString();

    const std::vector<fs::path> files = FilesIn(shots.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(quenwick-\d{8}-\d{6}\.gif)"))) << files[0];
    EXPECT_TRUE(w->Notice().contains(QString::fromStdString(files[0].string())));
    const DecodedGif gif = DecodeGif(files[0].string());
    ASSERT_EQ(gif.error, "");
    // The clip keeps the last 64 shown pictures, which are shown[6] to shown[69].
    ASSERT_EQ(gif.frames.size(), 64u);
    EXPECT_EQ(gif.width, 160);
    EXPECT_EQ(gif.height, 100);
    EXPECT_EQ(gif.loops, 0);
    for (std::size_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // The palette can only approximate bg.bmp, so frames are compared by peak signal-to-noise
        // ratio rather than exactly.
        EXPECT_GE(PeakSignalToNoise(gif.frames[i], shown[shown.size() - 64 + i]), 36.0);
        // GIF delays are in hundredths of a second. Eight seconds over 64 frames is 12.5 each, so
        // every delay rounds to 12 or 13.
        EXPECT_TRUE(gif.delays[i] == 12 || gif.delays[i] == 13);
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(WindowKeysTest, AClipThatFailsToWriteIsANoticeNeverABox) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.startFolder = shots.Path();
    auto w = Open(kStage, options);
    w->Tick();
    // A throw from the hook stands in for a failed write. It must reach the user as a notice
    // ending in the error's text, with nothing added to the log's errors.
    w->Clip().BeforeWriting = [] { throw std::runtime_error("No space left on device"); };
    Press(*w, Qt::Key_F9);
    ASSERT_TRUE(WaitFor([&] { return w->Notice().startsWith("cannot save "); })) << w->Notice().toStdString();
    EXPECT_TRUE(w->Notice().endsWith("No space left on device"));
    EXPECT_TRUE(log.errors.empty());
    w->Tick();
    EXPECT_EQ(w->Form().TickCount, 2) << "the game goes on";

    ClipRecorder clip;
    std::string why;
    // A ClipRecorder with no frames refuses to save. why carries the reason.
    EXPECT_FALSE(clip.Save(shots.Path() / "none.gif", &why)) << "nothing to save yet";
    clip.Capture(PictureInView(w->Form()));
    // Saving into a folder that doesn't exist fails. why then holds the system's message for the
    // missing path.
    EXPECT_FALSE(clip.Save(shots.Path() / "missing" / "clip.gif", &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST(ClipRecorder, KeepsTheLastFramesOfOneSizeWithinItsMemory) {
    ClipRecorder clip;
    const auto frame = [](int w, TColor mark) {
        TBitmap b(w, 3);
        b.SetPixel(0, 0, mark);
        return b;
    };
    // Only the last 64 of 100 captures are kept: marks 36 to 99.
    for (int i = 0; i < 100; ++i) clip.Capture(frame(4, static_cast<TColor>(i)));
    // Frames() hands out shared handles. The 100 captures that follow replace the recorder's own
    // frames, 136 to 199, but leave these handles unchanged.
    const auto frames = clip.Frames();
    ASSERT_EQ(frames.size(), 64u);
    EXPECT_EQ(frames.front()->Pixel(0, 0), 36u);
    EXPECT_EQ(frames.back()->Pixel(0, 0), 99u);
    // Frames handed out (to a clip being written) are never written over by later ones.
    for (int i = 100; i < 200; ++i) clip.Capture(frame(4, static_cast<TColor>(i)));
    EXPECT_EQ(frames.front()->Pixel(0, 0), 36u);
    EXPECT_EQ(clip.Frames().front()->Pixel(0, 0), 136u);
    // A frame of another width drops every kept frame and starts the clip again from this one.
    clip.Capture(frame(5, 7));  // another size: a new clip begins
    EXPECT_EQ(clip.Frames().size(), 1u);
    // A map of 16 Mi pixels keeps 4 frames of 64 MiB; the smaller ones keep 64.
    EXPECT_EQ(ClipRecorder::Capacity(4096, 4096), 4);
    EXPECT_EQ(ClipRecorder::Capacity(32768, 32768 / 64), 4);
    EXPECT_EQ(ClipRecorder::Capacity(640, 480), 64);
}

TEST_F(WindowKeysTest, CtrlF12SavesThePictureAtTheScaleInViewWithoutTheWindowsMarks) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.startFolder = shots.Path();
    options.scale = 3;
    auto w = Open(kStage, options);
    w->Tick();
    // The frame is taken before pausing, so the picture can't change while the two saves are
    // compared with it.
    const TBitmap frame = PictureInView(w->Form());
    Press(*w, Qt::Key_F3);  // the debug view and a notice over the picture: neither is saved
    Press(*w, Qt::Key_F5);
    const auto check = [&](const fs::path& png, int scale) {
        QImage saved(QString::fromStdString(png.string()));
        ASSERT_EQ(saved.size(), QSize(160 * scale, 100 * scale)) << png;
        // After converting to RGBX8888, each pixel's bytes in memory are R, G, B, X. Read as a
        // uint32 on a little-endian machine, red sits in the low byte, as in TColor, and the mask
        // drops X.
        saved = saved.convertToFormat(QImage::Format_RGBX8888);
        for (int y = 0; y < saved.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(saved.constScanLine(y));
            for (int x = 0; x < saved.width(); ++x)
                ASSERT_EQ(row[x] & 0xFFFFFFu, frame.Pixel(x / scale, y / scale)) << x << "," << y;
        }
    };
    // The file a notice names, and the scale it gives.
    const auto saved = [&]() -> std::pair<fs::path, int> {
        std::smatch m;
        const std::string notice = w->Notice().toStdString();
        // If the notice doesn't match, its text is returned with scale 0. The assertion then fails
        // and shows what the notice said.
        if (!std::regex_match(notice, m, std::regex(R"(saved (.*) \((\d+)x\))"))) return {notice, 0};
        return {m[1].str(), std::stoi(m[2].str())};
    };
    w->SaveFrame();  // a notice is up now
    ASSERT_FALSE(w->Notice().isEmpty());
    Press(*w, Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(saved().second, 3) << saved().first;
    check(saved().first, 3);

    // Fullscreen: the scale in view is the largest that fits, and the black border is no part of it.
    Press(*w, Qt::Key_F11);
    // Entering fullscreen takes effect later, so the test waits until the size has left the
    // scale-3 size of 480 x 300.
    ASSERT_TRUE(WaitFor([&] { return w->FullScreen() && w->size() != QSize(480, 300); }));
    // The scale is limited by whichever side fills first. The area outside 160·fit x 100·fit is
    // border and must not be in the file.
    const int fit = std::min(w->width() / 160, w->height() / 100);
    Press(*w, Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(saved().second, fit) << saved().first;
    check(saved().first, fit);
    Press(*w, Qt::Key_F11);
}

TEST(ScaleRule, TheLargestWholeScaleThatFitsAndAPlaceOnTheScreen) {
    struct Fit {
        QSize picture, area;
        int scale;
    };
    const Fit fits[] = {
        {{160, 100}, {500, 450}, 3}, {{640, 480}, {1920, 1050}, 2}, {{640, 480}, {1280, 960}, 2},
        {{640, 480}, {1279, 960}, 1}, {{640, 480}, {600, 400}, 1},  {{0, 0}, {800, 600}, 600},
    };
    // 500/160 = 3 and 450/100 = 4 give 3. 1920/640 = 3 and 1050/480 = 2 give 2. A 1279-wide area
    // holds the 640 picture only once. An area smaller than the picture still gets 1, and a
    // picture of zero size still yields a scale, 600 for this area.
    for (const Fit& f : fits) EXPECT_EQ(FittingScale(f.picture, f.area), f.scale) << f.area.width() << "x" << f.area.height();
    struct Place {
        QRect frame;
        QPoint to;
    };
    const QRect area(10, 20, 1000, 700);
    const Place places[] = {
        {{100, 100, 200, 200}, {100, 100}}, {{900, 600, 200, 200}, {810, 520}}, {{-50, -5, 200, 200}, {10, 20}},
        {{300, 300, 2000, 100}, {10, 300}},
    };
    // The area spans x 10..1010 and y 20..720. A 200-wide frame at 900 moves to 1010 - 200 = 810,
    // and at y 600 to 720 - 200 = 520. A frame up and to the left moves to the area's corner. A
    // frame wider than the area is pinned to its left edge, and its y of 300 fits and stays.
    for (const Place& p : places) EXPECT_EQ(PlaceInside(p.frame, area), p.to) << p.frame.x() << "," << p.frame.y();
}

TEST_F(WindowKeysTest, TheScaleStopsWhereTheScreenEndsAndTheWindowStaysOnIt) {
    const QRect screen(0, 0, 500, 450);  // 3 times the map's width, 4 times its height
    WindowOptions options;
    options.scale = 8;
    auto w = Open(kStage, options, screen);
    // The requested scale of 8 is cut to the screen's room: min(500/160, 450/100) = min(3, 4) = 3,
    // or 480 x 300.
    EXPECT_EQ(w->Scale(), 3) << "--scale as far as the screen has room";
    EXPECT_EQ(w->size(), QSize(480, 300));
    Press(*w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(w->Scale(), 1);
    EXPECT_EQ(w->size(), QSize(160, 100));

    // Near the far corner, the window grows off the screen and is moved back onto it.
    w->move(420, 400);
    // From 1 the presses reach 2 and then 3. The last three find no larger scale that fits and
    // leave a notice. After every press the frame must lie wholly on the 500 x 450 screen.
    for (int i = 0; i < 5; ++i) {
        Press(*w, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
    }
    EXPECT_EQ(w->Scale(), 3);
    EXPECT_TRUE(w->Notice().contains("largest")) << w->Notice().toStdString();
    Press(*w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(w->Scale(), 2);

    // Leaving fullscreen puts the window back inside the screen too.
    w->move(450, 420);
    Press(*w, Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return w->FullScreen(); }));
    Press(*w, Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return !w->FullScreen(); }));
    // After fullscreen, the window returns at scale 2, 320 x 200, and is moved back inside the
    // screen from (450,420).
    EXPECT_EQ(w->size(), QSize(320, 200));
    EXPECT_TRUE(screen.contains(w->frameGeometry()));
}

TEST_F(WindowKeysTest, MaximizedTheLargestScaleThatFitsIsCentredOnBlack) {
    auto w = Open(kStage);
    w->Tick();
    w->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return w->isMaximized() && w->width() > 320; })) << "no maximizing here";
    ASSERT_TRUE(w->Enlarged());
    const int s = std::min(w->width() / 160, w->height() / 100);
    const QPoint offset((w->width() - 160 * s) / 2, (w->height() - 100 * s) / 2);
    // If the screen had the map's exact shape, both offsets would be zero. The black-border and
    // outside-point checks below would then prove nothing.
    ASSERT_TRUE(offset.x() > 0 || offset.y() > 0) << "the screen has the map's shape";
    EXPECT_EQ(w->MapPoint(offset + QPoint(10 * s, 20 * s)), QPoint(10, 20));
    // The point just above and left of the picture lies on the border, so it maps to no map point.
    EXPECT_FALSE(w->MapPoint(offset - QPoint(1, 1)).has_value());
    const QImage shown = w->grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
    const TColor c = PictureInView(w->Form()).Pixel(10, 20);
    // TColor keeps red in the low byte, so its bytes are split in that order to build the expected
    // QColor.
    EXPECT_EQ(shown.pixelColor(offset + QPoint(10 * s, 20 * s)), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    w->showNormal();
    ASSERT_TRUE(WaitFor([&] { return !w->isMaximized(); }));
    // Leaving the maximized state returns to the default scale-1 size.
    EXPECT_EQ(w->size(), QSize(160, 100));
}

TEST_F(WindowKeysTest, F3CyclesOffOnTintedOff) {
    // Half the map walkable, a quarter behind, a quarter wall.
    std::vector<TColor> map(160 * 100, 0x00FF00);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) map[static_cast<std::size_t>(y) * 160 + x] = x < 80 ? clRed : clBlue;
    dir.WriteBmp("map.bmp", 160, 100, map);
    auto w = Open(kStage);
    w->Tick();
    const QImage off = w->grab().toImage();
    std::vector<QImage> views;
    // Each F3 press moves one step through on-untinted, on-tinted and off. The last view must
    // match the picture before the first press.
    const std::pair<bool, bool> states[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& [on, tint] : states) {
        Press(*w, Qt::Key_F3);
        EXPECT_EQ(w->DebugView(), on);
        EXPECT_EQ(w->DebugTint(), tint);
        views.push_back(w->grab().toImage());
    }
    EXPECT_NE(views[0], off);
    EXPECT_EQ(views[2], off);
    // The tint: redder where the player walks, bluer where it walks behind, nothing on walls.
    const QPoint walk(40, 90), behind(100, 90), wall(150, 90);
    EXPECT_GT(views[1].pixelColor(walk).red(), views[0].pixelColor(walk).red());
    EXPECT_GT(views[1].pixelColor(behind).blue(), views[0].pixelColor(behind).blue());
    EXPECT_EQ(views[1].pixelColor(wall), views[0].pixelColor(wall));
}

TEST(DebugView, LabelsSpritesByTheirBlockNames) {
    TestQtApp();
    TestGame g;
    TempDir dir;
    // A name in Shift-JIS (犬), as stages from Windows machines have them.
    dir.WriteStage("/Chr Player\n/Chr Dog\n/Chr \x8c\xa2\n/Start\n");
    ASSERT_TRUE(g.Restart());
    const char* names[] = {"Start", "Player", "Dog", "犬"};
    // Index 0 is the Start block, although the stage lists it last. The characters follow in stage
    // order, and their names are read from Shift-JIS.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(CharaLabel(g.F(), i), QString::fromUtf8(names[i])) << i;
    g.F().FVariable->Put("Dog", 9);  // the record's name now maps elsewhere: its index stands in
    EXPECT_EQ(CharaLabel(g.F(), 2), QStringLiteral("2"));
}

// The program in a window, ended by a signal as from a terminal: its recording is complete,
// "# ticks" included, and replays; the program ends as the signal ends a program.
TEST(WindowSession, ARecordingIsClosedOnSigintSigtermAndSighup) {
    TempDir dir;
    dir.WriteSolidBmp("map.bmp", 64, 48, clRed);
    dir.WriteStage("/Chr Player\nPos,10,10\n/Start\nData,map.bmp\n");
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const fs::path record = dir.Path() / "session.txt";
        fs::remove(record);
        Background game({QUENWICK_BINARY, "--record", record.string(), dir.Path().string()},
                        RunOptions{{}, {"QT_QPA_PLATFORM=offscreen"}, {}});
        ASSERT_TRUE(game.Started());
        // Until the window runs and its clock has ticked a few times.
        const auto started = std::chrono::steady_clock::now();
        // The wait ends once the record has something in it, or after 20 seconds. The extra 400 ms
        // lets the clock tick a few times before the signal.
        while (ReadAll(record).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_TRUE(game.Signal(sig));
        const std::optional<int> ended = game.WaitFor(std::chrono::seconds(20));
        if (!ended) {
            // A program that ignored the signal is killed, so no stray process outlives the test,
            // and the loop moves on to the next signal.
            game.Signal(SIGKILL);
            ADD_FAILURE() << "the program did not end on the signal";
            continue;
        }
        // Exit status 128 plus the signal's number is the shell's convention for a program ended
        // by that signal, for example 130 for SIGINT.
        EXPECT_EQ(*ended, 128 + sig);
        const std::string text = ReadAll(record);
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n# ticks [0-9]+\n$)"))) << text;
        // The replay runs with no dump. It only has to accept the record and exit with status 0.
        const ProgramResult replay = RunProgram({"--headless", "--input", record.string(), dir.Path().string()});
        EXPECT_EQ(replay.status, 0) << replay.err;
    }
}

}  // namespace
