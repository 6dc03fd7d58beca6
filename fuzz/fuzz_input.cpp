// Fuzz target: the input is a headless run's input file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/host/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        const InputScript script = ParseInputFile(content, "keys.txt");
        std::int64_t last = 0;
        for (const InputEvent& ev : script.events) {
            // What the parser promises the runner: ticks in order and within their bound.
            if (ev.tick < last || ev.tick > kMaxInputTick) __builtin_trap();
            last = ev.tick;
        }
        if (script.End() < 0 || script.End() > kMaxInputTick) __builtin_trap();
    } catch (const InputFileError&) {
    }
    return 0;
}
