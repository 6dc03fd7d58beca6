// What every host shares: one form and the calls a host makes into it, each inside the
// application's one guard, with the session's recording, the rule for an error that comes again,
// the frames the game shows and the letting go of held keys. A host (window, headless run, web
// page) is then only its toolkit's glue around a HostSession.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/MainForm.h"
#include "shell/host/History.h"
#include "shell/host/Input.h"
#include "shell/host/Recorder.h"
#include "shell/host/Report.h"

class HostSession {
public:
    // app: the host's application, whose error boxes now pass through the session (its own
    // OnErrorBox is what shows them, unless showErrorBox is set). stagePath: the stage file as
    // named from where the program started, for the lines that say where an error happened.
    explicit HostSession(TApplication& app, std::string stagePath = "Stage4.dat");
    virtual ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    TApplication& app;
    std::unique_ptr<TfmMain> form;
    std::string stagePath;

    // The error box the host shows; unset, the application's own OnErrorBox (as it was when the
    // session was made) shows it.
    std::function<void(const ErrorBox& box)> showErrorBox;
    // The application's own error box, as it was when the session was made.
    void ApplicationBox(const ErrorBox& box) const {
        if (FAppBox) FAppBox(box);
    }
    // With RepeatsInBar: the bar's text for an error that came again without a box
    // ("TEXT  (again, N times)  PATH:LINE: error: CAUSE"), or "" when the bar goes away.
    std::function<void(const std::string& bar)> showRepeatedError;
    // Told of every frame the game shows, once, right after the call that composed it.
    std::function<void(const TBitmap& frame)> onFrame;

    // The first failure opens its box; while the same error comes again, no box opens and the
    // bar counts it, so a handler that fails on every tick never traps the player in boxes. A
    // reload opens the box again. Off (the default), every error opens its box.
    void RepeatsInBar(bool on) { FRepeatsInBar = on; }

    // From now on every event the host passes is written, in the input-file format, to write,
    // at the period of the run (which counts on when the game steps back: a step back is a line
    // of its own).
    void Record(std::function<void(const std::string& line)> write);
    // The closing "# ticks N" line; later events are not written.
    void FinishRecording();
    bool Recording() const { return static_cast<bool>(FRecord); }

    // From now on (from the show, or from the next load) the session keeps its history, so that
    // the game can step back to any tick since the last load, and the session's events become
    // an input file. Hosts that let the player step back keep it; a headless run whose input
    // steps back does.
    void KeepHistory();
    History* history() { return FHistory.get(); }
    // Steps back k periods, never before the last load; the periods after stay as the future,
    // which the next periods replay until a new event starts another. False without a history.
    bool StepBack(std::int64_t k);
    // The future after the tick in view is dropped (a new event does it by itself).
    void DropFuture();
    // The tick in view: periods of the timeline since the show. Without steps back, the periods
    // that elapsed.
    std::int64_t TickInView() const { return FPeriod; }
    // How many periods the tick in view lies before the newest one.
    std::int64_t StepsBack() const;
    // The events of the tick in view, as an input file has them.
    std::vector<InputEvent> EventsInView() const;
    // The session's events that led to the tick in view, as an input file: the events before
    // the last load as they were, then the timeline as it now stands. None without a history, or
    // when the session had too many events to keep.
    std::optional<std::string> SessionInput() const;

    // Told, when the game steps back, how many boxes the session had shown up to the tick it
    // steps back to: a host whose log is the game's output forgets the later ones.
    std::function<void(const BoxCounts& boxes)> onRewind;
    // Every error box shown in the session, including those of ticks stepped back from.
    std::int64_t ErrorBoxesEver() const { return FErrorsEver; }

    // The host's calls; each returns false when an error escaped it and was shown.
    bool Show();
    // One clock period: a tick only while the game's clock runs.
    bool Period();
    // One tick, whatever the clock (a paused window's step).
    bool Tick();
    bool KeyDown(std::uint16_t key, TShiftState shift);
    bool KeyUp(std::uint16_t key, TShiftState shift);
    bool Click(int x, int y, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {});
    // The popup menu's item: the stage starts again from its file; an error opens its box again.
    bool Menu();
    // An event of an input file, as a headless run delivers it: the Shift member of a key or a
    // click follows Shift's own events; back steps back and drops the future.
    bool Deliver(const InputEvent& ev);
    // The host lost the keyboard, or a box or the menu takes it: the held arrows are let go, since
    // their releases will never be seen. The Shift latch stays as it is. A recording gets key ups.
    void ReleaseHeldKeys();
    // FormDestroy, once; the recording is finished first.
    bool Destroy();
    bool Destroyed() const { return FDestroyed; }

    // Any other call into the game, inside the guard; the frames it shows are seen.
    template <class F>
    bool Guard(F&& f) {
        const bool ok = app.Guard(&form->Timer, std::forward<F>(f));
        SeeFrame();
        return ok;
    }

private:
    void ErrorShown(const ErrorBox& box);
    int MessageShown(const std::string& text, const std::string& caption, int flags);
    void SeeFrame();
    // An event of the host, in the input file's form: onto the timeline and into the record.
    void Recorded(const InputEvent& ev);
    void WriteRecord(InputEvent ev);
    // A period of the clock; tick: whether the host runs a tick in it.
    bool RunPeriod(bool tick);
    // A period along the kept future: the tick as it ran, and the events the timeline has.
    bool ReplayPeriod();
    // An event of the timeline passed to the form, inside the application's guard.
    bool Play(const InputEvent& ev);
    void BeginHistory();
    // The game goes back to the state at period of the timeline.
    void GoTo(std::int64_t period);
    void Replay(const History::Snapshot& from, std::int64_t period, bool drawEveryFrame);

    std::function<void(const ErrorBox& box)> FAppBox;  // the application's box before the session
    std::function<int(const std::string&, const std::string&, int)> FAppMessageBox;
    InputRecorder FRecorder;
    std::function<void(const std::string& line)> FRecord;
    bool FRecordFinished = false;
    std::unique_ptr<History> FHistory;
    std::int64_t FPeriod = 0;      // the timeline's period in view
    std::int64_t FRunPeriods = 0;  // periods of the run, which never go back
    BoxCounts FBoxes;              // boxes shown up to the tick in view
    std::int64_t FErrorsEver = 0;
    bool FReplaying = false;       // boxes are counted, not shown
    RepeatedErrors FRepeats;
    bool FRepeatsInBar = false;
    std::int64_t FFramesSeen = 0;
    bool FDestroyed = false;
};
