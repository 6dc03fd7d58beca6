// The Qt host of TfmMain: window, clock, keys, mouse, popup menu and boxes.
#include "shell/window/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "chara/Chara.h"

GameWindow::GameWindow(TApplication& app, QWidget* parent)
    : QWidget(parent), FApp(app), FForm(std::make_unique<TfmMain>(app)) {
    setWindowTitle(QString::fromStdString(FForm->Caption));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The form font: a Japanese Gothic, 12 pixels; the first installed family is taken.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    setFont(font);
    FClock.setTimerType(Qt::PreciseTimer);
    FClock.setInterval(FForm->Timer.Interval);
    connect(&FClock, &QTimer::timeout, this, &GameWindow::Tick);
    FForm->Timer.OnChange = [this] { SyncClock(); };
    resize(FForm->ClientWidth(), FForm->ClientHeight());
}

GameWindow::~GameWindow() {
    FClock.stop();
    if (FForm) {
        FForm->Timer.OnChange = nullptr;
        if (!FDestroyed) FForm->FormDestroy();
    }
}

template <class F>
void GameWindow::Call(F&& f) {
    FApp.Guard(&FForm->Timer, std::forward<F>(f));
    Sync();
}

void GameWindow::Sync() {
    const QSize client(FForm->ClientWidth(), FForm->ClientHeight());
    if (size() != client) resize(client);
    update();
}

void GameWindow::SyncClock() {
    const bool run = FForm->Timer.Running();
    if (run && !FClock.isActive()) FClock.start();
    if (!run && FClock.isActive()) FClock.stop();
}

void GameWindow::Tick() {
    if (!FForm->Timer.Running()) return;
    Call([this] { FForm->TimerTimer(); });
}

void GameWindow::ShowFirst() {
    Call([this] { FForm->FormShow(); });
    resize(FForm->ClientWidth(), FForm->ClientHeight());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    activateWindow();
}

void GameWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const TImage& img = FForm->imgMain;
    if (!img.HasPicture || img.Picture.IsEmpty()) return;
    const TBitmap& pic = img.Picture;
    const QImage frame(reinterpret_cast<const uchar*>(pic.Data().data()), pic.Width(), pic.Height(),
                       pic.Width() * 4, QImage::Format_RGBX8888);
    painter.drawImage(QPoint(0, 0), frame);
}

std::uint16_t GameWindow::VirtualKey(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<std::uint16_t>(k);  // 65..90
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>(k);  // 48..57
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<std::uint16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
        case Qt::Key_Return: case Qt::Key_Enter: return 13;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        default: return 0;
    }
}

void GameWindow::keyPressEvent(QKeyEvent* event) {
    std::uint16_t key = VirtualKey(event->key());
    // The Shift member is the state with the event applied: true for Shift's own key down.
    const bool shiftHeld = event->key() == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier) != 0;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    // A held key repeats its key down, as on Windows.
    Call([&] { FForm->FormKeyDown(key, shift); });
}

void GameWindow::keyReleaseEvent(QKeyEvent* event) {
    // X11 sends a release before every repeated press; Windows sends none.
    if (event->isAutoRepeat()) return;
    std::uint16_t key = VirtualKey(event->key());
    // The Shift member is the state with the event applied: false for Shift's own key up.
    bool shiftHeld = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->key() == Qt::Key_Shift) shiftHeld = false;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    Call([&] { FForm->FormKeyUp(key, shift); });
}

void GameWindow::focusOutEvent(QFocusEvent* event) {
    // A key released in another window is never seen here: let go of the arrows now, so the
    // player does not walk on by itself. The Shift latch stays as it is.
    FForm->FKeyLeft = FForm->FKeyRight = FForm->FKeyUp = FForm->FKeyDown = false;
    QWidget::focusOutEvent(event);
}

void GameWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const TShiftState shift{(event->modifiers() & Qt::ShiftModifier) != 0,
                            (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    switch (event->button()) {
        case Qt::LeftButton:
            Call([&] { FForm->imgMainMouseDown(TMouseButton::mbLeft, shift, p.x(), p.y()); });
            break;
        case Qt::RightButton:
            Call([&] { FForm->imgMainMouseDown(TMouseButton::mbRight, shift, p.x(), p.y()); });
            OpenMenu(event->globalPosition().toPoint());
            break;
        case Qt::MiddleButton:
            Call([&] { FForm->imgMainMouseDown(TMouseButton::mbMiddle, shift, p.x(), p.y()); });
            break;
        default: break;
    }
}

void GameWindow::OpenMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* start = menu.addAction(QString::fromStdString(FForm->mnpStart.Caption));
    if (menu.exec(globalPos) == start) Call([this] { FForm->mnpStartClick(); });
}

void GameWindow::closeEvent(QCloseEvent* event) {
    FClock.stop();
    if (!FDestroyed) {
        FDestroyed = true;
        FForm->Timer.OnChange = nullptr;
        FForm->FormDestroy();
    }
    event->accept();
}

void InstallQtBoxes(TApplication& app) {
    app.OnMessageBox = [](const std::string& text, const std::string& caption, int) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
        return 1;
    };
    app.OnErrorBox = [](const std::string& text, const std::string& caption) {
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    };
}

int RunWindow(int argc, char** argv, const std::string& title) {
    QApplication qapp(argc, argv);
    TApplication app;
    app.Title = title;
    InstallQtBoxes(app);
    std::unique_ptr<GameWindow> window;
    try {
        window = std::make_unique<GameWindow>(app);
    } catch (const std::exception& e) {
        // An error while the form is built ends the program after its box.
        app.ShowException(e, nullptr);
        return 0;
    }
    window->ShowFirst();
    const int rc = qapp.exec();
    (void)rc;
    return 0;
}
