// Recording a window session as an input file (shared with --input) for a headless replay.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/MainForm.h"

// Writes each event as it happens, at the tick count it happened after, and flushes it, so a
// session that ends abruptly still leaves a usable file.
class InputRecorder {
public:
    // Opens file for writing; Ok() tells whether that worked, Error() why not.
    explicit InputRecorder(const std::string& file);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool Ok() const { return FOut != nullptr; }
    const std::string& Error() const { return FError; }

    // A key event as the window is about to pass it: shift is the Shift member it passes. Call
    // before the form sees the event (the Shift latch decides what the replay needs).
    void Key(const TfmMain& form, bool down, std::uint16_t key, bool shift);
    // Key ups that pass no Shift state of their own (the arrows let go on focus loss): the
    // replay may send any Shift member that runs no handler, as the window ran none.
    void SilentKeyUp(const TfmMain& form, std::uint16_t key);
    void Click(const TfmMain& form, int x, int y, TMouseButton button);
    void Menu(const TfmMain& form);
    // The closing comment with the tick count; later calls do nothing.
    void Finish(const TfmMain& form);

private:
    void Line(std::int64_t tick, const std::string& event);
    void KeyLine(std::int64_t tick, bool down, std::uint16_t key);

    std::FILE* FOut = nullptr;
    std::string FError;
    // The Shift member a replay derives from the Shift events written so far.
    bool FReplayShift = false;
};
