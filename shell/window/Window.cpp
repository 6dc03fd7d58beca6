// The Qt host of TfmMain: window, clock, keys, mouse, popup menu and boxes, and the stage
// author's tools: watch, debug view, pause and step, integer scaling, fullscreen, frame and clip
// saving, recording.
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
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextOption>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "chara/Chara.h"
#include "game/StageFile.h"
#include "shell/platform/Keys.h"
#include "shell/platform/Png.h"
#include "shell/window/AppIcon.h"
#include "shell/window/Clip.h"
#include "shell/window/DebugView.h"
#include "shell/author/Check.h"
#include "shell/host/Recorder.h"
#include "shell/host/Session.h"
#include "shell/window/Paused.h"
#include "shell/window/SaveFolder.h"
#include "shell/window/Scale.h"
#include "shell/window/Signals.h"
#include "shell/window/Watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNoticeMs = 2000;

// The keys that step through time while the window is paused.
bool IsTimeKey(int qtKey) { return qtKey == Qt::Key_F6 || qtKey == Qt::Key_F7; }

}  // namespace

GameWindow::GameWindow(TApplication& app, const WindowOptions& options, QWidget* parent)
    : QWidget(parent), FApp(app), FSession(app, options.stagePath), FOptions(options),
      FScale(std::clamp(options.scale, kScaleMin, kScaleMax)) {
    setWindowTitle(QString::fromStdString(Form().Caption));
    setWindowIcon(QuenwickIcon());
    // An error box opens once; the same error again is counted in a bar over the picture.
    FSession.RepeatsInBar(true);
    FSession.showErrorBox = [this](const ErrorBox& box) {
        // The box's own line and where and why, for an author who started the program from a terminal.
        std::fprintf(stderr, "%s: %s\n%s\n", box.caption.c_str(), box.text.c_str(),
                     ErrorLine(box.error, FOptions.stagePath).c_str());
        FSession.ApplicationBox(box);
    };
    FSession.showRepeatedError = [this](const std::string& bar) {
        FRepeatedError = QString::fromStdString(bar);
        Sync();
    };
    // The frames the game shows go into the clip's ring, for F9.
    FSession.onFrame = [this](const TBitmap& frame) { FClip->Capture(frame); };
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The form font: a Japanese Gothic, 12 pixels; the first installed family is taken.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    setFont(font);
    FClock.setTimerType(Qt::PreciseTimer);
    FClock.setInterval(Form().Timer.Interval);
    connect(&FClock, &QTimer::timeout, this, &GameWindow::Tick);
    Form().Timer.OnChange = [this] { SyncClock(); };
    FNoticeTimer.setSingleShot(true);
    connect(&FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        Sync();
    });
    if (FOptions.recordFile) {
        FRecord = std::make_unique<RecordFile>(*FOptions.recordFile);
        FSession.Record([this](const std::string& line) { FRecord->Write(line); });
    }
    // The session's history: F7 steps back through it, Ctrl+F9 saves it as an input file.
    FSession.KeepHistory();
    FClip = std::make_unique<ClipRecorder>(Form().Timer.Interval);
    FClip->OnSaved = [this](const fs::path& file, int frames, const std::string& error) { ClipSaved(file, frames, error); };
    if (FOptions.watch) {
        FWatcher = std::make_unique<StageWatcher>();
        FWatcher->OnChanged = [this](const std::set<fs::path>& changed) { WatchedFilesChanged(changed); };
        FWatcher->Add(StageDiskPath(StageFileName(kStageName)));
        // Every bitmap the game loads from now on is watched, sprite sheets too: the sprite
        // cache outlives a reload, so a sheet stays in use once loaded.
        Form().OnBitmapFileLoaded = [this](const std::string& name) { FWatcher->Add(StageDiskPath(name)); };
    }
    resize(Form().ClientWidth() * FScale, Form().ClientHeight() * FScale);
}

GameWindow::~GameWindow() {
    FClock.stop();
    Form().Timer.OnChange = nullptr;
    Finish();
}

void GameWindow::Finish() {
    Form().Timer.OnChange = nullptr;
    FSession.Destroy();
    if (FRecord) FRecord->Close();
}

std::string GameWindow::RecordError() const { return FRecord && !FRecord->Ok() ? FRecord->Error() : ""; }

template <class F>
void GameWindow::Call(F&& f) {
    ++FCalls;
    std::forward<F>(f)();
    --FCalls;
    Sync();
}

