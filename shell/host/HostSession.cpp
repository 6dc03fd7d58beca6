// The host session: the guarded calls, the recording, the history and stepping back, the rule for
// repeated errors, the frames seen and the release of held keys, written once for every host.
#include "shell/host/HostSession.h"

#include <algorithm>

#include "game/SavedState.h"
#include "shell/platform/Errors.h"
#include "shell/platform/Keys.h"

HostSession::HostSession(TApplication& application, std::string stage)
    : app(application), form(std::make_unique<TfmMain>(application)), stagePath(std::move(stage)),
      FRecorder([this](const InputEvent& ev) { Recorded(ev); }) {
    // The application's box handlers are swapped for the session's, and the old ones are kept to
    // forward to and to restore in the destructor.
    FAppBox = std::exchange(app.OnErrorBox, [this](const ErrorBox& box) { ErrorShown(box); });
    FAppMessageBox = std::exchange(app.OnMessageBox, [this](const std::string& text, const std::string& caption, int flags) {
        return MessageShown(text, caption, flags);
    });
}

HostSession::~HostSession() {
    // The history goes first, so its destructor unhooks the form's reads while the form still
    // exists.
    FHistory.reset();
    app.OnErrorBox = std::move(FAppBox);
    app.OnMessageBox = std::move(FAppMessageBox);
}

void HostSession::ErrorShown(const ErrorBox& box) {
    // FBoxes counts every box, including those of a replay, so that the counts restored from a
    // state are rebuilt. FErrorsEver counts only first showings.
    ++FBoxes.errors;
    if (FReplaying) return;  // a replay shows again nothing that was shown
    ++FErrorsEver;
    const auto* error = dynamic_cast<const EGameError*>(&box.error);
    // A repeated error is not counted as a box; the bar shows it with its count and the error's
    // line instead.
    if (FRepeatsInBar && !FRepeats.OpensBox(box.text, error != nullptr ? error->Line() : 0)) {
        --FBoxes.errors;
        if (showRepeatedError)
            showRepeatedError(box.text + "  (again, " + std::to_string(FRepeats.Repeats()) + " times)  " +
                              ErrorLine(box.error, stagePath));
        return;
    }
    // A box that opens clears the bar's repeat line.
    if (FRepeatsInBar && showRepeatedError) showRepeatedError("");
    if (showErrorBox) showErrorBox(box);
    else if (FAppBox) FAppBox(box);
}

int HostSession::MessageShown(const std::string& text, const std::string& caption, int flags) {
    ++FBoxes.messages;
    if (FReplaying) return 1;  // OK, as a headless box closes
    return FAppMessageBox ? FAppMessageBox(text, caption, flags) : 1;
}

void HostSession::SeeFrame() {
    // A frame is reported once for each change of FrameCount, and never after Destroy.
    if (FDestroyed || form->FrameCount == FFramesSeen) return;
    FFramesSeen = form->FrameCount;
    if (const TBitmap* shown = form->ShownPicture(); shown != nullptr && onFrame) onFrame(*shown);
}

void HostSession::Record(std::function<void(const std::string& line)> write) {
    FRecord = std::move(write);
    FRecordFinished = false;
    // The header is written at once; a new recording can start after a finished one.
    FRecord(kRecordingHeader);
}

void HostSession::FinishRecording() {
    if (!FRecord || FRecordFinished) return;
    FRecord("# ticks " + std::to_string(FRunPeriods));
    FRecordFinished = true;
}

void HostSession::WriteRecord(InputEvent ev) {
    if (!FRecord || FRecordFinished) return;
    // Events are stamped with FRunPeriods, which counts every call of RunPeriod, and not with
    // FPeriod, which steps back. For example, after 10 periods and a step back of 3, FPeriod is 7
    // but the event is written at tick 10.
    ev.tick = FRunPeriods;
    FRecord(InputLine(ev));
}

void HostSession::Recorded(const InputEvent& ev) {
    if (FHistory) FHistory->AddEvent(ev);
    WriteRecord(ev);
}

void HostSession::KeepHistory() {
    // Calling it twice keeps one history. Before the show, BeginHistory from Show starts it.
    if (FHistory) return;
    FHistory = std::make_unique<History>(*form);
    if (form->FPlayer != nullptr) BeginHistory();  // already shown: it starts now
}

void HostSession::BeginHistory() {
    if (!FHistory || FDestroyed) return;
    History::Snapshot first;
    first.period = FPeriod;
    first.replayShift = FRecorder.ReplayShift();
    first.boxes = FBoxes;
    // The first state is saved with no earlier state to build on.
    first.state = form->SaveState(nullptr, false);
    FHistory->Begin(std::move(first));
}

