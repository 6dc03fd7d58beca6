// The windowless game: boxes logged, calls guarded.
#include "shell/host/Session.h"

TBitmap PictureInView(const TfmMain& form) {
    if (const TBitmap* shown = form.ShownPicture()) return *shown;
    return TBitmap(form.ClientWidth(), form.ClientHeight());
}

RecordingApp::RecordingApp(const std::string& title) {
    app.Title = title;
    app.OnErrorBox = [this](const ErrorBox& box) {
        log.errors.push_back(box.text);
        if (onErrorBox) onErrorBox(box);
    };
    app.OnMessageBox = [this](const std::string& text, const std::string& caption, int) {
        log.messages.emplace_back(caption, text);
        if (onMessageBox) onMessageBox(text, caption);
        return 1;
    };
}

GameSession::GameSession(const std::string& title) : RecordingApp(title), form(std::make_unique<TfmMain>(app)) {}

GameSession::~GameSession() = default;

bool GameSession::Show() {
    return Guard([&] { form->FormShow(); });
}

bool GameSession::Tick() {
    return Guard([&] { form->TimerTimer(); });
}

bool GameSession::Period() { return !form->Timer.Running() || Tick(); }

bool GameSession::KeyDown(std::uint16_t key, bool shift) {
    return Guard([&] { form->FormKeyDown(key, TShiftState{shift, false, false}); });
}

bool GameSession::KeyUp(std::uint16_t key, bool shift) {
    return Guard([&] { form->FormKeyUp(key, TShiftState{shift, false, false}); });
}

bool GameSession::Click(int x, int y, TMouseButton button, TShiftState shift) {
    return Guard([&] { form->imgMainMouseDown(button, shift, x, y); });
}

bool GameSession::Menu() {
    return Guard([&] { form->mnpStartClick(); });
}

bool GameSession::Destroy() {
    return Guard([&] { form->FormDestroy(); });
}