void GameWindow::Sync() {
    // The picture at its scale, and below it the strip of the messages on a picture too small
    // to hold them.
    const QSize client(Form().ClientWidth() * FScale, Form().ClientHeight() * FScale + StripHeight());
    if (!Enlarged() && size() != client) resize(client);
    update();
}

void GameWindow::SyncClock() {
    // The window's pause holds the clock too; the game's Timer never learns of it.
    const bool run = Form().Timer.Running() && !FPaused;
    if (run && !FClock.isActive()) FClock.start();
    if (!run && FClock.isActive()) FClock.stop();
}

void GameWindow::Tick() {
    if (FPaused || !Form().Timer.Running()) return;
    RunTick();
}

void GameWindow::RunTick() {
    if (FSession.Destroyed()) return;
    Call([this] { FSession.Tick(); });
}

void GameWindow::TogglePause() {
    FPaused = !FPaused;
    SyncClock();
    update();
}

void GameWindow::StepBack() {
    if (FSession.Destroyed() || FSession.history() == nullptr) return;
    if (FSession.TickInView() == FSession.history()->Start()) {
        ShowNotice(QStringLiteral("no tick before this one: the history starts at the last load"));
        return;
    }
    Call([this] { FSession.StepBack(1); });
}

void GameWindow::ShowFirst() {
    Call([this] { FSession.Show(); });
    // A scale asked for on the command line, as far as the screen has room for it.
    FScale = std::min(FScale, std::max(kScaleMin, LargestScale()));
    resize(Form().ClientWidth() * FScale, Form().ClientHeight() * FScale);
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
    KeepOnScreen();
}

QRect GameWindow::ScreenArea() const {
    if (FScreenArea) return *FScreenArea;
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // No screen at all: no limit.
    return s != nullptr ? s->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
}

int GameWindow::LargestScale() const {
    // The frame around the picture (title bar, borders) needs its room too; before the first
    // show there is none to measure.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    return std::min(kScaleMax, FittingScale(QSize(Form().ClientWidth(), Form().ClientHeight()), ScreenArea().size() - frame));
}

bool GameWindow::Enlarged() const { return FFullScreen || (windowState() & Qt::WindowMaximized) != 0; }

void GameWindow::KeepOnScreen() {
    if (!isVisible() || Enlarged()) return;
    const QRect frame = frameGeometry();
    const QPoint to = PlaceInside(frame, ScreenArea());
    if (to != frame.topLeft()) move(to);
}

GameWindow::Place GameWindow::Placement() const {
    if (!Enlarged()) return {QPoint(0, 0), FScale};
    // Fullscreen or maximized: the largest whole scale that fits, centred.
    const int w = std::max(Form().ClientWidth(), 1);
    const int h = std::max(Form().ClientHeight(), 1);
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
    if (Enlarged() && (map.x() < 0 || map.y() < 0 || map.x() >= Form().ClientWidth() || map.y() >= Form().ClientHeight()))
        return std::nullopt;
    return map;
}

void GameWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Place place = Placement();
    painter.fillRect(rect(), Enlarged() ? Qt::black : Qt::white);
    if (const TBitmap* shown = Form().ShownPicture()) {
        // An image over the frame's own memory: painting copies nothing first.
        const TBitmap& pic = *shown;
        const QImage frame(reinterpret_cast<const uchar*>(pic.Data().data()), pic.Width(), pic.Height(),
                           pic.Width() * 4, QImage::Format_RGBX8888);
        // Whole-number scaling without smoothing: every map pixel stays a sharp square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(place.offset, QSize(pic.Width() * place.scale, pic.Height() * place.scale)), frame);
    } else if (Enlarged()) {
        painter.fillRect(QRect(place.offset, QSize(Form().ClientWidth() * place.scale, Form().ClientHeight() * place.scale)),
                         Qt::white);
    }
    if (DebugView() && !FSession.Destroyed()) {
        TimeInView time{FSession.TickInView(), FSession.StepsBack(), {}};
        for (const InputEvent& ev : FSession.EventsInView()) {
            const std::string line = InputLine(ev);
            time.events << QString::fromStdString(line.substr(line.find(' ') + 1));  // without the tick
        }
        PaintDebugView(painter, Form(), place.scale, place.offset, FMouse, DebugTint(), time);
    }
    if (FPaused) PaintPausedMark(painter, rect());

    PaintBars(painter);
}

