// The program frees what it allocates: the demo stage played headless, with keys, Shift, a
// click and a restart, under LeakSanitizer in the sanitizer build, under valgrind otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/RunProgram.h"
#include "tests/TestStage.h"

#if defined(__SANITIZE_ADDRESS__)
// This detects AddressSanitizer through GCC's macro or Clang's __has_feature; either way
// LeakSanitizer runs inside the program, so no outside tool is needed.
#define QW_LEAK_CHECK_BUILTIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QW_LEAK_CHECK_BUILTIN 1
#endif
#endif

namespace {

// Either checker is set to exit with this status on a leak; the test expects 0.
constexpr int kLeakStatus = 97;  // what the checker exits with when it found a leak

struct LeakCase {
    const char* name;
    int ticks;
    const char* input;
};

// Input lines give a tick, an event and its arguments. The first case holds Shift across arrow
// presses; the second clicks, right-clicks and opens the menu twice.
constexpr LeakCase kCases[] = {
    {"walk and run", 40,
     "0 keydown Right\n3 keydown Shift\n6 keydown Down\n9 keyup Shift\n12 keyup Right\n"
     "12 keyup Down\n13 keydown Left\n16 keydown Up\n20 keyup Left\n22 keyup Up\n"},
    {"probe and restart", 20, "2 keydown Left\n4 click 10 10\n5 click 3 3 right\n6 menu\n8 keyup Left\n12 menu\n"},
};

TEST(LeakTest, DemoStageHeadlessFreesEverything) {
    RunOptions options;
#ifdef QW_LEAK_CHECK_BUILTIN
    // With the sanitizer built in, the checker prefix stays empty, and ASAN_OPTIONS switches on
    // leak detection.
    std::vector<std::string> checker;
    options.env.push_back("ASAN_OPTIONS=detect_leaks=1:exitcode=" + std::to_string(kLeakStatus));
#else
    // Valgrind counts only definite and indirect leaks as errors, so memory still reachable at
    // exit does not fail the run.
    if (!HaveTool("valgrind")) GTEST_SKIP() << "valgrind is not installed";
    std::vector<std::string> checker{"valgrind", "-q", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                                     "--show-leak-kinds=definite,indirect",
                                     "--error-exitcode=" + std::to_string(kLeakStatus)};
#endif
    TempDir dir;
    for (const LeakCase& c : kCases) {
        SCOPED_TRACE(c.name);
        dir.Write("in.txt", c.input);
        std::vector<std::string> command = checker;
        command.insert(command.end(), {QUENWICK_BINARY, "--headless", "--ticks", std::to_string(c.ticks), "--input", "in.txt",
                                       "--dump", "dump.json", "--shot", "shot.png",
                                       std::string(QUENWICK_SOURCE_DIR) + "/examples/stage4"});
        const ProgramResult r = RunCommand(command, options);
        // The stderr searches catch a leak report even when the exit status alone would not show
        // one.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("definitely lost"), std::string::npos) << r.err;
        // A non-empty dump shows the run got as far as writing its output.
        EXPECT_FALSE(ReadAll(dir.Path() / "dump.json").empty());
    }
}

}  // namespace
