// The headless host: runs a TfmMain without a window, with simulated clock periods and timed
// input events, and writes the dump and the shot at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/headless/Dump.h"
#include "shell/headless/Input.h"

struct HeadlessOptions {
    std::int64_t ticks = 0;
    std::vector<InputEvent> events;
    std::optional<std::string> dumpFile;  // "-" is standard output
    std::optional<std::string> shotFile;
    std::string title = "quenwick";
};

// Runs the game headless in the current folder. Returns the exit status: 0 without error
// boxes, 1 with at least one, 2 when the dump or the shot could not be written.
int RunHeadless(const HeadlessOptions& options);
