// The Qt window host driven for real on Qt's offscreen platform: keys, auto-repeat, focus loss,
// the position probe's box and the clock, the popup menu, the error box.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "tests/QtApp.h"
#include "tests/WindowInput.h"
#include "tests/TestStage.h"
#include "shell/window/Window.h"

namespace {

QApplication& App() { return TestQtApp(); }

// What a modal box showed while it was open, and the clock's state at that moment.
struct SeenBox {
    bool seen = false;
    QString title, text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool gameTimerEnabled = false;
    bool clockActive = false;
};

// Closes the next modal box that opens, after recording it: looks for it every few
// milliseconds for at most two seconds.
void CloseNextBox(SeenBox& seen, GameWindow& w, std::function<void()> beforeClose = {}) {
    auto* poll = new QTimer(&w);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [&seen, &w, poll, tries, beforeClose] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (++*tries > 200) poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.details = box->detailedText();
        seen.icon = box->icon();
        seen.gameTimerEnabled = w.Form().Timer.Enabled();
        seen.clockActive = w.Clock().isActive();
        if (beforeClose) beforeClose();
        box->accept();
    });
    poll->start(10);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        InstallQtBoxes(app);
        dir.WriteSolidBmp("map.bmp", 320, 200, clRed);
    }
    std::unique_ptr<GameWindow> Open(const std::string& stage) {
        dir.WriteStage(stage);
        auto w = std::make_unique<GameWindow>(app);
        w->ShowFirst();
        return w;
    }

    TempDir dir;
    TApplication app;
};

const char* kStage =
    "/Chr Player\nPos,10,10\nOnShift,\"Length,20\"\nOnNoShift,\"Length,8\"\n"
    "/Start\nData,map.bmp\n";

TEST_F(WindowTest, FirstShowLoadsTheStageAndTakesItsClientSize) {
    auto w = Open(kStage);
    EXPECT_EQ(w->windowTitle(), QString("Quenwick"));
    EXPECT_EQ(w->size(), QSize(320, 200));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Form().Timer.Enabled());
    EXPECT_TRUE(w->Clock().isActive());
    EXPECT_EQ(w->Clock().interval(), 125);
    EXPECT_EQ(w->Clock().timerType(), Qt::PreciseTimer);
}

