// The Qt host of TfmMain: window, clock, keys, mouse, popup menu and boxes, and the stage
// author's tools: watch, debug view, integer scaling, fullscreen, frame saving, recording.
#include "shell/window/Window.h"

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "chara/Chara.h"
#include "game/StageFile.h"
#include "shell/platform/Keys.h"
#include "shell/platform/Png.h"
#include "shell/window/DebugView.h"
#include "shell/window/Recorder.h"
#include "shell/window/Watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNoticeMs = 2000;

}  // namespace

GameWindow::GameWindow(TApplication& app, const WindowOptions& options, QWidget* parent)
    : QWidget(parent), FApp(app), FForm(std::make_unique<TfmMain>(app)), FOptions(options),
      FScale(std::clamp(options.scale, kScaleMin, kScaleMax)) {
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
    FNoticeTimer.setSingleShot(true);
    connect(&FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        update();
    });
    if (FOptions.recordFile) FRecorder = std::make_unique<InputRecorder>(*FOptions.recordFile);
    if (FOptions.watch) {
        FWatcher = std::make_unique<StageWatcher>();
        FWatcher->OnChanged = [this](const std::set<fs::path>& changed) { WatchedFilesChanged(changed); };
        FWatcher->Add(StageDiskPath(StageFileName(kStageName)));
        // Every bitmap the game loads from now on is watched, sprite sheets too: the sprite
        // cache outlives a reload, so a sheet stays in use once loaded.
        FForm->OnBitmapFileLoaded = [this](const std::string& name) { FWatcher->Add(StageDiskPath(name)); };
    }
    resize(FForm->ClientWidth() * FScale, FForm->ClientHeight() * FScale);
}

GameWindow::~GameWindow() {
    FClock.stop();
    if (FForm) {
        FForm->Timer.OnChange = nullptr;
        Finish();
    }
}

void GameWindow::Finish() {
    if (FRecorder) FRecorder->Finish(*FForm);
    if (!FDestroyed) {
        FDestroyed = true;
        FForm->Timer.OnChange = nullptr;
        FForm->FormDestroy();
    }
}

std::string GameWindow::RecordError() const { return FRecorder && !FRecorder->Ok() ? FRecorder->Error() : ""; }

template <class F>
void GameWindow::Call(F&& f) {
    ++FCalls;
    FApp.Guard(&FForm->Timer, std::forward<F>(f));
    --FCalls;
    Sync();
}

void GameWindow::Sync() {
    const QSize client(FForm->ClientWidth() * FScale, FForm->ClientHeight() * FScale);
    if (!FFullScreen && size() != client) resize(client);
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
    resize(FForm->ClientWidth() * FScale, FForm->ClientHeight() * FScale);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    activateWindow();
}

void GameWindow::SetScale(int scale) {
    FScale = std::clamp(scale, kScaleMin, kScaleMax);
    Sync();
}

GameWindow::Place GameWindow::Placement() const {
    if (!FFullScreen) return {QPoint(0, 0), FScale};
    // Fullscreen: the largest whole scale that fits, centred.
    const int w = std::max(FForm->ClientWidth(), 1);
    const int h = std::max(FForm->ClientHeight(), 1);
    const int s = std::max(1, std::min(width() / w, height() / h));
    return {QPoint((width() - w * s) / 2, (height() - h * s) / 2), s};
}

std::optional<QPoint> GameWindow::MapPoint(QPointF windowPos) const {
    const Place p = Placement();
    const QPoint at = windowPos.toPoint() - p.offset;
    // Floor division: a point left of or above the picture must not land on its first pixel.
    const auto down = [&](int v) { return v >= 0 ? v / p.scale : -((-v + p.scale - 1) / p.scale); };
    const QPoint map(down(at.x()), down(at.y()));
    // In a window the picture fills the client area, as it always did; fullscreen, the black
    // border around it is no part of the game.
    if (FFullScreen && (map.x() < 0 || map.y() < 0 || map.x() >= FForm->ClientWidth() || map.y() >= FForm->ClientHeight()))
        return std::nullopt;
    return map;
}

void GameWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Place place = Placement();
    painter.fillRect(rect(), FFullScreen ? Qt::black : Qt::white);
    if (const TBitmap* shown = FForm->ShownPicture()) {
        // An image over the frame's own memory: painting copies nothing first.
        const TBitmap& pic = *shown;
        const QImage frame(reinterpret_cast<const uchar*>(pic.Data().data()), pic.Width(), pic.Height(),
                           pic.Width() * 4, QImage::Format_RGBX8888);
        // Whole-number scaling without smoothing: every map pixel stays a sharp square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(place.offset, QSize(pic.Width() * place.scale, pic.Height() * place.scale)), frame);
    } else if (FFullScreen) {
        painter.fillRect(QRect(place.offset, QSize(FForm->ClientWidth() * place.scale, FForm->ClientHeight() * place.scale)),
                         Qt::white);
    }
    if (FDebug && !FDestroyed) PaintDebugView(painter, *FForm, place.scale, place.offset, FMouse);

    // Notes for the author, at the bottom of the window, over everything else.
    const QFontMetrics metrics(painter.font());
    int bottom = height() - 4;
    for (const QString* text : {&FWatchError, &FNotice}) {
        if (text->isEmpty()) continue;
        const QRect box(4, bottom - metrics.height() - 6, std::min(width() - 8, metrics.horizontalAdvance(*text) + 12),
                        metrics.height() + 6);
        painter.fillRect(box, text == &FWatchError ? QColor(160, 0, 0, 220) : QColor(0, 0, 0, 190));
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, *text);
        bottom = box.top() - 4;
    }
}

std::uint16_t GameWindow::VirtualKey(int k, bool keypad) {
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>(96 + (k - Qt::Key_0));
        switch (k) {
            case Qt::Key_Asterisk: return 106;
            case Qt::Key_Plus: return 107;
            case Qt::Key_Minus: return 109;
            case Qt::Key_Period: case Qt::Key_Comma: return 110;
            case Qt::Key_Slash: return 111;
            default: break;  // keypad arrows, Enter and the like: as the main keys
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<std::uint16_t>(k);  // 65..90
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>(k);  // 48..57
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<std::uint16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Shift: return VK_SHIFT;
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
        case Qt::Key_Print: return 44;
        case Qt::Key_Meta: return 91;
        case Qt::Key_Menu: return 93;
        case Qt::Key_NumLock: return 144;
        case Qt::Key_ScrollLock: return 145;
        // The punctuation keys of a US keyboard, whichever of their two characters is typed.
        case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
        case Qt::Key_Equal: case Qt::Key_Plus: return 187;
        case Qt::Key_Comma: case Qt::Key_Less: return 188;
        case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
        case Qt::Key_Period: case Qt::Key_Greater: return 190;
        case Qt::Key_Slash: case Qt::Key_Question: return 191;
        case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
        case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
        case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
        case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
        case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
        default: return 0;
    }
}

void GameWindow::ToolKey(const QKeyEvent& event) {
    const int k = event.key();
    const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    // Ctrl+Plus is Ctrl+= on keyboards where "+" needs Shift.
    const bool bigger = ctrl && (k == Qt::Key_Plus || k == Qt::Key_Equal);
    const bool smaller = ctrl && k == Qt::Key_Minus;
    if (k != Qt::Key_F3 && k != Qt::Key_F11 && k != Qt::Key_F12 && !bigger && !smaller) return;
    // A held toggle repeats its press: act once.
    if (event.isAutoRepeat() && !bigger && !smaller) return;
    if (k == Qt::Key_F3) {
        FDebug = !FDebug;
        setMouseTracking(FDebug);
        update();
    } else if (k == Qt::Key_F11) {
        ToggleFullScreen();
    } else if (k == Qt::Key_F12) {
        SaveFrame();
    } else {
        SetScale(FScale + (bigger ? 1 : -1));
        ShowNotice(QStringLiteral("scale %1").arg(FScale));
    }
}

