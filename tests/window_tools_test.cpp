// The window's tools for stage authors, on Qt's offscreen platform: the watch, the debug view,
// scaling and fullscreen, saving the frame, the keys the window keeps, and recording a session
// that a headless run replays to the same state.

#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "shell/host/Dump.h"
#include "shell/window/DebugView.h"
#include "shell/window/Window.h"
#include "tests/QtApp.h"
#include "tests/RunProgram.h"
#include "tests/WindowInput.h"
#include "tests/TempDir.h"
#include "tests/TestStage.h"

namespace {

// Replaces a file the way many editors save: a new file renamed over the old one.
void ReplaceByRename(const fs::path& file, const std::string& bytes) {
    const fs::path temp = file.string() + ".swp";
    WriteFile(temp, bytes);
    fs::rename(temp, file);
}

class WindowToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestQtApp();
        dir.WriteSolidBmp("map.bmp", 160, 100, clRed);
    }
    std::unique_ptr<GameWindow> Open(const std::string& stage, WindowOptions options = {}) {
        dir.WriteStage(stage);
        auto w = std::make_unique<GameWindow>(app, options);
        w->SetScreenArea(QRect(0, 0, 4000, 3000));  // room for every scale
        w->ShowFirst();
        // Ticks come from the test, not from the clock.
        w->Clock().setInterval(3600 * 1000);
        return w;
    }
    std::unique_ptr<GameWindow> OpenWatching(const std::string& stage) {
        WindowOptions options;
        options.watch = true;
        return Open(stage, options);
    }

    TempDir dir;
    RecordingApp recording;
    TApplication& app = recording.app;
    RunLog& log = recording.log;
};

const char* kStage =
    "/Chr Player\nPos,20,20\nOnShift,\"Length,12\"\nOnNoShift,\"Length,4\"\n/Start\nData,map.bmp\n";

