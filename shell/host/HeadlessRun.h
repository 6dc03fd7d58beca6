// The headless host: runs a stage without a window, with simulated clock periods and timed input
// events; the run happens in memory, so that the native program and the web page's test interface
// give the same dump, picture and lines for the same stage and input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/host/Input.h"
#include "shell/platform/Bitmap.h"

struct HeadlessOptions {
    std::optional<std::int64_t> ticks;  // the periods to run; none: as long as the input lasts
    InputScript input;
    std::string inputName = "input";    // the input file's name, for notes
    // Standard output holds only the JSON dump: the message boxes' lines go to standard error.
    bool dumpToStdout = false;
    std::string title = "quenwick";
    // The stage file as the author names it from where the program started, for error lines.
    std::string stagePath = "Stage4.dat";
    // Where the run's lines go as they come.
    std::function<void(std::string_view line)> out;
    std::function<void(std::string_view line)> err;
    // Told of every frame the game composes, as it is shown (--gif); unset, frames are not looked at.
    std::function<void(const TBitmap& frame)> onFrame;
    // Whether the run's dump is wanted; without it, run.dump stays empty and costs nothing.
    bool dump = true;
};

struct HeadlessRun {
    int status = 0;          // 0, or 1 when at least one error box was shown
    std::int64_t ticks = 0;  // the periods that elapsed
    std::string dump;        // the state at the end, as JSON (when options.dump asked for it)
    TBitmap picture;         // the picture the window would show at the end
};

// Runs the stage in the current folder: the show, the events of tick 0, then period by period a
// tick (while the clock runs) and that period's events.
HeadlessRun RunHeadlessGame(const HeadlessOptions& options);