bool HostSession::Show() {
    const bool ok = Guard([&] { form->FormShow(); });
    // The history begins even when FormShow failed.
    BeginHistory();
    return ok;
}

bool HostSession::Period() { return RunPeriod(form->Timer.Running()); }

bool HostSession::Tick() { return RunPeriod(true); }

bool HostSession::RunPeriod(bool tick) {
    ++FRunPeriods;
    // After a step back, periods up to the newest one seen are replayed from the history, and not
    // run fresh.
    if (FHistory && FPeriod < FHistory->End()) return ReplayPeriod();
    // odd marks a period whose tick went against the Timer: Tick() on a disabled Timer gives true.
    const bool odd = tick != form->Timer.Enabled();
    const std::int64_t frames = form->FrameCount;
    ++FPeriod;
    const bool ok = !tick || Guard([&] { form->TimerTimer(); });
    if (FHistory && !FDestroyed) {
        FHistory->AddPeriod(FPeriod, odd);
        if (FHistory->SnapshotDue(FPeriod)) {
            History::Snapshot s;
            s.period = FPeriod;
            s.events = FHistory->Events().size();
            s.reads = FHistory->ReadCursor();
            s.replayShift = FRecorder.ReplayShift();
            s.boxes = FBoxes;
            // A tick that drew its frame ended with it: the state is the frame's.
            s.state = form->SaveState(&*FHistory->SnapshotAt(FPeriod).state, form->FrameCount != frames);
            FHistory->AddSnapshot(std::move(s));
        }
    }
    return ok;
}

bool HostSession::ReplayPeriod() {
    ++FPeriod;
    bool ok = true;
    // A tick runs when Enabled and odd differ: an enabled Timer without odd, or a disabled one
    // with odd.
    if (form->Timer.Enabled() != FHistory->Odd(FPeriod)) ok = Guard([&] { form->TimerTimer(); });
    // The events as they came then: shown as they were, and written to the record as new ones.
    for (const InputEvent& ev : FHistory->EventsAt(FPeriod)) {
        // Played events bypass the recorder, so the history is not extended again, but the record
        // still gets them stamped with the current run period.
        WriteRecord(ev);
        ok = Play(ev) && ok;
        SeeFrame();
    }
    return ok;
}

bool HostSession::Play(const InputEvent& ev) {
    using K = InputEvent::Kind;
    // The Shift member follows Shift's own events, as a headless run derives it.
    const bool down = ev.kind == K::KeyDown;
    // Play neither drops the future nor goes through the recorder; it only applies the event to
    // the form under the application's guard.
    if ((ev.kind == K::KeyDown || ev.kind == K::KeyUp) && ev.key == VK_SHIFT) FRecorder.SetReplayShift(down);
    const TShiftState shift{FRecorder.ReplayShift(), false, false};
    return app.Guard(&form->Timer, [&] {
        std::uint16_t key = ev.key;
        switch (ev.kind) {
            case K::KeyDown: form->FormKeyDown(key, shift); break;
            case K::KeyUp: form->FormKeyUp(key, shift); break;
            case K::Click: form->imgMainMouseDown(ev.button, shift, ev.x, ev.y); break;
            case K::Menu:  // a load begins a new timeline: never one of its events
            case K::Back: break;
        }
    });
}

// The number of periods the history reaches ahead of the one in view; 0 without a history.
std::int64_t HostSession::StepsBack() const { return FHistory ? FHistory->End() - FPeriod : 0; }

std::vector<InputEvent> HostSession::EventsInView() const {
    if (!FHistory) return {};
    const auto events = FHistory->EventsAt(FPeriod);
    return {events.begin(), events.end()};
}

std::optional<std::string> HostSession::SessionInput() const {
    if (!FHistory) return std::nullopt;
    return FHistory->SessionInput(FPeriod);
}

void HostSession::DropFuture() {
    if (FHistory) FHistory->DropAfter(FPeriod);
}

bool HostSession::StepBack(std::int64_t k) {
    if (!FHistory || FDestroyed || k < 1) return false;
    InputEvent back;
    back.kind = InputEvent::Kind::Back;
    // The Back event is recorded first. The target never goes below 0 or the oldest state kept:
    // from period 100 with Start 64, k = 50 goes to 64.
    back.steps = k;
    WriteRecord(back);
    GoTo(std::max(FHistory->Start(), FPeriod - std::min(k, FPeriod)));
    FRepeats.Reset();
    if (FRepeatsInBar && showRepeatedError) showRepeatedError("");
    // onRewind gets the box counts as the replay rebuilt them.
    if (onRewind) onRewind(FBoxes);
    SeeFrame();
    return true;
}