namespace {

// The bars' font: Latin (the form's Japanese font draws a backslash as a yen sign), 12 pixels.
QFont BarFont() {
    QFont latin(QStringLiteral("DejaVu Sans"));
    latin.setStyleHint(QFont::SansSerif);
    latin.setPixelSize(12);
    return latin;
}

int BarLineHeight() { return QFontMetrics(BarFont()).height() + 4; }
constexpr int kBarGap = 2;

// How many lines of messages fit over a picture this high, hiding at most a quarter of it.
int LinesThatFit(int height) { return height / 4 / (BarLineHeight() + kBarGap); }

}  // namespace

QStringList GameWindow::AuthorMessages() const {
    QStringList messages;
    for (const QString* text : {&FWatchError, &FRepeatedError, &FFindingsBar})
        if (!text->isEmpty()) messages << *text;
    return messages;
}

void GameWindow::PaintBars(QPainter& painter) {
    // Notes for the author, at the bottom of the window, over everything else. Each takes one
    // line, cut to the window's width, so that on a small stage they never hide much of the
    // picture: the author's messages fold into one line, which a click opens whole; a short notice
    // takes a line above it while there is room for two in a quarter of the window, else the
    // messages' line for the while it shows.
    painter.setFont(BarFont());
    const QFontMetrics metrics(BarFont());
    const int lineHeight = BarLineHeight();
    const QStringList messages = AuthorMessages();
    FBarRect = QRect();
    // The first message, cut to the room, with what a click shows after it.
    const QString more = messages.size() > 1 ? QStringLiteral("  (+%1 more: click)").arg(messages.size() - 1)
                                             : QStringLiteral("  (click)");
    const QString bar = messages.isEmpty() ? QString() : messages.first();
    const bool both = !bar.isEmpty() && !FNotice.isEmpty() && (StripHeight() > 0 || LinesThatFit(height()) >= 2);
    int bottom = height() - kBarGap;
    const auto line = [&](const QString& text, const QColor& colour) {
        const int room = std::max(40, width() - 20);
        QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        if (&text == &bar && (shown != text || messages.size() > 1))
            shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, room - metrics.horizontalAdvance(more))) + more;
        const QRect box(4, bottom - lineHeight, std::min(width() - 8, metrics.horizontalAdvance(shown) + 12), lineHeight);
        painter.fillRect(box, colour);
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        bottom = box.top() - kBarGap;
        return box;
    };
    const QColor barColour = FWatchError.isEmpty() && FRepeatedError.isEmpty() ? QColor(150, 90, 0, 220) : QColor(160, 0, 0, 220);
    if (!bar.isEmpty() && (FNotice.isEmpty() || both)) FBarRect = line(bar, barColour);
    if (!FNotice.isEmpty()) line(FNotice, QColor(0, 0, 0, 190));
}

int GameWindow::MessageLines() const { return (AuthorMessages().isEmpty() ? 0 : 1) + (FNotice.isEmpty() ? 0 : 1); }

int GameWindow::StripHeight() const {
    // Over the picture while one line fits in a quarter of it; below it otherwise, all lines.
    const int lines = MessageLines();
    if (lines == 0 || Enlarged() || LinesThatFit(Form().ClientHeight() * FScale) >= 1) return 0;
    return lines * (BarLineHeight() + kBarGap) + kBarGap;
}

