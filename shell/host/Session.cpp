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
    : RecordingApp(title), HostSession(RecordingApp::app, stagePath) {
    // The log is the state's too: stepping back forgets the boxes of the ticks after.
    onRewind = [this](const BoxCounts& boxes) {
        if (log.errors.size() > boxes.errors) log.errors.resize(boxes.errors);
        if (log.messages.size() > boxes.messages) log.messages.resize(boxes.messages);
    };
}
