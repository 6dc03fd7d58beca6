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

GameSession::GameSession(const std::string& title, const std::string& stagePath)
    : RecordingApp(title), HostSession(RecordingApp::app, stagePath) {}
