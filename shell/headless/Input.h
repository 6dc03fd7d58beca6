// The timed input events of a headless run, read from an input file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/platform/Form.h"

struct InputEvent {
    enum class Kind { KeyDown, KeyUp, Click, Menu };
    std::int64_t tick = 0;
    Kind kind = Kind::Menu;
    std::uint16_t key = 0;
    int x = 0;
    int y = 0;
    TMouseButton button = TMouseButton::mbLeft;
};

// A malformed input file; what() is "FILE:LINE: reason".
class InputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the content of an input file named fileName (for messages). Ticks must not decrease
// and must not exceed maxTick.
std::vector<InputEvent> ParseInputFile(const std::string& content, const std::string& fileName,
                                        std::int64_t maxTick);