TEST_F(WindowTest, ArrowsSetFlagsAndFacingAndAutoRepeatReleasesAreNotPassedOn) {
    auto w = Open(kStage);
    TfmMain& f = w->Form();
    Key(*w, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_TRUE(f.FKeyLeft);
    EXPECT_EQ(f.FPlayer->Dr, 1);
    // X11's repeat: a release and a press, both marked as repeats. The flag must stay set.
    Key(*w, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, true);
    EXPECT_TRUE(f.FKeyLeft);
    Key(*w, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, true);
    EXPECT_TRUE(f.FKeyLeft);
    Key(*w, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_FALSE(f.FKeyLeft);
    Key(*w, QEvent::KeyPress, Qt::Key_Right);
    Key(*w, QEvent::KeyPress, Qt::Key_Up);
    Key(*w, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_TRUE(f.FKeyRight && f.FKeyUp && f.FKeyDown);
    EXPECT_EQ(f.FPlayer->Dr, 0);
}

TEST_F(WindowTest, ShiftRunsTheHandlersOncePerPressAndRelease) {
    auto w = Open(kStage);
    TfmMain& f = w->Form();
    // Shift's own press counts as held, its own release as up, whatever modifiers came with them.
    Key(*w, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(f.FShiftOn);
    EXPECT_EQ(f.FPlayer->Length, 20);
    Key(*w, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);  // latched: runs nothing again
    f.FPlayer->Length = 20;
    Key(*w, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(f.FShiftOn);
    EXPECT_EQ(f.FPlayer->Length, 8);
}

TEST_F(WindowTest, LosingTheFocusLetsGoOfTheArrowsButKeepsTheShiftLatch) {
    auto w = Open(kStage);
    TfmMain& f = w->Form();
    Key(*w, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    Key(*w, QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    Key(*w, QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.get(), &out);
    EXPECT_FALSE(f.FKeyLeft || f.FKeyRight || f.FKeyUp || f.FKeyDown);
    EXPECT_TRUE(f.FShiftOn);
}

TEST_F(WindowTest, LeftClickShowsThePositionWithTheClockStoppedThenRestored) {
    auto w = Open(kStage);
    SeenBox box;
    CloseNextBox(box, *w);
    Click(*w, Qt::LeftButton, QPoint(100, 20));
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, QString("Position"));
    EXPECT_EQ(box.text, QString("100,20"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_FALSE(box.gameTimerEnabled);
    EXPECT_FALSE(box.clockActive);
    EXPECT_TRUE(w->Form().Timer.Enabled());
    EXPECT_TRUE(w->Clock().isActive());
}

TEST_F(WindowTest, MiddleClickDoesNothing) {
    auto w = Open(kStage);
    SeenBox box;
    CloseNextBox(box, *w);
    Click(*w, Qt::MiddleButton, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(box.seen);
}

TEST_F(WindowTest, TheMenuItemReloadsTheStageFromItsFile) {
    auto w = Open(kStage);
    dir.WriteStage("/Chr Player\nPos,77,10\n/Start\nData,map.bmp\n");
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->actions().isEmpty()) return;
        caption = menu->actions().first()->text();
        menu->setActiveAction(menu->actions().first());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    Click(*w, Qt::RightButton, QPoint(30, 30));
    EXPECT_EQ(caption, QString("さいしょから(&S)"));
    EXPECT_EQ(w->Form().FPlayer->X, 77);
    EXPECT_TRUE(w->Clock().isActive());
}

TEST_F(WindowTest, AnErrorInATickShowsTheStopBoxWithTheClockPausedThenGoesOn) {
    auto w = Open("/Chr Player\nPos,10,10\nRadius,5\n/Chr Rock\nPos,10,10\nRadius,5\nOnTouch,\"Back,nope.bmp\"\n"
                  "/Start\nData,map.bmp\n");
    app.Title = "quenwick";
    SeenBox box;
    // Once seen, the rock stops touching, so no further box opens.
    CloseNextBox(box, *w, [&] { w->Form().FCharas.at(2)->Radius = 0; });
    Wait(400);  // the clock ticks, the touch handler fails
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QString("quenwick"));
    EXPECT_EQ(box.text, QString("ﾌｧｲﾙ nope.bmp は開けません."));
    // Behind the text, in English: the stage line whose command failed, and why.
    EXPECT_EQ(box.details.toStdString(),
              "The command at line 7 of Stage4.dat failed.\nnope.bmp cannot be opened: there is no such file; check its "
              "name and that it lies in the stage's folder.");
    EXPECT_TRUE(box.gameTimerEnabled);  // the game's switch stays on ...
    EXPECT_FALSE(box.clockActive);      // ... but no tick runs under the box
    EXPECT_TRUE(w->Clock().isActive());
}

// A handler that fails on every tick opens its box once; after that the same error is counted in
// a bar while the game runs on, until a reload or another error opens a box again.
TEST_F(WindowTest, AnErrorThatRepeatsOpensOneBoxThenABarWithACount) {
    auto w = Open("/Chr Player\nPos,10,10\nType,Stop\nMotion,0\nOnEnd,\"Back,nope.bmp\"\n/Start\nData,map.bmp\n");
    w->Clock().stop();
    w->Clock().setInterval(3600 * 1000);  // ticks come from the test
    int boxes = 0;
    const auto tickExpectingBox = [&](bool box) {
        SeenBox seen;
        if (box) CloseNextBox(seen, *w);
        w->Tick();
        EXPECT_EQ(seen.seen, box);
        boxes += seen.seen ? 1 : 0;
    };
    tickExpectingBox(true);
    EXPECT_TRUE(w->RepeatedError().isEmpty());
    for (int i = 0; i < 5; ++i) tickExpectingBox(false);
    EXPECT_TRUE(w->RepeatedError().contains("ﾌｧｲﾙ nope.bmp は開けません.")) << w->RepeatedError().toStdString();
    EXPECT_TRUE(w->RepeatedError().contains("again, 5 times")) << w->RepeatedError().toStdString();
    EXPECT_EQ(w->Form().TickCount, 6);  // the game ran on
    // A reload from the menu: the same error opens its box again.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->actions().isEmpty()) return;
        menu->setActiveAction(menu->actions().first());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    Click(*w, Qt::RightButton, QPoint(30, 30));
    EXPECT_TRUE(w->RepeatedError().isEmpty());
    tickExpectingBox(true);
    tickExpectingBox(false);
    EXPECT_EQ(boxes, 2);
}

TEST_F(WindowTest, AFailedFirstLoadShowsTheBoxAndStillShowsTheWindow) {
    dir.Write("Stage4.dat", "/Start\nData,missing.bmp\n");
    auto w = std::make_unique<GameWindow>(app);
    SeenBox box;
    CloseNextBox(box, *w);
    w->ShowFirst();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, QString("ﾌｧｲﾙ missing.bmp は開けません."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Form().Timer.Enabled());
    EXPECT_EQ(w->size(), QSize(640, 480));
}

TEST(WindowKeys, VirtualKeyCodesFollowWindows) {
    const std::pair<int, int> cases[] = {
        {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
        {Qt::Key_Shift, 16}, {Qt::Key_A, 65}, {Qt::Key_Z, 90}, {Qt::Key_0, 48},
        {Qt::Key_9, 57}, {Qt::Key_Space, 32}, {Qt::Key_F1, 112}, {Qt::Key_F12, 123},
        {Qt::Key_Control, 17}, {Qt::Key_Escape, 27}, {Qt::Key_Plus, 187}, {Qt::Key_Equal, 187},
        {Qt::Key_Minus, 189}, {Qt::Key_Comma, 188}, {Qt::Key_BracketLeft, 219},
    };
    for (const auto& [qt, vk] : cases) EXPECT_EQ(GameWindow::VirtualKey(qt), vk) << qt;
    EXPECT_EQ(GameWindow::VirtualKey(Qt::Key_7, true), 103);  // on the numeric keypad
    EXPECT_EQ(GameWindow::VirtualKey(Qt::Key_Plus, true), 107);
}

}  // namespace