TEST_F(WindowToolsTest, TheWatchReloadsWhenTheStageOrABitmapItLoadedChanges) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> change;
        std::function<bool(GameWindow&)> reloaded;
    };
    const Case cases[] = {
        {"stage file written in place",
         [](const TempDir& d) { d.WriteStage("/Chr Player\nPos,70,20\n/Start\nData,map.bmp\n"); },
         [](GameWindow& w) { return w.Form().FPlayer->X == 70; }},
        {"stage file replaced by a rename",
         [](const TempDir& d) { ReplaceByRename(d.Path() / "Stage4.dat", "/Chr Player\nPos,71,20\n/Start\nData,map.bmp\n"); },
         [](GameWindow& w) { return w.Form().FPlayer->X == 71; }},
        {"attribute map of a new size",
         [](const TempDir& d) { d.WriteSolidBmp("map.bmp", 120, 90, clRed); },
         [](GameWindow& w) { return w.Form().ClientWidth() == 120 && w.size() == QSize(120, 90); }},
        {"attribute map replaced by a rename",
         [](const TempDir& d) {
             ReplaceByRename(d.Path() / "map.bmp", MakeBmp24(100, 80, std::vector<TColor>(100 * 80, clRed)));
         },
         [](GameWindow& w) { return w.Form().ClientWidth() == 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = OpenWatching("/Chr Player\nPos,20,20\n/Start\nData,map.bmp\n");
        w->Form().FPlayer->X = 33;  // a reload puts the player back where the stage says
        c.change(dir);
        EXPECT_TRUE(WaitFor([&] { return c.reloaded(*w); }));
        EXPECT_TRUE(w->WatchError().isEmpty());
        // A second change after a replacement is seen too: the watch follows the new file.
        dir.WriteStage("/Chr Player\nPos,90,20\n/Start\nData,map.bmp\n");
        EXPECT_TRUE(WaitFor([&] { return w->Form().FPlayer->X == 90; }));
        dir.WriteSolidBmp("map.bmp", 160, 100, clRed);
        WaitFor([&] { return w->Form().ClientWidth() == 160; });
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(WindowToolsTest, ABrokenSaveKeepsTheRunningStageAndShowsItsErrorUntilAGoodOne) {
    auto w = OpenWatching("/Chr Player\nPos,20,20\n/Start\nData,map.bmp\n");
    TfmMain& f = w->Form();
    f.FPlayer->X = 33;
    const auto* player = f.FPlayer;
    dir.WriteStage("/Chr Player\nPos,50,20\nBack,nope.bmp\n/Start\nData,map.bmp\n");
    ASSERT_TRUE(WaitFor([&] { return !w->WatchError().isEmpty(); }));
    EXPECT_EQ(w->WatchError().toStdString(),
              "Stage4.dat:3: error: nope.bmp cannot be opened: there is no such file; check its "
              "name and that it lies in the stage's folder (ﾌｧｲﾙ nope.bmp は開けません.)");
    EXPECT_EQ(f.FPlayer, player);
    EXPECT_EQ(f.FPlayer->X, 33);
    EXPECT_TRUE(log.errors.empty()) << "no box: the error is shown in the window";

    // An error inside a called block is placed at the line in the block.
    dir.WriteStage("/Evt Bad\nData,gone.bmp\n/Chr Player\nPos,50,20\nBad\n/Start\nData,map.bmp\n");
    ASSERT_TRUE(WaitFor([&] { return w->WatchError().contains("gone.bmp"); })) << w->WatchError().toStdString();
    EXPECT_TRUE(w->WatchError().startsWith("Stage4.dat:2: "));
    EXPECT_EQ(f.FPlayer->X, 33);

    dir.WriteStage("/Chr Player\nPos,60,20\n/Start\nData,map.bmp\n");
    ASSERT_TRUE(WaitFor([&] { return f.FPlayer->X == 60; }));
    EXPECT_TRUE(w->WatchError().isEmpty());
    EXPECT_TRUE(f.Timer.Enabled());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(w->Findings().isEmpty());

    // A save that loads but has mistakes: the checker's findings come with the reload.
    dir.WriteStage("/Chr Player\nPos,70,20\nJmup\n/Start\nData,map.bmp\n");
    ASSERT_TRUE(WaitFor([&] { return f.FPlayer->X == 70; }));
    ASSERT_EQ(w->Findings().size(), 1);
    EXPECT_TRUE(w->Findings()[0].startsWith("Stage4.dat:3: warning: Jmup is neither")) << w->Findings()[0].toStdString();
}

// On a small stage the author's messages never hide more than a quarter of the picture: a failed
// reload and the findings fold into one line with a notice above it at most; a click on the line
// lists them whole.
TEST_F(WindowToolsTest, MessagesFoldIntoOneLineThatAClickLists) {
    for (const QSize size : {QSize(320, 240), QSize(160, 100), QSize(96, 64)}) {
        SCOPED_TRACE(size.width());
        dir.WriteSolidBmp("map.bmp", size.width(), size.height(), clRed);
        auto w = OpenWatching("/Chr Player\nPos,20,20\nJmup\nBnag\n/Start\nData,map.bmp\n");
        // The findings come with a reload; then a save that does not load.
        dir.WriteStage("/Chr Player\nPos,21,20\nJmup\nBnag\n/Start\nData,map.bmp\n");
        ASSERT_TRUE(WaitFor([&] { return w->Findings().size() == 2; }));
        dir.WriteStage("/Chr Player\nPos,22,20\nBack,nope.bmp\n/Start\nData,map.bmp\n");
        ASSERT_TRUE(WaitFor([&] { return !w->WatchError().isEmpty(); }));
        w->SaveFrame();  // a notice too
        ASSERT_FALSE(w->Notice().isEmpty());
        w->repaint();
        // What they cover of the picture: a quarter at the most.
        const QRect picture(0, 0, size.width(), size.height());
        const QRect bars = w->BarsArea();
        EXPECT_GT(bars.height(), 0);
        EXPECT_LE(bars.intersected(picture).height(), size.height() / 4) << bars.height() << " of " << w->height();

        // A click on the messages' line lists everything whole. The notice takes the messages'
        // line on a window too small for two: wait for it to go first.
        ASSERT_TRUE(WaitFor([&] { return w->Notice().isEmpty(); }, 5000));
        w->repaint();
        QString listed;
        QTimer::singleShot(0, [&] {
            if (QMessageBox* box = w->MessageList()) {
                listed = box->detailedText();
                box->accept();
            }
        });
        Click(*w, Qt::LeftButton, QPoint(10, w->height() - 8));
        EXPECT_TRUE(listed.contains("nope.bmp")) << listed.toStdString();
        EXPECT_TRUE(listed.contains("Jmup")) << listed.toStdString();
        EXPECT_TRUE(listed.contains("Bnag")) << listed.toStdString();
        for (const fs::path& p : fs::directory_iterator(fs::current_path()))
            if (p.extension() == ".png") fs::remove(p);
    }
}

TEST_F(WindowToolsTest, AChangedSpriteSheetIsCutAgainInPlace) {
    dir.WriteSolidBmp("sheet.bmp", 16, 8, 0x00FF00);  // two cells side by side, one row
    auto w = OpenWatching("/Chr Player\nImage,sheet.bmp,8,8\nPos,20,20\n/Start\nData,map.bmp\n");
    TfmMain& f = w->Form();
    ASSERT_EQ(f.FImageLists.size(), 1u);
    TImageList* list = &f.FImageLists[0]->list;
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->OpaquePixels(0), 64);

    // Twice as tall, transparent but for one pixel of the first cell: four cells, two rows.
    std::vector<TColor> px(16 * 16, clYellow);
    px[0] = 0x00FF00;
    dir.WriteBmp("sheet.bmp", 16, 16, px);
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 4; }));
    EXPECT_EQ(f.FImageLists.size(), 1u);
    EXPECT_EQ(&f.FImageLists[0]->list, list);
    EXPECT_EQ(f.FPlayer->ImageList, list);
    EXPECT_EQ(list->OpaquePixels(0), 1);
    EXPECT_EQ(list->OpaquePixels(1), 0);
    EXPECT_EQ(f.FVariable->Get("il:sheet.bmp,8,8"), 0);
    EXPECT_EQ(f.FVariable->Get("il:sheet.bmp,8,8,DrCount"), 2);
    EXPECT_EQ(f.FPlayer->DrCount, 2);
}

