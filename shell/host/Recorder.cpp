// The input recorder: events in the --input format, with the Shift events a replay needs.
#include "shell/host/Recorder.h"

#include <cerrno>
#include <cstring>

#include "chara/Chara.h"

#include "shell/host/Input.h"
#include "shell/platform/Keys.h"

InputRecorder::InputRecorder(std::function<void(const std::string& line)> write) : FWrite(std::move(write)) {
    FWrite("# quenwick session: TICK EVENT, replayed by --headless --input");
}

void InputRecorder::Line(std::int64_t tick, const std::string& event) {
    if (!FFinished) FWrite(std::to_string(tick) + " " + event);
}

void InputRecorder::KeyLine(std::int64_t tick, bool down, std::uint16_t key) {
    Line(tick, std::string(EventWordOf(down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp)) + " " + KeyNameOf(key));
    if (key == VK_SHIFT) FReplayShift = down;
}

void InputRecorder::Key(const TfmMain& form, bool down, std::uint16_t key, bool shift) {
    const std::int64_t tick = form.TickCount;
    // The replay derives the Shift member from Shift's own events, the window from the keyboard
    // (Shift may go down or up while another window has the focus). Where the two differ and
    // the form would act on the member, one Shift event is added on the side of the event that
    // leaves the game exactly where the window's event leaves it.
    const bool matters = form.ShiftHandlerWouldRun(down);
    if (key == VK_SHIFT || shift == FReplayShift || !matters) {
        KeyLine(tick, down, key);
        return;
    }
    if (down == shift) {
        // Down with Shift: the Shift key down runs the handler after the key, as the key did.
        // Up without Shift: likewise the Shift key up.
        KeyLine(tick, down, key);
        KeyLine(tick, down, VK_SHIFT);
    } else {
        // The latch is in the state where the added Shift event runs no handler.
        KeyLine(tick, !down, VK_SHIFT);
        KeyLine(tick, down, key);
    }
}

void InputRecorder::SilentKeyUp(const TfmMain& form, std::uint16_t key) {
    const bool wouldRun = form.ShiftHandlerWouldRun(false) && !FReplayShift;
    Key(form, false, key, wouldRun ? true : FReplayShift);
}

void InputRecorder::Click(const TfmMain& form, int x, int y, TMouseButton button) {
    Line(form.TickCount, std::string(EventWordOf(InputEvent::Kind::Click)) + " " + std::to_string(x) + " " + std::to_string(y) +
                             " " + std::string(ButtonWordOf(button)));
}

void InputRecorder::Menu(const TfmMain& form) { Line(form.TickCount, std::string(EventWordOf(InputEvent::Kind::Menu))); }

void InputRecorder::Finish(const TfmMain& form) {
    if (FFinished) return;
    FWrite("# ticks " + std::to_string(form.TickCount));
    FFinished = true;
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

void RecordFile::Close() {
    if (FOut == nullptr) return;
    std::fclose(FOut);
    FOut = nullptr;
}
