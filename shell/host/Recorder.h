// Recording a session's events in the input-file format (shared with --input), for a headless
// replay: the window's --record and the web page's recording use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "game/MainForm.h"
#include "shell/host/Input.h"

// Turns the events a host passes into the events of an input file, at the tick given. A replay
// derives the Shift member of a key event from Shift's own events, a host has it from the
// keyboard; where the two differ and the form would act on the member, a Shift event is added.
class InputRecorder {
public:
    // Each event goes to out as soon as it is made.
    explicit InputRecorder(std::function<void(const InputEvent& ev)> out);

    // A key event as the host is about to pass it: shift is the Shift member it passes. Call
    // before the form sees the event (the Shift latch decides what the replay needs).
    void Key(const TfmMain& form, std::int64_t tick, bool down, std::uint16_t key, bool shift);
    // Key ups that pass no Shift state of their own (the arrows let go on focus loss): the
    // replay may send any Shift member that runs no handler, as the host ran none.
    void SilentKeyUp(const TfmMain& form, std::int64_t tick, std::uint16_t key);
    void Click(std::int64_t tick, int x, int y, TMouseButton button);
    void Menu(std::int64_t tick);

    // The Shift member a replay derives from the Shift events so far; a history that steps back
    // sets it as it was.
    bool ReplayShift() const { return FReplayShift; }
    void SetReplayShift(bool on) { FReplayShift = on; }

private:
    void KeyEvent(std::int64_t tick, bool down, std::uint16_t key);

    std::function<void(const InputEvent& ev)> FOut;
    bool FReplayShift = false;
};

// The first line of a recorded session.
inline constexpr const char* kRecordingHeader = "# quenwick session: TICK EVENT, replayed by --headless --input";

// Where a recording goes when it is kept in a file: each line written and flushed as it is made,
// so that a session that ends abruptly still leaves a usable file.
class RecordFile {
public:
    explicit RecordFile(const std::string& file);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool Ok() const { return FOut != nullptr; }
    // Why the file could not be opened, or written.
    const std::string& Error() const { return FError; }
    void Write(const std::string& line);
    // Text as it stands, without a line end added.
    void WriteText(const std::string& text);
    // False when the file could not be opened or written whole.
    bool Close();

private:
    std::FILE* FOut = nullptr;
    std::string FError;
};
