// The input recorder: events in the --input format, with the Shift events a replay needs.
#include "shell/host/Recorder.h"

#include <cerrno>
#include <cstring>

#include "chara/Chara.h"

#include "shell/host/Input.h"
#include "shell/platform/Keys.h"

InputRecorder::InputRecorder(std::function<void(const InputEvent& ev)> out) : FOut(std::move(out)) {}

void InputRecorder::KeyEvent(std::int64_t tick, bool down, std::uint16_t key) {
    InputEvent ev;
    ev.tick = tick;
    ev.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    ev.key = key;
    if (key == VK_SHIFT) FReplayShift = down;
    FOut(ev);
}

void InputRecorder::Key(const TfmMain& form, std::int64_t tick, bool down, std::uint16_t key, bool shift) {
    // The replay derives the Shift member from Shift's own events, the window from the keyboard
    // (Shift may go down or up while another window has the focus). Where the two differ and
    // the form would act on the member, one Shift event is added on the side of the event that
    // leaves the game exactly where the window's event leaves it.
    const bool matters = form.ShiftHandlerWouldRun(down);
    if (key == VK_SHIFT || shift == FReplayShift || !matters) {
        KeyEvent(tick, down, key);
        return;
    }
    if (down == shift) {
        // Down with Shift: the Shift key down runs the handler after the key, as the key did.
        // Up without Shift: likewise the Shift key up.
        KeyEvent(tick, down, key);
        KeyEvent(tick, down, VK_SHIFT);
    } else {
        // The latch is in the state where the added Shift event runs no handler.
        KeyEvent(tick, !down, VK_SHIFT);
        KeyEvent(tick, down, key);
    }
}

void InputRecorder::SilentKeyUp(const TfmMain& form, std::int64_t tick, std::uint16_t key) {
    const bool wouldRun = form.ShiftHandlerWouldRun(false) && !FReplayShift;
    Key(form, tick, false, key, wouldRun ? true : FReplayShift);
}

void InputRecorder::Click(std::int64_t tick, int x, int y, TMouseButton button) {
    InputEvent ev;
    ev.tick = tick;
    ev.kind = InputEvent::Kind::Click;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    FOut(ev);
}

void InputRecorder::Menu(std::int64_t tick) {
    InputEvent ev;
    ev.tick = tick;
    ev.kind = InputEvent::Kind::Menu;
    FOut(ev);
}

RecordFile::RecordFile(const std::string& file) : FOut(std::fopen(file.c_str(), "w")) {
    if (FOut == nullptr) FError = std::strerror(errno);
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Write(const std::string& line) {
    if (FOut == nullptr) return;
    std::fputs(line.c_str(), FOut);
    std::fputc('\n', FOut);
    std::fflush(FOut);
}

void RecordFile::WriteText(const std::string& text) {
    if (FOut == nullptr) return;
    if (std::fputs(text.c_str(), FOut) == EOF && FError.empty()) FError = std::strerror(errno);
}

bool RecordFile::Close() {
    if (FOut == nullptr) return FError.empty();
    if (std::fclose(FOut) != 0 && FError.empty()) FError = std::strerror(errno);
    FOut = nullptr;
    return FError.empty();
}
