// The host session: the guarded calls, the recording, the rule for repeated errors, the frames
// seen and the release of held keys, written once for every host.
#include "shell/host/HostSession.h"

#include "shell/platform/Errors.h"

HostSession::HostSession(TApplication& application, std::string stage)
    : app(application), form(std::make_unique<TfmMain>(application)), stagePath(std::move(stage)) {
    FAppBox = std::exchange(app.OnErrorBox, [this](const ErrorBox& box) { ErrorShown(box); });
}

HostSession::~HostSession() { app.OnErrorBox = std::move(FAppBox); }

void HostSession::ErrorShown(const ErrorBox& box) {
    const auto* error = dynamic_cast<const EGameError*>(&box.error);
    if (FRepeatsInBar && !FRepeats.OpensBox(box.text, error != nullptr ? error->Line() : 0)) {
        if (showRepeatedError)
            showRepeatedError(box.text + "  (again, " + std::to_string(FRepeats.Repeats()) + " times)  " +
                              ErrorLine(box.error, stagePath));
        return;
    }
    if (FRepeatsInBar && showRepeatedError) showRepeatedError("");
    if (showErrorBox) showErrorBox(box);
    else if (FAppBox) FAppBox(box);
}

void HostSession::SeeFrame() {
    if (FDestroyed || form->FrameCount == FFramesSeen) return;
    FFramesSeen = form->FrameCount;
    if (const TBitmap* shown = form->ShownPicture(); shown != nullptr && onFrame) onFrame(*shown);
}

void HostSession::Record(std::function<void(const std::string& line)> write) {
    FRecorder = std::make_unique<InputRecorder>(std::move(write));
}

void HostSession::FinishRecording() {
    if (FRecorder) FRecorder->Finish(*form);
}

bool HostSession::Show() {
    return Guard([&] { form->FormShow(); });
}

bool HostSession::Period() { return !form->Timer.Running() || Tick(); }

bool HostSession::Tick() {
    return Guard([&] { form->TimerTimer(); });
}

bool HostSession::KeyDown(std::uint16_t key, TShiftState shift) {
    if (FRecorder) FRecorder->Key(*form, true, key, shift.Shift);
    return Guard([&] { form->FormKeyDown(key, shift); });
}

bool HostSession::KeyUp(std::uint16_t key, TShiftState shift) {
    if (FRecorder) FRecorder->Key(*form, false, key, shift.Shift);
    return Guard([&] { form->FormKeyUp(key, shift); });
}

bool HostSession::Click(int x, int y, TMouseButton button, TShiftState shift) {
    if (FRecorder) FRecorder->Click(*form, x, y, button);
    return Guard([&] { form->imgMainMouseDown(button, shift, x, y); });
}

bool HostSession::Menu() {
    if (FRecorder) FRecorder->Menu(*form);
    FRepeats.Reset();
    if (FRepeatsInBar && showRepeatedError) showRepeatedError("");
    return Guard([&] { form->mnpStartClick(); });
}

void HostSession::ReleaseHeldKeys() {
    if (FRecorder)
        for (std::uint16_t key : form->HeldArrows()) FRecorder->SilentKeyUp(*form, key);
    form->ReleaseHeldArrows();
}

bool HostSession::Destroy() {
    if (FDestroyed) return true;
    FinishRecording();
    FDestroyed = true;
    return app.Guard(&form->Timer, [&] { form->FormDestroy(); });
}
