// A game without a window: one form and an application whose boxes are kept in a log instead of
// shown, with the calls a host makes, each inside the application's one guard. The headless host
// runs stages with it; the tests, the benchmarks and the fuzz targets drive games the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/MainForm.h"
#include "shell/host/HostSession.h"

// What the boxes of a run said.
struct RunLog {
    std::vector<std::string> errors;                             // error box texts, "." included
    std::vector<std::pair<std::string, std::string>> messages;  // caption, text
};

// The picture the window shows: the last frame, or white at the client size before one.
TBitmap PictureInView(const TfmMain& form);

// An application whose boxes are kept in a log instead of shown.
struct RecordingApp {
    explicit RecordingApp(const std::string& title = "quenwick");
    RecordingApp(const RecordingApp&) = delete;
    RecordingApp& operator=(const RecordingApp&) = delete;

    TApplication app;
    RunLog log;
    // Told of each box as it is logged (the headless host prints them); unset, boxes are only logged.
    std::function<void(const ErrorBox& box)> onErrorBox;
    std::function<void(const std::string& text, const std::string& caption)> onMessageBox;
};

// A recording application with one form: the windowless game that the headless run, the tests,
// the benchmarks and the fuzz targets drive.
class GameSession : public RecordingApp, public HostSession {
public:
    explicit GameSession(const std::string& title = "quenwick", const std::string& stagePath = "Stage4.dat");

    using RecordingApp::app;
    using HostSession::KeyDown;
    using HostSession::KeyUp;
    // Keys with only the Shift member given.
    bool KeyDown(std::uint16_t key, bool shift = false) { return KeyDown(key, TShiftState{shift, false, false}); }
    bool KeyUp(std::uint16_t key, bool shift = false) { return KeyUp(key, TShiftState{shift, false, false}); }
};