QRect GameWindow::BarsArea() const {
    const int lines = MessageLines();
    const int shown = StripHeight() > 0 || LinesThatFit(height()) >= lines ? lines : 1;
    const int tall = shown * (BarLineHeight() + kBarGap);
    return shown == 0 ? QRect() : QRect(0, height() - tall - kBarGap, width(), tall + kBarGap);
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
    const bool actualSize = ctrl && k == Qt::Key_0;
    const bool quit = ctrl && (k == Qt::Key_Q || k == Qt::Key_W);
    const bool scaleKey = bigger || smaller || actualSize;
    const bool function = k == Qt::Key_F3 || k == Qt::Key_F5 || k == Qt::Key_F6 || k == Qt::Key_F7 ||
                          k == Qt::Key_F9 || k == Qt::Key_F11 || k == Qt::Key_F12;
    if (!function && !scaleKey && !quit) return;
    // A held toggle repeats its press: act once. Held, F6 and F7 step on and the scale keys go on.
    if (event.isAutoRepeat() && !scaleKey && k != Qt::Key_F6 && k != Qt::Key_F7) return;
    if (k == Qt::Key_F3) {
        FDebug = FDebug == DebugMode::Off ? DebugMode::On : FDebug == DebugMode::On ? DebugMode::Tinted : DebugMode::Off;
        setMouseTracking(DebugView());
        update();
    } else if (k == Qt::Key_F5) {
        TogglePause();
    } else if (k == Qt::Key_F6) {
        // One tick, as the clock would run it: never while the game's Timer is off.
        if (FPaused && Form().Timer.Running()) RunTick();
    } else if (k == Qt::Key_F7) {
        if (FPaused) StepBack();
    } else if (k == Qt::Key_F9) {
        if (ctrl) SaveSession();
        else SaveClip();
    } else if (k == Qt::Key_F11) {
        ToggleFullScreen();
    } else if (k == Qt::Key_F12) {
        SaveFrame(ctrl);
    } else if (quit) {
        close();
    } else {
        // A scale key shows its scale in a window of the picture's size.
        if (isMaximized()) showNormal();
        const int largest = std::max(FScale, LargestScale());
        const int scale = actualSize ? 1 : bigger ? std::min(FScale + 1, largest) : FScale - 1;
        const bool stopped = bigger && scale == FScale;
        SetScale(scale);
        ShowNotice(stopped ? QStringLiteral("scale %1: the largest that fits the screen").arg(FScale)
                           : QStringLiteral("scale %1").arg(FScale));
    }
}

void GameWindow::ToggleFullScreen() {
    // Our own flag: without a window manager, the window state may never say fullscreen.
    FFullScreen = !FFullScreen;
    if (!FFullScreen) {
        showNormal();
        setGeometry(FNormalGeometry);
        Sync();
        KeepOnScreen();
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
    Sync();
}

std::optional<fs::path> GameWindow::SaveFrame(bool atViewScale) {
    const fs::path file = StampedFile(SaveFolder(FOptions.startFolder.empty() ? fs::current_path() : FOptions.startFolder), "png");
    // The frame as the game made it: what --shot writes, never the window's notes, views or margins.
    const TBitmap frame = PictureInView(Form());
    const int scale = atViewScale ? Placement().scale : 1;
    std::string error;
    bool saved;
    if (scale == 1 || frame.IsEmpty()) {
        saved = SavePng(frame, file.string(), &error);
    } else {
        const QImage picture = QImage(reinterpret_cast<const uchar*>(frame.Data().data()), frame.Width(), frame.Height(),
                                      frame.Width() * 4, QImage::Format_RGBX8888)
                                   .scaled(frame.Width() * scale, frame.Height() * scale, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation);
        QImageWriter writer(QString::fromStdString(file.string()), "png");
        saved = writer.write(picture);
        if (!saved) error = writer.errorString().toStdString();
    }
    const QString name = QString::fromStdString(file.string());
    if (!saved) {
        ShowNotice(QStringLiteral("cannot save %1: %2").arg(name, QString::fromStdString(error)));
        return std::nullopt;
    }
    ShowNotice(scale == 1 ? QStringLiteral("saved %1").arg(name) : QStringLiteral("saved %1 (%2x)").arg(name).arg(scale));
    return file;
}

std::optional<fs::path> GameWindow::SaveClip() {
    if (FClip->Frames().empty()) {
        ShowNotice(QStringLiteral("no clip to save: the game has shown no frame yet"));
        return std::nullopt;
    }
    const fs::path file = StampedFile(SaveFolder(FOptions.startFolder.empty() ? fs::current_path() : FOptions.startFolder), "gif");
    const QString name = QString::fromStdString(file.string());
    std::string why;
    if (!FClip->Save(file, &why)) {
        ShowNotice(QStringLiteral("cannot save %1: %2").arg(name, QString::fromStdString(why)));
        return std::nullopt;
    }
    ShowNotice(QStringLiteral("writing %1").arg(name));
    return file;
}

std::optional<fs::path> GameWindow::SaveSession() {
    const std::optional<std::string> text = FSession.SessionInput();
    if (!text) {
        ShowNotice(QStringLiteral("cannot save the session: it has more events than are kept"));
        return std::nullopt;
    }
    const fs::path file = StampedFile(SaveFolder(FOptions.startFolder.empty() ? fs::current_path() : FOptions.startFolder), "txt");
    const QString name = QString::fromStdString(file.string());
    RecordFile out(file.string());
    if (out.Ok()) out.WriteText(*text);
    if (!out.Ok() || !out.Close()) {
        std::error_code ec;
        fs::remove(file, ec);  // nothing half-written stays
        ShowNotice(QStringLiteral("cannot save %1: %2").arg(name, QString::fromStdString(out.Error())));
        return std::nullopt;
    }
    ShowNotice(QStringLiteral("saved %1").arg(name));
    return file;
}

void GameWindow::ClipSaved(const fs::path& file, int frames, const std::string& error) {
    const QString name = QString::fromStdString(file.string());
    if (!error.empty()) ShowNotice(QStringLiteral("cannot save %1: %2").arg(name, QString::fromStdString(error)));
    else ShowNotice(QStringLiteral("saved %1 (%2 frames)").arg(name).arg(frames));
}

// Every key event goes to the game first (its handlers see every key, the window's own keys
// too); then the window's own keys do their job.
void GameWindow::keyPressEvent(QKeyEvent* event) {
    if (FSession.Destroyed()) return;
    // Paused, time is the window's: F6 and F7 never reach the game.
    if (FPaused && IsTimeKey(event->key())) {
        ToolKey(*event);
        return;
    }
    std::uint16_t key = VirtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
    // The Shift member is the state with the event applied: true for Shift's own key down.
    const bool shiftHeld = event->key() == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier) != 0;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    // A held key repeats its key down, as on Windows; the game sees each, so the record has each.
    Call([&] { FSession.KeyDown(key, shift); });
    ToolKey(*event);
}

