// Program entry and the command line: the window by default, or a headless run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include "shell/Installed.h"
#include "game/MainForm.h"
#include "game/StageFile.h"
#include "shell/author/Check.h"
#include "shell/headless/Headless.h"
#include "shell/host/HeadlessRun.h"
#include "shell/host/Input.h"
#include "shell/author/Starter.h"
#include "shell/platform/Files.h"
#include "shell/author/Export.h"
#include "shell/window/Window.h"

namespace {

// Runs a program found on the PATH with its output let go; its exit status, or -1 when it cannot
// be started.
int RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* kUsage =
    "usage: quenwick [options] [STAGE_DIR]\n"
    "Plays the stage in STAGE_DIR/Stage4.dat (default: the current folder); STAGE_DIR may\n"
    "also name the stage file itself (path/to/Stage4.dat).\n"
    "\n"
    "  --headless      run without a window; clock periods are simulated\n"
    "  --ticks N       headless: let N clock periods elapse (default 0; with --input, as long\n"
    "                  as the input lasts: its '# ticks N' line, else its last event)\n"
    "  --input FILE    headless: deliver the timed events of FILE\n"
    "  --dump FILE     headless: write the state as JSON at the end (- for stdout, which then\n"
    "                  holds only the JSON)\n"
    "  --shot FILE     headless: write the picture as a PNG file at the end (after 0 ticks it\n"
    "                  is white, as the window's first picture is)\n"
    "  --gif FILE      headless: write every frame of the run as an animated GIF (8 frames a\n"
    "                  second, looping)\n"
    "  --check         load the stage without a window and list its likely mistakes\n"
    "  --format=json   with --check: the findings as one JSON array (--format=text: a line each)\n"
    "  --run N         with --check: also play the stage N ticks headless, without keys, and\n"
    "                  report what only shows then (1..1000000; without it the stage never runs)\n"
    "  --watch         window: reload when the stage file or a bitmap it loaded changes\n"
    "  --scale N       window: show the picture N (1..8) times larger, pixels sharp, as far\n"
    "                  as the screen has room\n"
    "  --record FILE   window: write the session's events as an input file for --input\n"
    "  --export-web OUT_DIR  write OUT_DIR/index.html, one web page that plays the stage: its\n"
    "                  Stage4.dat and the files its lines name, nothing else\n"
    "  --title TEXT    with --export-web: the page's title (default: the stage folder's name)\n"
    "  --replay FILE   with --export-web: the page plays the input FILE from the start, at the\n"
    "                  game's pace, until the player takes over the keys\n"
    "  --new DIR       write a small playable starter stage into DIR (new or empty)\n"
    "  --studio        open the studio (make, test and share stages in the browser) in the\n"
    "                  user's browser, or print its file's path where there is none\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "In the window, after the game has seen the key: F3 debug view (off, on, on with the map's\n"
    "areas tinted), F5 pause and resume, F6 one tick while paused, F7 one tick back while paused\n"
    "(held: on back; paused, F6 and F7 never reach the game), F9 save the last 8 seconds as a\n"
    "GIF, Ctrl+F9 save the session's events as an input file, F11 fullscreen, F12 save the frame\n"
    "as a PNG at the map's size, Ctrl+F12 at the scale in view, Ctrl+Plus, Ctrl+Minus and Ctrl+0\n"
    "change the scale, Ctrl+Q and Ctrl+W close. Pictures, clips and sessions go to the folder\n"
    "where quenwick was started, or to the pictures folder when that one cannot be written.\n"
    "See quenwick(1).\n";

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

// What the command line asks for, as given.
struct Request {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool check = false;
    bool watch = false;
    bool studio = false;
    std::optional<std::string> ticks, input, dump, shot, gif, scale, record, exportWeb, replay, newStage, title, stageDir, format,
        run;
};

// Reads the arguments into r; a usage error comes back as its message.
std::optional<std::string> ParseCommandLine(const std::vector<std::string>& args, Request& r) {
    const std::pair<const char*, bool Request::*> flags[] = {
        {"--help", &Request::help},         {"-h", &Request::help},         {"--version", &Request::version},
        {"--headless", &Request::headless}, {"--check", &Request::check},   {"--watch", &Request::watch},
        {"--studio", &Request::studio},
    };
    const std::pair<const char*, std::optional<std::string> Request::*> valued[] = {
        {"--ticks", &Request::ticks}, {"--input", &Request::input},   {"--dump", &Request::dump},
        {"--shot", &Request::shot},   {"--scale", &Request::scale},   {"--record", &Request::record},
        {"--gif", &Request::gif},     {"--export-web", &Request::exportWeb}, {"--new", &Request::newStage},
        {"--replay", &Request::replay},
        {"--title", &Request::title}, {"--run", &Request::run},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool known = false;
        for (const auto& [name, flag] : flags)
            if (a == name) r.*flag = known = true;
        for (const auto& [name, slot] : valued) {
            if (a != name) continue;
            if (i + 1 >= args.size()) return a + " needs a value";
            // An empty value is a slip (an unset variable in a script); no option takes one.
            if (args[i + 1].empty()) return a + " needs a value, not an empty one";
            r.*slot = args[++i];
            known = true;
        }
        if (known) continue;
        if (a.starts_with("--format=")) {
            r.format = a.substr(std::string_view("--format=").size());
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return "unknown option " + a + " (see --help)";
        if (r.stageDir) return "more than one STAGE_DIR: " + *r.stageDir + ", " + a;
        if (a.empty()) return "STAGE_DIR needs a folder name, not an empty one";
        r.stageDir = a;
    }
    if (r.help || r.version) return std::nullopt;
    if (r.format && !r.check) return "--format goes with --check";
    if (r.run && !r.check) return "--run goes with --check";
    if (r.format && *r.format != "json" && *r.format != "text")
        return "--format takes json or text, not '" + *r.format + "'";
    if (!r.headless && (r.ticks || r.input || r.dump || r.shot || r.gif))
        return "--ticks, --input, --dump, --shot and --gif need --headless";
    if ((r.headless || r.check) && (r.watch || r.scale || r.record))
        return "--watch, --scale and --record need the window, not --headless or --check";
    if (r.replay && !r.exportWeb) return "--replay goes with --export-web";
    if (r.exportWeb && (r.headless || r.check || r.watch || r.scale || r.record))
        return "--export-web goes alone, with a STAGE_DIR, --title and --replay at the most";
    if (r.title && !r.exportWeb) return "--title needs --export-web";
    if (r.studio && r.stageDir)
        return "--studio opens the studio in the browser, and a page cannot be handed a folder: open " + *r.stageDir +
               " in the studio (Open folder, or drop it on the page)";
    if (r.studio && (r.headless || r.check || r.watch || r.scale || r.record || r.exportWeb || r.newStage || r.title))
        return "--studio goes alone";
    if (r.newStage && (r.headless || r.check || r.watch || r.scale || r.record || r.exportWeb || r.stageDir))
        return "--new DIR goes alone";
    return std::nullopt;
}

// Enters the folder that STAGE_DIR names: the folder itself, or the folder of the stage file it
// names. A usage error comes back as its message.
std::optional<std::string> EnterStageDir(const std::string& stageDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = stageDir;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        if (!fs::is_regular_file(folder, ec) || !IsStageFileName(folder))
            return "cannot enter " + stageDir + ": neither a folder nor a stage file (Stage4.dat)";
        folder = folder.parent_path();
        if (folder.empty()) folder = ".";
    }
    fs::current_path(folder, ec);
    if (ec) return "cannot enter " + stageDir + ": " + ec.message();
    return std::nullopt;
}

// The stage file as the author names it from the folder where the program started: the path the
// checker's findings and the error lines begin with ("games/a/Stage4.dat"). Called in the stage's
// folder.
std::string StagePathFromStart(const std::optional<std::string>& stageDirArg) {
    namespace fs = std::filesystem;
    const std::optional<fs::path> onDisk = FindStageFile(StageFileName(kStageName));
    const fs::path name = onDisk ? onDisk->filename() : fs::path(StageFileName(kStageName));
    if (!stageDirArg) return name.string();
    std::error_code ec;
    fs::path folder = *stageDirArg;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) folder = folder.parent_path();
    return (folder / name).string();
}

// The largest input file read: far more events than a day of play.
constexpr std::uintmax_t kMaxInputFileBytes = std::uintmax_t{64} << 20;

// Reads an input file named on the command line (taken from the folder where the program
// started): a file (or a device such as /dev/null) of at most kMaxInputFileBytes. A problem
// comes back as its message.
std::optional<std::string> ReadInputFile(const std::string& file, std::string& content) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status)) return "cannot read " + file + ": " + std::strerror(ENOENT);
    // A pipe would wait for a writer, a folder holds no lines.
    if (!fs::is_regular_file(status) && !fs::is_character_file(status))
        return "cannot read " + file + ": it is no ordinary file";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read " + file + ": " + std::strerror(errno ? errno : EACCES);
    content.clear();
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxInputFileBytes)
            return "cannot read " + file + ": it holds more than " + std::to_string(kMaxInputFileBytes >> 20) + " MiB";
    }
    if (in.bad()) return "cannot read " + file + ": it cannot be read";
    return std::nullopt;
}