TEST_F(WindowToolsTest, ARecordedSessionReplaysHeadlessToTheSameState) {
    const fs::path record = dir.Path() / "session.txt";
    WindowOptions options;
    options.recordFile = record.string();
    auto w = Open(kStage, options);
    GameWindow& g = *w;
    TfmMain& f = g.Form();
    Key(g, QEvent::KeyPress, Qt::Key_Right);
    g.Tick();
    g.Tick();
    Key(g, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);  // auto-repeat: the game sees it
    Key(g, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    g.Tick();
    Key(g, QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier);
    Key(g, QEvent::KeyRelease, Qt::Key_Shift);
    Key(g, QEvent::KeyPress, Qt::Key_Down);
    Press(g, Qt::Key_F3);  // the window's own key: the game sees it too, and the record has it
    g.Tick();
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&g, &out);
    g.Tick();
    Click(g, Qt::LeftButton, QPoint(40, 30));
    // Shift went down while another window had the focus: the window passes it with Left.
    Key(g, QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    g.Tick();
    g.Tick();
    Key(g, QEvent::KeyRelease, Qt::Key_Left);
    g.Tick();
    ASSERT_EQ(f.TickCount, 8);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(f.FPlayer->Length, 4);  // OnShift then OnNoShift ran, twice each
    const std::string windowDump = DumpJson(f, log, f.TickCount);
    w.reset();

    const std::string text = ReadAll(record);
    EXPECT_NE(text.find("\n# ticks 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("keydown 114"), std::string::npos) << "F3 was not recorded:\n" << text;
    const fs::path replay = dir.Path() / "replay.json";
    ASSERT_EQ(RunProgram({"--headless", "--ticks", "8", "--input", record.string(), "--dump", replay.string(),
                          dir.Path().string()}).status, 0) << text;
    EXPECT_EQ(ReadAll(replay), windowDump) << text;
}

TEST_F(WindowToolsTest, ThePositionProbeReportsMapCoordinatesAtEveryScale) {
    struct Case {
        int scale;
        QPoint at;
        const char* shown;
    };
    const Case cases[] = {
        {1, {100, 20}, "100,20"}, {2, {201, 41}, "100,20"}, {3, {300, 60}, "100,20"},
        {3, {302, 62}, "100,20"}, {3, {0, 0}, "0,0"},       {8, {8 * 159 + 7, 8 * 99 + 7}, "159,99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        WindowOptions options;
        options.scale = c.scale;
        auto w = Open(kStage, options);
        EXPECT_EQ(w->size(), QSize(160 * c.scale, 100 * c.scale));
        EXPECT_EQ(w->Form().ClientWidth(), 160);
        log.messages.clear();
        Click(*w, Qt::LeftButton, c.at);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].second, c.shown);
    }
}

TEST_F(WindowToolsTest, CtrlPlusAndMinusChangeTheScaleWithinItsBounds) {
    auto w = Open(kStage);
    const std::pair<int, int> steps[] = {{Qt::Key_Plus, 2}, {Qt::Key_Equal, 3}, {Qt::Key_Minus, 2}, {Qt::Key_Minus, 1},
                                         {Qt::Key_Minus, 1}};
    for (const auto& [key, scale] : steps) {
        Press(*w, key, Qt::ControlModifier);
        EXPECT_EQ(w->Scale(), scale);
        EXPECT_EQ(w->size(), QSize(160 * scale, 100 * scale));
    }
    for (int i = 0; i < 10; ++i) Press(*w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(w->Scale(), GameWindow::kScaleMax);
    EXPECT_EQ(w->Form().ClientWidth(), 160);
}

TEST_F(WindowToolsTest, FullscreenCentresTheLargestScaleThatFitsAndIgnoresClicksOnTheBorder) {
    auto w = Open(kStage);
    Press(*w, Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return w->FullScreen() && w->size() != QSize(160, 100); }));
    const QSize screen = w->size();
    const int s = std::min(screen.width() / 160, screen.height() / 100);
    const QPoint offset((screen.width() - 160 * s) / 2, (screen.height() - 100 * s) / 2);
    ASSERT_GT(s, 1);
    ASSERT_TRUE(offset.x() > 0 || offset.y() > 0) << "the screen has the map's shape";
    EXPECT_EQ(w->MapPoint(offset + QPoint(10 * s, 20 * s)), QPoint(10, 20));
    Click(*w, Qt::LeftButton, offset + QPoint(10 * s + s - 1, 20 * s));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].second, "10,20");
    // The border: left of or above the picture, and beyond its far edge.
    const QPoint border[] = {offset - QPoint(1, 1), offset + QPoint(160 * s, 100 * s)};
    for (const QPoint& p : border) {
        EXPECT_FALSE(w->MapPoint(p).has_value());
        Click(*w, Qt::LeftButton, p);
        Click(*w, Qt::MiddleButton, p);
    }
    EXPECT_EQ(log.messages.size(), 1u);
    Press(*w, Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return !w->FullScreen(); }));
    EXPECT_EQ(w->size(), QSize(160, 100));
}