void GameWindow::ToggleFullScreen() {
    // Our own flag: without a window manager, the window state may never say fullscreen.
    FFullScreen = !FFullScreen;
    if (!FFullScreen) {
        showNormal();
        setGeometry(FNormalGeometry);
        Sync();
    } else {
        FNormalGeometry = geometry();
        showFullScreen();
        // Without a window manager to honour the request, the window covers its screen itself.
        if (QScreen* s = screen()) setGeometry(s->geometry());
        update();
    }
}

void GameWindow::ShowNotice(const QString& text) {
    FNotice = text;
    FNoticeTimer.start(kNoticeMs);
    update();
}

std::optional<fs::path> GameWindow::SaveFrame() {
    const fs::path folder = FOptions.startFolder.empty() ? fs::current_path() : FOptions.startFolder;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    fs::path file = folder / ("quenwick-" + stamp.toStdString() + ".png");
    // Two saves within one second: the second gets a number rather than replacing the first.
    for (int n = 2; fs::exists(file); ++n) file = folder / ("quenwick-" + stamp.toStdString() + "-" + std::to_string(n) + ".png");
    // The frame as the game made it, at map size: what --shot writes, never the window's overlays.
    // White at the client size before the first frame.
    const TBitmap* shown = FForm->ShownPicture();
    const TBitmap white = shown != nullptr ? TBitmap() : TBitmap(FForm->ClientWidth(), FForm->ClientHeight());
    std::string error;
    if (!SavePng(shown != nullptr ? *shown : white, file.string(), &error)) {
        ShowNotice(QStringLiteral("cannot save %1: %2").arg(QString::fromStdString(file.string()), QString::fromStdString(error)));
        return std::nullopt;
    }
    ShowNotice(QStringLiteral("saved %1").arg(QString::fromStdString(file.string())));
    return file;
}

// Every key event goes to the game first (its handlers see every key, the window's own keys
// too); then the window's own keys do their job.
void GameWindow::keyPressEvent(QKeyEvent* event) {
    std::uint16_t key = VirtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
    // The Shift member is the state with the event applied: true for Shift's own key down.
    const bool shiftHeld = event->key() == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier) != 0;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    // A held key repeats its key down, as on Windows; the game sees each, so the record has each.
    if (FRecorder) FRecorder->Key(*FForm, true, key, shiftHeld);
    Call([&] { FForm->FormKeyDown(key, shift); });
    ToolKey(*event);
}

void GameWindow::keyReleaseEvent(QKeyEvent* event) {
    // X11 sends a release before every repeated press; Windows sends none.
    if (event->isAutoRepeat()) return;
    std::uint16_t key = VirtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
    // The Shift member is the state with the event applied: false for Shift's own key up.
    bool shiftHeld = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->key() == Qt::Key_Shift) shiftHeld = false;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    if (FRecorder) FRecorder->Key(*FForm, false, key, shiftHeld);
    Call([&] { FForm->FormKeyUp(key, shift); });
}

void GameWindow::focusOutEvent(QFocusEvent* event) {
    // A key released in another window is never seen here: let go of the arrows now, so the
    // player does not walk on by itself. The Shift latch stays as it is. A replay sees key ups.
    if (FRecorder)
        for (std::uint16_t vk : FForm->HeldArrows()) FRecorder->SilentKeyUp(*FForm, vk);
    FForm->ReleaseHeldArrows();
    QWidget::focusOutEvent(event);
}

void GameWindow::mousePressEvent(QMouseEvent* event) {
    const std::optional<QPoint> at = MapPoint(event->position());
    if (!at) return;
    const QPoint p = *at;
    const TShiftState shift{(event->modifiers() & Qt::ShiftModifier) != 0,
                            (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    TMouseButton button;
    switch (event->button()) {
        case Qt::LeftButton: button = TMouseButton::mbLeft; break;
        case Qt::RightButton: button = TMouseButton::mbRight; break;
        case Qt::MiddleButton: button = TMouseButton::mbMiddle; break;
        default: return;
    }
    if (FRecorder) FRecorder->Click(*FForm, p.x(), p.y(), button);
    Call([&] { FForm->imgMainMouseDown(button, shift, p.x(), p.y()); });
    if (button == TMouseButton::mbRight) OpenMenu(event->globalPosition().toPoint());
}

void GameWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!FDebug) return;
    FMouse = MapPoint(event->position());
    update();
}

