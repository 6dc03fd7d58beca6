// Fuzz target: the input is a headless run's input file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/headless/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        const auto events = ParseInputFile(content, "keys.txt", 100000);
        std::int64_t last = 0;
        for (const InputEvent& ev : events) {
            // What the parser promises the runner: ticks in order and within the run.
            if (ev.tick < last || ev.tick > 100000) __builtin_trap();
            last = ev.tick;
        }
    } catch (const InputFileError&) {
    }
    return 0;
}