TEST_F(WindowToolsTest, TheWindowsOwnKeysReachTheGameFirstAndThenDoTheirJob) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.startFolder = shots.Path();
    // With Shift held, any key the game sees runs the player's OnShift handler (Length 12) once
    // the latch is clear; a key up without Shift runs OnNoShift (Length 4) and clears it.
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool(GameWindow&)> jobDone;
    };
    const Case cases[] = {
        {"F3: the debug view", Qt::Key_F3, Qt::ShiftModifier, [](GameWindow& w) { return w.DebugView(); }},
        {"F12: the frame saved", Qt::Key_F12, Qt::ShiftModifier,
         [&](GameWindow&) { return !fs::is_empty(shots.Path()); }},
        {"Ctrl+Plus: one scale up", Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier,
         [](GameWindow& w) { return w.Scale() == 2; }},
        {"Ctrl+Minus: the scale stays at its least", Qt::Key_Minus, Qt::ShiftModifier | Qt::ControlModifier,
         [](GameWindow& w) { return w.Scale() == 1; }},
        {"F4: the game's alone", Qt::Key_F4, Qt::ShiftModifier, [](GameWindow&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Open(kStage, options);
        TfmMain& f = w->Form();
        Key(*w, QEvent::KeyPress, c.key, c.mods);
        EXPECT_TRUE(f.FShiftOn);
        EXPECT_EQ(f.FPlayer->Length, 12);
        EXPECT_TRUE(c.jobDone(*w));
        Key(*w, QEvent::KeyRelease, c.key, c.mods & ~Qt::ShiftModifier);
        EXPECT_FALSE(f.FShiftOn);
        EXPECT_EQ(f.FPlayer->Length, 4);
    }
}

TEST_F(WindowToolsTest, TheDebugViewAndF12NeverTouchTheFrameAndF12SavesItAtMapSize) {
    TempDir shots(TempDir::Where::Elsewhere);
    WindowOptions options;
    options.scale = 2;
    options.startFolder = shots.Path();
    auto w = Open("/Chr Player\nPos,20,20\nRadius,6\n/Start\nData,map.bmp\n", options);
    w->Tick();
    ASSERT_NE(w->Form().ShownPicture(), nullptr);
    const TBitmap frame = *w->Form().ShownPicture();
    const QImage plain = w->grab().toImage();
    Press(*w, Qt::Key_F3);
    ASSERT_TRUE(w->DebugView());
    const QImage debug = w->grab().toImage();
    EXPECT_NE(plain, debug) << "the debug view drew nothing";
    EXPECT_EQ(w->Form().ShownPicture()->Data(), frame.Data());

    Press(*w, Qt::Key_F12);
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(shots.Path())) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0].filename().string(), std::regex(R"(quenwick-\d{8}-\d{6}\.png)")))
        << saved[0];
    EXPECT_TRUE(w->Notice().contains(QString::fromStdString(saved[0].string())));
    QImage png(QString::fromStdString(saved[0].string()));
    ASSERT_EQ(png.size(), QSize(160, 100));
    png = png.convertToFormat(QImage::Format_RGBX8888);
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(std::memcmp(png.constScanLine(y), frame.ScanLine(y), 160 * 4), 0) << "row " << y;
    // A second save within the same second does not replace the first.
    ASSERT_TRUE(w->SaveFrame().has_value());
    EXPECT_EQ(std::distance(fs::directory_iterator(shots.Path()), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(dir.Path() / saved[0].filename())) << "saved in the stage folder";
}

