// The Qt window host: one window that plays the stage of the current folder, with the stage
// author's tools around it (watch, debug view, pause and step, scale, frame and clip saving,
// session recording).
#pragma once

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "game/MainForm.h"
#include "shell/host/HostSession.h"

class QMessageBox;
class QPainter;
class StageWatcher;
class RecordFile;
class ClipRecorder;

struct WindowOptions {
    int scale = 1;                          // kScaleMin .. kScaleMax
    bool watch = false;                     // reload when the stage's files change
    std::optional<std::string> recordFile;  // write the session's events here
    std::filesystem::path startFolder;      // where the program started (empty: the current folder);
                                            // F12 saves there when it can (see SaveFolder)
    std::string stagePath = "Stage4.dat";   // the stage file as named from the start folder
};

// The game's window. It owns the form, mirrors its client size (times the scale) and picture,
// runs its clock, and passes keys, mouse and menu to it, each call inside the application's
// guard. Every key reaches the game first; then F3, F5, F6, F7, F9, Ctrl+F9, F11, F12, Ctrl+F12,
// Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+Q and Ctrl+W do the window's own jobs. While the window is
// paused, F6 and F7 are the window's alone: the game sees no time keys then.
class GameWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScaleMin = 1;
    static constexpr int kScaleMax = 8;

    explicit GameWindow(TApplication& app, const WindowOptions& options = {}, QWidget* parent = nullptr);
    ~GameWindow() override;

    TfmMain& Form() { return *FSession.form; }
    const TfmMain& Form() const { return *FSession.form; }
    HostSession& Session() { return FSession; }
    QTimer& Clock() { return FClock; }

    // The first show: the stage loads, then the window is sized, centred and shown.
    void ShowFirst();
    // One clock period (what the clock's timeout runs): a tick unless paused or the Timer is off.
    void Tick();
    // Ends the session without a close, for a signal: the clock stops and the record gets its
    // last line; the form is destroyed with the window (a box of the game may still be open).
    void EndSession();

    int Scale() const { return FScale; }
    void SetScale(int scale);
    // The screen area the window keeps to: the available area of its screen, unless one is given
    // (tests give one).
    QRect ScreenArea() const;
    void SetScreenArea(std::optional<QRect> area) { FScreenArea = area; }
    // The largest scale at which the window fits the screen area, frame included (at most kScaleMax).
    int LargestScale() const;
    // The debug view (F3): on, and on with the map's areas tinted.
    bool DebugView() const { return FDebug != DebugMode::Off; }
    bool DebugTint() const { return FDebug == DebugMode::Tinted; }
    bool FullScreen() const { return FFullScreen; }
    // Paused by F5: the window runs no ticks but those F6 asks for; F7 steps back a tick. The
    // game's Timer is untouched.
    bool Paused() const { return FPaused; }
    // The picture is shown at the largest scale that fits, centred on black: fullscreen or maximized.
    bool Enlarged() const;
    // The error of the last watched reload that failed, until a good one; empty otherwise.
    const QString& WatchError() const { return FWatchError; }
    // The error that keeps coming again without a box, with its count; empty when none does.
    const QString& RepeatedError() const { return FRepeatedError; }
    // The checker's findings after the last watched reload, as it prints them.
    const QStringList& Findings() const { return FFindings; }
    // The short note shown over the picture (a saved frame), empty when none is shown.
    const QString& Notice() const { return FNotice; }
    // The part of the window that the bars of messages cover now (empty when there is none).
    QRect BarsArea() const;
    // The box that lists the author's messages whole, while it is open (a click on the bar).
    QMessageBox* MessageList() const { return FListBox; }
    // Why the record file could not be opened; empty when it was, or when none was asked for.
    std::string RecordError() const;

    // The map pixel under a point of the window; none outside the picture.
    std::optional<QPoint> MapPoint(QPointF windowPos) const;
    // Saves the current frame at map size (atViewScale: at the scale in view, without the
    // window's notes and margins) as quenwick-YYYYMMDD-HHMMSS.png in the start folder, or where
    // SaveFolder says when that cannot be written, and shows where; returns the file written, or
    // nothing.
    std::optional<std::filesystem::path> SaveFrame(bool atViewScale = false);
    // Starts writing the last frames (8 seconds) as quenwick-YYYYMMDD-HHMMSS.gif beside the
    // pictures; a notice says when it is done. Returns the file being written, or nothing.
    std::optional<std::filesystem::path> SaveClip();
    ClipRecorder& Clip() { return *FClip; }
    // Saves the session's events that led to the tick in view (Ctrl+F9) as an input file,
    // quenwick-YYYYMMDD-HHMMSS.txt beside the pictures, and shows where; returns the file written.
    std::optional<std::filesystem::path> SaveSession();

    // Windows virtual-key code of a Qt key (0 for keys that have none); keypad: the key is on
    // the numeric keypad.
    static std::uint16_t VirtualKey(int qtKey, bool keypad = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class DebugMode { Off, On, Tinted };

    // Where the picture goes: its top-left corner and its pixel size in the window.
    struct Place {
        QPoint offset;
        int scale = 1;
    };

    // A call into the game through the session: the window follows what it changed.
    template <class F>
    void Call(F&& f);
    void Sync();
    void SyncClock();
    void OpenMenu(const QPoint& globalPos);
    Place Placement() const;
    // The window's own job for a key, after the game has seen it.
    void ToolKey(const QKeyEvent& event);
    void ToggleFullScreen();
    void TogglePause();
    void StepBack();
    // One tick now, whatever the pause (F6, and the clock's own ticks).
    void RunTick();
    // The window moved back inside the screen area, where a change of size or state left it out.
    void KeepOnScreen();
    void ClipSaved(const std::filesystem::path& file, int frames, const std::string& error);
    void ShowNotice(const QString& text);
    void Finish();
    void WatchedFilesChanged(const std::set<std::filesystem::path>& changed);

    TApplication& FApp;
    HostSession FSession;
    QTimer FClock;
    int FCalls = 0;  // calls into the game under way (a modal box may be open in one)

    WindowOptions FOptions;
    int FScale = 1;
    DebugMode FDebug = DebugMode::Off;
    bool FFullScreen = false;
    bool FPaused = false;
    std::optional<QRect> FScreenArea;
    std::unique_ptr<ClipRecorder> FClip;
    QRect FNormalGeometry;  // where the window was before fullscreen
    std::optional<QPoint> FMouse;  // map pixel under the pointer, for the debug view
    QString FNotice;
    QTimer FNoticeTimer;
    QString FWatchError;
    // The checker's findings after a watched reload: a bar with their count and the first, which
    // a click turns into the whole list.
    QStringList FFindings;
    QString FFindingsBar;
    QRect FBarRect;                  // where the author's messages are, for a click
    QMessageBox* FListBox = nullptr;  // the list of the messages, while it is open
    void ShowFindings();
    // The failed reload, the error that keeps coming and the findings, in that order: what the
    // bar shows in one line, and a click lists whole.
    QStringList AuthorMessages() const;
    int MessageLines() const;
    // The strip below the picture that holds the messages when the picture is too small for them.
    int StripHeight() const;
    void PaintBars(QPainter& painter);
    void ListMessages();
    // Errors while ticks go on: the same one again opens no box, it is counted in a bar.
    QString FRepeatedError;
    std::unique_ptr<RecordFile> FRecord;
    std::unique_ptr<StageWatcher> FWatcher;
};

// Runs the window until it is closed; returns the program's exit status.
int RunWindow(int argc, char** argv, const std::string& title, const WindowOptions& options = {});

// Sets up a TApplication's boxes as Qt message boxes; an error box's details say where and why
// (stagePath: the stage file as named from where the program started).
void InstallQtBoxes(TApplication& app, const std::string& stagePath = "Stage4.dat");
