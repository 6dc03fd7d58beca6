// What every host shares: one form and the calls a host makes into it, each inside the
// application's one guard, with the session's recording, the rule for an error that comes again,
// the frames the game shows and the letting go of held keys. A host (window, headless run, web
// page) is then only its toolkit's glue around a HostSession.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "game/MainForm.h"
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

    // From now on every event the host passes is written, in the input-file format, to write.
    void Record(std::function<void(const std::string& line)> write);
    // The closing "# ticks N" line; later events are not written.
    void FinishRecording();
    bool Recording() const { return FRecorder != nullptr; }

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
    void SeeFrame();

    std::function<void(const ErrorBox& box)> FAppBox;  // the application's box before the session
    std::unique_ptr<InputRecorder> FRecorder;
    RepeatedErrors FRepeats;
    bool FRepeatsInBar = false;
    std::int64_t FFramesSeen = 0;
    bool FDestroyed = false;
};