TEST(DebugView, TellsTheAttributeUnderThePointer) {
    TestQtApp();
    TestGame g;
    TBitmap& map = *g.F().FDataMap;
    map.SetSize(4, 1);
    // As the guide writes colours: red, green, blue (red is the low byte).
    const std::pair<TColor, const char*> colours[] = {
        {clRed, "red 255,0,0 walk"}, {clBlue, "blue 0,0,255 behind"}, {0x0000FE, "254,0,0 wall"},
        {0x804020, "32,64,128 wall"}};
    for (int x = 0; x < 4; ++x) map.SetPixel(x, 0, colours[x].first);
    for (int x = 0; x < 4; ++x) {
        const QStringList lines = DebugViewLines(g.F(), QPoint(x, 0));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.back(), QStringLiteral("map %1,0  %2").arg(x).arg(colours[x].second));
    }
    EXPECT_TRUE(DebugViewLines(g.F(), QPoint(4, 0)).back().contains("outside"));
    EXPECT_FALSE(DebugViewLines(g.F(), std::nullopt).join("\n").contains("map"));
}

TEST(CommandLine, WindowOptionsAreUsageErrorsWhenMisusedOrHeadless) {
    const char* cases[] = {
        "--headless --watch", "--headless --scale 2", "--headless --record rec.txt", "--scale 0",
        "--scale 9",          "--scale two",          "--scale",                     "--record",
        "--record /nonexistent-folder/session.txt",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunProgram(Words(args)).status, 2);
    }
}

}  // namespace
