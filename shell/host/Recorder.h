// Recording a session's events in the input-file format (shared with --input), for a headless
// replay: the window's --record and the web page's recording use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "game/MainForm.h"

// Writes each event as it happens, at the tick count it happened after.
class InputRecorder {
public:
    // Each line goes to write as soon as it is made (without its line end).
    explicit InputRecorder(std::function<void(const std::string& line)> write);

    // A key event as the host is about to pass it: shift is the Shift member it passes. Call
    // before the form sees the event (the Shift latch decides what the replay needs).
    void Key(const TfmMain& form, bool down, std::uint16_t key, bool shift);
    // Key ups that pass no Shift state of their own (the arrows let go on focus loss): the
    // replay may send any Shift member that runs no handler, as the host ran none.
    void SilentKeyUp(const TfmMain& form, std::uint16_t key);
    void Click(const TfmMain& form, int x, int y, TMouseButton button);
    void Menu(const TfmMain& form);
    // The closing line with the tick count; later calls do nothing.
    void Finish(const TfmMain& form);

private:
    void Line(std::int64_t tick, const std::string& event);
    void KeyLine(std::int64_t tick, bool down, std::uint16_t key);

    std::function<void(const std::string& line)> FWrite;
    bool FFinished = false;
    // The Shift member a replay derives from the Shift events written so far.
    bool FReplayShift = false;
};

// Where a recording goes when it is kept in a file: each line written and flushed as it is made,
// so that a session that ends abruptly still leaves a usable file.
class RecordFile {
public:
    explicit RecordFile(const std::string& file);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool Ok() const { return FOut != nullptr; }
    const std::string& Error() const { return FError; }
    void Write(const std::string& line);
    void Close();

private:
    std::FILE* FOut = nullptr;
    std::string FError;
};
