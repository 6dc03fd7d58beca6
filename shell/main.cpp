// Program entry and the command line: the window by default, or a headless run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "shell/headless/Check.h"
#include "shell/headless/Headless.h"
#include "shell/headless/Input.h"
#ifdef QUENWICK_HAS_WINDOW
#include "shell/window/Window.h"
#endif

namespace {

const char* kUsage =
    "usage: quenwick [options] [STAGE_DIR]\n"
    "Plays the stage in STAGE_DIR/Stage4.dat (default: the current folder).\n"
    "\n"
    "  --headless      run without a window; clock periods are simulated\n"
    "  --ticks N       headless: let N clock periods elapse (default 0)\n"
    "  --input FILE    headless: deliver the timed events of FILE\n"
    "  --dump FILE     headless: write the state as JSON at the end (- for stdout)\n"
    "  --shot FILE     headless: write the picture as a PNG file at the end\n"
    "  --check         load the stage without a window and list its likely mistakes\n"
    "  --watch         window: reload when the stage file or a bitmap it loaded changes\n"
    "  --scale N       window: show the picture N (1..8) times larger, pixels sharp\n"
    "  --record FILE   window: write the session's events as an input file for --input\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "In the window: F3 debug view, F11 fullscreen, F12 save the frame as a PNG in the\n"
    "current folder, Ctrl+Plus and Ctrl+Minus change the scale.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "quenwick: %s\n", message.c_str());
    return 2;
}

// The application title: the program file's name without its extension.
std::string TitleOf(const char* argv0) {
    std::string t = std::filesystem::path(argv0 ? argv0 : "quenwick").stem().string();
    return t.empty() ? "quenwick" : t;
}

bool ParseCount(const std::string& s, std::int64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    out = std::stoll(s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures are decoded through a few large temporary buffers. By default glibc hands each
    // back to the system when it is freed, and the next one must be faulted in afresh, which
    // costs more than the decoding on virtual machines. Keeping freed memory for reuse halves
    // the time a stage takes to load.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    bool headless = false;
    bool check = false;
    std::optional<std::string> ticksText, inputFile, dumpFile, shotFile, stageDir;
    bool watch = false;
    std::optional<std::string> scaleText, recordFile;
    std::vector<std::string> windowOnly;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::optional<std::string>& slot) -> bool {
            if (i + 1 >= args.size()) return false;
            slot = args[++i];
            return true;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("quenwick %s\n", QUENWICK_VERSION);
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "--ticks" || a == "--input" || a == "--dump" || a == "--shot") {
            auto& slot = a == "--ticks" ? ticksText : a == "--input" ? inputFile : a == "--dump" ? dumpFile : shotFile;
            if (!value(slot)) return UsageError(a + " needs a value");
        } else if (a == "--watch") {
            watch = true;
        } else if (a == "--scale" || a == "--record") {
            if (!value(a == "--scale" ? scaleText : recordFile)) return UsageError(a + " needs a value");
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option " + a + " (see --help)");
        } else {
            if (stageDir) return UsageError("more than one STAGE_DIR: " + *stageDir + ", " + a);
            stageDir = a;
        }
    }
    if (!headless) {
        for (const auto* opt : {&ticksText, &inputFile, &dumpFile, &shotFile}) {
            if (opt->has_value()) return UsageError("--ticks, --input, --dump and --shot need --headless");
        }
    }

    if ((headless || check) && (watch || scaleText || recordFile))
        return UsageError("--watch, --scale and --record need the window, not --headless or --check");

    HeadlessOptions options;
    options.title = TitleOf(argc > 0 ? argv[0] : nullptr);
    if (ticksText && !ParseCount(*ticksText, options.ticks))
        return UsageError("--ticks needs a whole number, not '" + *ticksText + "'");
    // File names given to options are taken relative to the folder where the program started.
    const auto absolute = [](const std::optional<std::string>& f) -> std::optional<std::string> {
        if (!f || *f == "-") return f;
        return std::filesystem::absolute(*f).string();
    };
    options.dumpFile = absolute(dumpFile);
    options.shotFile = absolute(shotFile);
#ifdef QUENWICK_HAS_WINDOW
    WindowOptions windowOptions;
    windowOptions.watch = watch;
    windowOptions.recordFile = absolute(recordFile);
    windowOptions.startFolder = std::filesystem::current_path();
    if (scaleText) {
        std::int64_t scale = 0;
        if (!ParseCount(*scaleText, scale) || scale < GameWindow::kScaleMin || scale > GameWindow::kScaleMax)
            return UsageError("--scale needs a whole number from 1 to 8, not '" + *scaleText + "'");
        windowOptions.scale = static_cast<int>(scale);
    }
#endif
    if (inputFile) {
        std::ifstream in(*inputFile, std::ios::binary);
        if (!in || std::filesystem::is_directory(*inputFile))
            return UsageError("cannot read " + *inputFile + ": " + std::strerror(errno ? errno : ENOENT));
        std::ostringstream content;
        content << in.rdbuf();
        try {
            options.events = ParseInputFile(content.str(), *inputFile, options.ticks);
        } catch (const InputFileError& e) {
            return UsageError(e.what());
        }
    }
    if (stageDir) {
        std::error_code ec;
        std::filesystem::current_path(*stageDir, ec);
        if (ec) return UsageError("cannot enter " + *stageDir + ": " + ec.message());
    }

    if (check) return RunCheck(stdout);
    if (headless) return RunHeadless(options);
#ifdef QUENWICK_HAS_WINDOW
    return RunWindow(argc, argv, options.title, windowOptions);
#else
    return UsageError("this build has no window; use --headless");
#endif
}