void GameWindow::keyReleaseEvent(QKeyEvent* event) {
    // X11 sends a release before every repeated press; Windows sends none.
    if (event->isAutoRepeat() || FSession.Destroyed()) return;
    if (FPaused && IsTimeKey(event->key())) return;
    std::uint16_t key = VirtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
    // The Shift member is the state with the event applied: false for Shift's own key up.
    bool shiftHeld = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->key() == Qt::Key_Shift) shiftHeld = false;
    const TShiftState shift{shiftHeld, (event->modifiers() & Qt::AltModifier) != 0,
                            (event->modifiers() & Qt::ControlModifier) != 0};
    Call([&] { FSession.KeyUp(key, shift); });
}

void GameWindow::focusOutEvent(QFocusEvent* event) {
    // A key released in another window is never seen here: let go of the arrows now, so the
    // player does not walk on by itself. The Shift latch stays as it is. A replay sees key ups.
    FSession.ReleaseHeldKeys();
    QWidget::focusOutEvent(event);
}

void GameWindow::mousePressEvent(QMouseEvent* event) {
    if (FSession.Destroyed()) return;
    // A click on the bar of the checker's findings lists them; it is no click on the picture.
    if (event->button() == Qt::LeftButton && FBarRect.contains(event->position().toPoint())) {
        ListMessages();
        return;
    }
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
    Call([&] { FSession.Click(p.x(), p.y(), button, shift); });
    if (button == TMouseButton::mbRight) OpenMenu(event->globalPosition().toPoint());
}

void GameWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!DebugView()) return;
    FMouse = MapPoint(event->position());
    update();
}

void GameWindow::leaveEvent(QEvent* event) {
    FMouse.reset();
    if (DebugView()) update();
    QWidget::leaveEvent(event);
}

void GameWindow::OpenMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* start = menu.addAction(QString::fromStdString(Form().mnpStart.Caption));
    if (menu.exec(globalPos) != start) return;
    Call([this] { FSession.Menu(); });
}

