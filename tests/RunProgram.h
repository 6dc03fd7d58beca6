// The tests' one way to start a program: the built quenwick (QUENWICK_BINARY) or a tool found on
// the PATH, with its exit status, standard output and standard error caught, optionally with a
// bound on the size of the files it writes; or one left running in the background (a display
// server, the window) until the test stops it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/TempDir.h"

extern char** environ;

struct ProgramResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct RunOptions {
    std::filesystem::path cwd;        // where it runs; empty: the test's current folder
    std::vector<std::string> env;     // "NAME=value" set, or "NAME" taken away, for this run only
    std::optional<std::string> input;  // its standard input; none: /dev/null
    // The program can write no file larger (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write
    // past it fails with EFBIG as on a full disk); 0: no bound.
    rlim_t maxFileBytes = 0;
};

namespace run_detail {

// The environment with the changes of options.env.
inline std::vector<std::string> Environment(const RunOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& change : options.env) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Starts command (command[0] found on the PATH when it has no "/"), its output to the files
// given (or /dev/null); returns its process id, or -1.
inline pid_t Spawn(std::vector<std::string> command, const RunOptions& options, const std::filesystem::path& in,
                   const std::filesystem::path& out, const std::filesystem::path& err) {
    std::vector<std::string> env = Environment(options);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = -1;
    const std::vector<char*> argv = Pointers(command);
    const std::vector<char*> envp = Pointers(env);
    // The child inherits the bound and the ignored signal; this process gets its own back.
    rlimit oldLimit{};
    struct sigaction oldAction {};
    if (options.maxFileBytes != 0) {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit bound = oldLimit;
        bound.rlim_cur = options.maxFileBytes;
        setrlimit(RLIMIT_FSIZE, &bound);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
    }
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    if (options.maxFileBytes != 0) {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

inline int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace run_detail

// Runs command to its end.
inline ProgramResult RunCommand(const std::vector<std::string>& command, const RunOptions& options = {}) {
    namespace fs = std::filesystem;
    const TempDir files(TempDir::Where::Elsewhere);
    const fs::path in = options.input ? files.Path() / "in" : fs::path();
    if (options.input) files.Write("in", *options.input);
    ProgramResult r;
    const pid_t pid = run_detail::Spawn(command, options, in, files.Path() / "out", files.Path() / "err");
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << command.at(0);
        return r;
    }
    r.status = run_detail::Wait(pid);
    r.out = ReadAll(files.Path() / "out");
    r.err = ReadAll(files.Path() / "err");
    return r;
}

// Runs the built program with args.
inline ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {}) {
    std::vector<std::string> command{QUENWICK_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, options);
}

// The words of a command line written as one text, split at blanks (no quoting).
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Whether a tool is on the PATH.
inline bool HaveTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    return false;
}

// A program left running, its output thrown away; stopped (SIGTERM, then waited for) when this
// goes, or by Stop.
class Background {
public:
    explicit Background(const std::vector<std::string>& command, const RunOptions& options = {})
        : FPid(run_detail::Spawn(command, options, {}, {}, {})) {}
    ~Background() { Stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Started() const { return FPid > 0; }
    bool Signal(int sig) const { return FPid > 0 && kill(FPid, sig) == 0; }
    // How it ended (as ProgramResult::status), once it has; none when it still runs after timeout.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (FPid > 0) {
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    // Ends it and returns how it ended.
    int Stop() {
        if (FPid <= 0) return -1;
        kill(FPid, SIGTERM);
        const int status = run_detail::Wait(FPid);
        FPid = -1;
        return status;
    }

private:
    pid_t FPid;
};
