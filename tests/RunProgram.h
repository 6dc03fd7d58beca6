// Runs the built program (QUENWICK_BINARY) in the current folder and catches its exit status,
// standard output and standard error; optionally with a bound on the size of the files it writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TempDir.h"

extern char** environ;

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// maxFileBytes: the program can write no file larger (RLIMIT_FSIZE, with SIGXFSZ ignored so that
// a write past it fails with EFBIG as on a full disk); 0: no bound.
inline ProgramResult RunProgram(const std::vector<std::string>& args, rlim_t maxFileBytes = 0) {
    namespace fs = std::filesystem;
    const std::string tag = std::to_string(getpid());
    const fs::path outFile = fs::temp_directory_path() / ("quenwick-run-out-" + tag);
    const fs::path errFile = fs::temp_directory_path() / ("quenwick-run-err-" + tag);
    std::vector<std::string> all{QUENWICK_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ProgramResult r;
    // The child inherits the bound and the ignored signal; this process gets its own back.
    rlimit oldLimit{};
    struct sigaction oldAction {};
    if (maxFileBytes != 0) {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit bound = oldLimit;
        bound.rlim_cur = maxFileBytes;
        setrlimit(RLIMIT_FSIZE, &bound);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
    }
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (maxFileBytes != 0) {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << QUENWICK_BINARY;
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outFile);
    r.err = ReadAll(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
}