void HostSession::GoTo(std::int64_t period) {
    const History::Snapshot& from = FHistory->SnapshotAt(period);
    // The first replay draws only its last period's frame.
    Replay(from, period, false);
    // A frame that the replay did not draw (its last tick drew none, so an earlier one is in
    // view): the replay again, drawing every frame.
    if (form->FrameStale()) Replay(from, period, true);
}

void HostSession::Replay(const History::Snapshot& from, std::int64_t period, bool drawEveryFrame) {
    // FReplaying keeps the replay's boxes from being shown or counted as new errors. The read
    // cursor is set so that the replay reads the bytes the run read.
    FReplaying = true;
    FBoxes = from.boxes;
    FRecorder.SetReplayShift(from.replayShift);
    FHistory->SetReadCursor(from.reads);
    app.Guard(&form->Timer, [&] { form->RestoreState(*from.state); });
    FPeriod = from.period;
    const std::vector<InputEvent>& events = FHistory->Events();
    std::size_t next = from.events;
    const auto deliver = [&] {
        while (next < events.size() && events[next].tick == FPeriod) Play(events[next++]);
    };
    deliver();
    while (FPeriod < period) {
        ++FPeriod;
        // Only the frame the replay ends on is drawn.
        form->DrawFrames = drawEveryFrame || FPeriod == period;
        // The same rule as ReplayPeriod: the tick runs when the Timer's state and the period's odd
        // mark differ.
        if (form->Timer.Enabled() != FHistory->Odd(FPeriod)) app.Guard(&form->Timer, [&] { form->TimerTimer(); });
        deliver();
    }
    // Drawing is switched back on for live periods after the replay.
    form->DrawFrames = true;
    FReplaying = false;
}

bool HostSession::Deliver(const InputEvent& ev) {
    using K = InputEvent::Kind;
    // For a Shift event, shift is whether it is a key down; for any other event it is the current
    // replay shift.
    const bool shift = ev.key == VK_SHIFT && (ev.kind == K::KeyDown || ev.kind == K::KeyUp) ? ev.kind == K::KeyDown
                                                                                           : FRecorder.ReplayShift();
    switch (ev.kind) {
        case K::KeyDown: return KeyDown(ev.key, TShiftState{shift, false, false});
        case K::KeyUp: return KeyUp(ev.key, TShiftState{shift, false, false});
        case K::Click: return Click(ev.x, ev.y, ev.button, TShiftState{shift, false, false});
        case K::Menu: return Menu();
        case K::Back:
            StepBack(ev.steps);
            // The periods after the step back are dropped, so the events that follow build a new
            // future.
            DropFuture();
            return true;
    }
    return true;
}

bool HostSession::KeyDown(std::uint16_t key, TShiftState shift) {
    // Live input at a stepped-back period discards the rest of the timeline before it is recorded.
    DropFuture();
    FRecorder.Key(*form, FPeriod, true, key, shift.Shift);
    return Guard([&] { form->FormKeyDown(key, shift); });
}

bool HostSession::KeyUp(std::uint16_t key, TShiftState shift) {
    DropFuture();
    FRecorder.Key(*form, FPeriod, false, key, shift.Shift);
    return Guard([&] { form->FormKeyUp(key, shift); });
}

bool HostSession::Click(int x, int y, TMouseButton button, TShiftState shift) {
    DropFuture();
    FRecorder.Click(FPeriod, x, y, button);
    return Guard([&] { form->imgMainMouseDown(button, shift, x, y); });
}

bool HostSession::Menu() {
    DropFuture();
    FRecorder.Menu(FPeriod);
    FRepeats.Reset();
    if (FRepeatsInBar && showRepeatedError) showRepeatedError("");
    const bool ok = Guard([&] { form->mnpStartClick(); });
    // A load starts a new timeline: BeginHistory moves the old one into the session's events.
    BeginHistory();
    return ok;
}

void HostSession::ReleaseHeldKeys() {
    const std::vector<std::uint16_t> held = form->HeldArrows();
    if (held.empty()) return;
    DropFuture();
    // The releases are recorded with SilentKeyUp before the form lets the keys go.
    for (std::uint16_t key : held) FRecorder.SilentKeyUp(*form, FPeriod, key);
    form->ReleaseHeldArrows();
}

bool HostSession::Destroy() {
    // Calling it again does nothing. The record is finished and the history dropped before
    // FormDestroy, and FDestroyed is set first, so SeeFrame and RunPeriod skip their history steps
    // during it.
    if (FDestroyed) return true;
    FinishRecording();
    FHistory.reset();
    FDestroyed = true;
    return app.Guard(&form->Timer, [&] { form->FormDestroy(); });
}