// Opens the studio file in the user's browser with xdg-open; where no browser can be started (no
// display, no xdg-open, or it fails), prints the file's path for the user to open.
int OpenStudio() {
    namespace fs = std::filesystem;
#if QUENWICK_WEB
    const std::optional<fs::path> engine = FindWebEngine();
    std::error_code ec;
    if (!engine || !fs::exists(*engine / "studio.html", ec))
        return UsageError("the studio is not where this program looks for it (web/ beside the program, or "
                          "share/quenwick/web): build it again");
    const std::string file = fs::absolute(*engine / "studio.html").lexically_normal().string();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0')) {
        if (const int status = RunQuietly({"xdg-open", file}); status == 0) {
            std::printf("quenwick: the studio opens in your browser: %s\n", file.c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "quenwick: no browser could be started here; open this file in one:\n");
    std::printf("%s\n", file.c_str());
    return 0;
#else
    return UsageError("this build has no studio: configure it with -DQUENWICK_WEB=ON (which needs Debian's emscripten "
                      "package) and build again");
#endif
}

// A file name given to an option, taken relative to the folder where the program started.
std::optional<std::string> FromStartFolder(const std::optional<std::string>& f) {
    if (!f || *f == "-") return f;
    return std::filesystem::absolute(*f).string();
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
    Request r;
    if (const auto error = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), r)) return UsageError(*error);
    if (r.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (r.version) {
        std::printf("quenwick %s\n", QUENWICK_VERSION);
        return 0;
    }

    HeadlessOptions options;
    options.title = TitleOf(argc > 0 ? argv[0] : nullptr);
    if (r.ticks) {
        std::int64_t ticks = 0;
        if (!ParseCount(*r.ticks, ticks)) return UsageError("--ticks needs a whole number, not '" + *r.ticks + "'");
        options.ticks = ticks;
    }
    const std::optional<std::string> dumpFile = FromStartFolder(r.dump);
    const std::optional<std::string> shotFile = FromStartFolder(r.shot);
    // "-" is a file name here: a clip is never written to standard output.
    const std::optional<std::string> gifFile =
        r.gif ? std::optional<std::string>(std::filesystem::absolute(*r.gif).string()) : std::nullopt;
    const std::optional<std::string> exportDir = FromStartFolder(r.exportWeb);
    WindowOptions windowOptions;
    windowOptions.watch = r.watch;
    windowOptions.recordFile = FromStartFolder(r.record);
    windowOptions.startFolder = std::filesystem::current_path();
    std::int64_t runTicks = 0;
    if (r.run && (!ParseCount(*r.run, runTicks) || runTicks < 1 || runTicks > kMaxCheckRunTicks))
        return UsageError("--run needs a whole number of ticks from 1 to " + std::to_string(kMaxCheckRunTicks) + ", not '" +
                          *r.run + "'");
    if (r.scale) {
        std::int64_t scale = 0;
        if (!ParseCount(*r.scale, scale) || scale < GameWindow::kScaleMin || scale > GameWindow::kScaleMax)
            return UsageError("--scale needs a whole number from 1 to 8, not '" + *r.scale + "'");
        windowOptions.scale = static_cast<int>(scale);
    }
    if (r.input) {
        std::string content;
        if (const auto error = ReadInputFile(*r.input, content)) return UsageError(*error);
        options.inputName = *r.input;
        try {
            options.input = ParseInputFile(content, *r.input);
        } catch (const InputFileError& e) {
            return UsageError(e.what());
        }
    }
    // The page's replay: an input file as --input takes it, read and checked before anything is
    // written.
    std::optional<std::string> replay;
    if (r.replay) {
        replay.emplace();
        if (const auto error = ReadInputFile(*r.replay, *replay)) return UsageError(*error);
        try {
            ParseInputFile(*replay, *r.replay);
        } catch (const InputFileError& e) {
            return UsageError(e.what());
        }
    }
    if (r.newStage) return WriteStarterStage(*r.newStage);
    if (r.studio) return OpenStudio();
    if (r.stageDir)
        if (const auto error = EnterStageDir(*r.stageDir)) return UsageError(*error);

    if (r.exportWeb) {
#if QUENWICK_WEB
        const std::optional<std::filesystem::path> engine = FindWebEngine();
        if (!engine)
            return UsageError("the web engine is not where this program looks for it (web/ beside the program, or "
                              "share/quenwick/web): build it again");
        return ExportWeb(*exportDir, *engine, r.title, replay);
#else
        return UsageError("this build has no web engine: configure it with -DQUENWICK_WEB=ON (which needs Debian's "
                          "emscripten package) and build again");
#endif
    }
    const std::string stagePath = StagePathFromStart(r.stageDir);
    options.stagePath = stagePath;
    windowOptions.stagePath = stagePath;
    if (r.check) return RunCheck(stdout, stagePath, r.format == "json" ? CheckFormat::Json : CheckFormat::Lines, runTicks);
    // A player who started the program where there is no stage learns where one is.
    if (const std::string hint = MissingStageHint(std::filesystem::current_path()); !hint.empty())
        std::fprintf(stderr, "%s\n", hint.c_str());
    if (r.headless) return RunHeadless(options, dumpFile, shotFile, gifFile);
    return RunWindow(argc, argv, options.title, windowOptions);
}