void GameWindow::leaveEvent(QEvent* event) {
    FMouse.reset();
    if (FDebug) update();
    QWidget::leaveEvent(event);
}

void GameWindow::OpenMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* start = menu.addAction(QString::fromStdString(FForm->mnpStart.Caption));
    if (menu.exec(globalPos) != start) return;
    if (FRecorder) FRecorder->Menu(*FForm);
    Call([this] { FForm->mnpStartClick(); });
}

void GameWindow::WatchedFilesChanged(const std::set<fs::path>& changed) {
    if (FDestroyed) return;
    // Not in the middle of a call into the game (a box of the position probe may be open).
    if (FCalls > 0 || QApplication::activeModalWidget() != nullptr) {
        FWatcher->Postpone(changed);
        return;
    }
    // First on a form of its own: a save that does not load leaves the running stage alone.
    const TrialLoad trial = TryLoadStage(FApp.Title);
    for (const fs::path& f : trial.files) FWatcher->Add(f);
    if (trial.error) {
        FWatchError = QString::fromStdString(*trial.error);
        update();
        return;
    }
    // Sheets in the sprite cache are cut again from their new files; a reload alone would
    // keep the old cells.
    try {
        FForm->RecutSheets([&](const std::string& file) { return changed.count(StageDiskPath(file)) != 0; });
    } catch (const std::exception& e) {
        FWatchError = QString::fromStdString(StageFileName(kStageName) + ": " + e.what() + ".");
        update();
        return;
    }
    FWatchError.clear();
    if (FRecorder) FRecorder->Menu(*FForm);
    // What the trial could not foresee (names the running stage left in the registry) is
    // shown in the window too, not in a box.
    auto box = std::exchange(FApp.OnErrorBox, [this](const std::string& text, const std::string&) {
        FWatchError = QString::fromStdString(StageFileName(kStageName) + ": " + text);
    });
    Call([this] { FForm->mnpStartClick(); });
    FApp.OnErrorBox = std::move(box);
}

void GameWindow::closeEvent(QCloseEvent* event) {
    FClock.stop();
    Finish();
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

namespace {

// For the start-up benchmark (bench/startup.sh): QUENWICK_QUIT_AFTER_FIRST_FRAME=paint quits after
// the window's first paint, =frame after the first paint that shows a composed frame.
class QuitAfterPaint : public QObject {
public:
    QuitAfterPaint(GameWindow& window, bool needFrame) : QObject(&window), FWindow(window), FNeedFrame(needFrame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Seen before the paint: the quit is queued, so it comes once the paint is done.
        if (watched == &FWindow && event->type() == QEvent::Paint && (!FNeedFrame || FWindow.Form().ShownPicture() != nullptr))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }

private:
    GameWindow& FWindow;
    bool FNeedFrame;
};

void QuitAfterFirstPaintIfAsked(GameWindow& window) {
    const char* const quitAfter = std::getenv("QUENWICK_QUIT_AFTER_FIRST_FRAME");
    if (quitAfter == nullptr) return;
    window.installEventFilter(new QuitAfterPaint(window, std::strcmp(quitAfter, "frame") == 0));
}

}  // namespace

int RunWindow(int argc, char** argv, const std::string& title, const WindowOptions& options) {
    QApplication qapp(argc, argv);
    TApplication app;
    app.Title = title;
    InstallQtBoxes(app);
    std::unique_ptr<GameWindow> window;
    try {
        window = std::make_unique<GameWindow>(app, options);
    } catch (const std::exception& e) {
        // An error while the form is built ends the program after its box.
        app.ShowException(e, nullptr);
        return 0;
    }
    if (const std::string error = window->RecordError(); !error.empty()) {
        std::fprintf(stderr, "quenwick: cannot write %s: %s\n", options.recordFile->c_str(), error.c_str());
        return 2;
    }
    QuitAfterFirstPaintIfAsked(*window);
    window->ShowFirst();
    qapp.exec();
    return 0;
}
