// The timed input events of a headless run, read from an input file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/Form.h"

struct InputEvent {
    enum class Kind { KeyDown, KeyUp, Click, Menu, Back };
    std::int64_t tick = 0;
    Kind kind = Kind::Menu;
    std::uint16_t key = 0;
    int x = 0;
    int y = 0;
    TMouseButton button = TMouseButton::mbLeft;
    std::int64_t steps = 0;  // back: how many ticks

    bool operator==(const InputEvent&) const = default;
};

// The words of an input file: an event's kind, and a click's button. The parser reads them and
// the recorder writes them from these tables.
struct EventWord {
    std::string_view word;
    InputEvent::Kind kind;
};
std::span<const EventWord> EventWords();
std::string_view EventWordOf(InputEvent::Kind kind);
struct ButtonWord {
    std::string_view word;
    TMouseButton button;
};
std::span<const ButtonWord> ButtonWords();
std::string_view ButtonWordOf(TMouseButton button);

// The event as a line of an input file, without its line end: "12 keydown Right".
std::string InputLine(const InputEvent& ev);

// A malformed input file; what() is "FILE:LINE: reason".
class InputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The events of an input file and how long the session it records lasted.
struct InputScript {
    std::vector<InputEvent> events;
    std::optional<std::int64_t> length;  // its "# ticks N" line, which a recording writes last

    // The periods a run of this input lasts when no count is given: its "# ticks N", else the
    // tick of its last event.
    std::int64_t End() const;
    // Whether a line steps back in time.
    bool StepsBack() const;
};

// The largest tick an input file may name: about 145 days of play.
constexpr std::int64_t kMaxInputTick = 100'000'000;

// Parses the content of an input file named fileName (for messages). Ticks must not decrease
// and must not exceed kMaxInputTick.
InputScript ParseInputFile(const std::string& content, const std::string& fileName);