void GameWindow::WatchedFilesChanged(const std::set<fs::path>& changed) {
    if (FSession.Destroyed()) return;
    // Not in the middle of a call into the game (a box of the position probe may be open).
    if (FCalls > 0 || QApplication::activeModalWidget() != nullptr) {
        FWatcher->Postpone(changed);
        return;
    }
    // First on a form of its own: a save that does not load leaves the running stage alone.
    const TrialLoad trial = TryLoadStage(FApp.Title, FOptions.stagePath);
    for (const fs::path& f : trial.files) FWatcher->Add(f);
    if (trial.error) {
        // On stderr too, for an author who watches the terminal.
        std::fprintf(stderr, "%s\n", trial.error->c_str());
        FWatchError = QString::fromStdString(*trial.error);
        Sync();
        return;
    }
    // Sheets in the sprite cache are cut again from their new files; a reload alone would
    // keep the old cells.
    try {
        Form().RecutSheets([&](const std::string& file) { return changed.count(StageDiskPath(file)) != 0; });
    } catch (const std::exception& e) {
        FWatchError = QString::fromStdString(ErrorLine(e, FOptions.stagePath) + " (" + e.what() + ".)");
        Sync();
        return;
    }
    FWatchError.clear();
    // What the trial could not foresee (names the running stage left in the registry) is
    // shown in the window too, not in a box.
    auto box = std::exchange(FSession.showErrorBox, [this](const ErrorBox& shown) {
        FWatchError = QString::fromStdString(ErrorLine(shown.error, FOptions.stagePath) + " (" + shown.text + ")");
    });
    Call([this] { FSession.Menu(); });
    FSession.showErrorBox = std::move(box);
    ShowFindings();
}

void GameWindow::ShowFindings() {
    FFindings.clear();
    for (const Finding& f : CheckStage()) {
        const std::string line = FormatFinding(f, FOptions.stagePath);
        std::fprintf(stderr, "%s\n", line.c_str());
        FFindings << QString::fromStdString(line);
    }
    FFindingsBar = FFindings.isEmpty() ? QString()
                                       : QStringLiteral("%1 %2 (click to list): %3")
                                             .arg(FFindings.size())
                                             .arg(FFindings.size() == 1 ? "finding" : "findings")
                                             .arg(FFindings.first());
    Sync();
}

void GameWindow::ListMessages() {
    // Everything the bar folds, whole: a failed reload, an error that keeps coming, the findings.
    QStringList parts;
    if (!FWatchError.isEmpty()) parts << QStringLiteral("The last save does not load:\n") + FWatchError;
    if (!FRepeatedError.isEmpty()) parts << QStringLiteral("An error that keeps coming:\n") + FRepeatedError;
    if (!FFindings.isEmpty())
        parts << QStringLiteral("%1 %2 in %3:\n").arg(FFindings.size()).arg(FFindings.size() == 1 ? "finding" : "findings")
                         .arg(QString::fromStdString(FOptions.stagePath)) +
                     FFindings.join('\n');
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quenwick: messages for the stage's author"),
                    parts.isEmpty() ? QStringLiteral("Nothing to say.") : parts.first().section('\n', 0, 0),
                    QMessageBox::Ok, this);
    box.setDetailedText(parts.join(QStringLiteral("\n\n")));
    FListBox = &box;
    box.exec();
    FListBox = nullptr;
}

void GameWindow::closeEvent(QCloseEvent* event) {
    FClock.stop();
    Finish();
    event->accept();
}

void GameWindow::EndSession() {
    FClock.stop();
    FSession.FinishRecording();
    if (FRecord) FRecord->Close();
}

void GameWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Back from maximized: the picture's size at the scale, on the screen.
    if (!Enlarged()) {
        Sync();
        KeepOnScreen();
    }
    update();
}

void InstallQtBoxes(TApplication& app, const std::string& stagePath) {
    app.OnMessageBox = [](const std::string& text, const std::string& caption, int) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
        return 1;
    };
    app.OnErrorBox = [stagePath](const ErrorBox& shown) {
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(shown.caption), QString::fromStdString(shown.text),
                        QMessageBox::Ok, QApplication::activeWindow());
        // Where it happened and why, in words the author reads, behind the box's own text.
        box.setDetailedText(QString::fromStdString(ErrorDetails(shown.error, stagePath)));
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
    // The desktop entry's name: a desktop matches the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quenwick"));
    QApplication::setWindowIcon(QuenwickIcon());
    TApplication app;
    app.Title = title;
    InstallQtBoxes(app, options.stagePath);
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
    // Ctrl+C in the terminal, kill or a closed terminal end the session as closing the window
    // does: the record gets its last line, the form is destroyed once, with the window.
    TerminationSignals termination([&window](int) {
        window->EndSession();
        QCoreApplication::exit(0);  // every event loop, a box's too
    });
    QuitAfterFirstPaintIfAsked(*window);
    window->ShowFirst();
    if (!termination.Caught()) qapp.exec();
    window.reset();
    termination.EndAsCaught();
    return 0;
}
