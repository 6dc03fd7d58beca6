// The program frees what it allocates: the demo stage played headless, with keys, Shift, a
// click and a restart, under LeakSanitizer in the sanitizer build, under valgrind otherwise.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/TestStage.h"

#if defined(__SANITIZE_ADDRESS__)
#define QW_LEAK_CHECK_BUILTIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QW_LEAK_CHECK_BUILTIN 1
#endif
#endif

namespace {

constexpr int kLeakStatus = 97;  // what the checker exits with when it found a leak

struct LeakCase {
    const char* name;
    int ticks;
    const char* input;
};

constexpr LeakCase kCases[] = {
    {"walk and run", 40,
     "0 keydown Right\n3 keydown Shift\n6 keydown Down\n9 keyup Shift\n12 keyup Right\n"
     "12 keyup Down\n13 keydown Left\n16 keydown Up\n20 keyup Left\n22 keyup Up\n"},
    {"probe and restart", 20, "2 keydown Left\n4 click 10 10\n5 click 3 3 right\n6 menu\n8 keyup Left\n12 menu\n"},
};

TEST(LeakTest, DemoStageHeadlessFreesEverything) {
#ifdef QW_LEAK_CHECK_BUILTIN
    const std::string checker = "ASAN_OPTIONS=detect_leaks=1:exitcode=" + std::to_string(kLeakStatus) + " ";
#else
    if (std::system("command -v valgrind > /dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
    const std::string checker =
        "valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect "
        "--show-leak-kinds=definite,indirect --error-exitcode=" + std::to_string(kLeakStatus) + " ";
#endif
    TempDir dir;
    for (const LeakCase& c : kCases) {
        SCOPED_TRACE(c.name);
        dir.Write("in.txt", c.input);
        const std::string cmd = "QT_QPA_PLATFORM=offscreen " + checker + "'" + QUENWICK_BINARY +
                                "' --headless --ticks " + std::to_string(c.ticks) +
                                " --input in.txt --dump dump.json --shot shot.png '" + QUENWICK_SOURCE_DIR +
                                "/examples/stage4' > run.out 2> run.err";
        const int rc = std::system(cmd.c_str());
        const std::string err = ReadAll(dir.Path() / "run.err");
        ASSERT_TRUE(WIFEXITED(rc)) << err;
        EXPECT_EQ(WEXITSTATUS(rc), 0) << err;
        EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("definitely lost"), std::string::npos) << err;
        EXPECT_FALSE(ReadAll(dir.Path() / "dump.json").empty());
    }
}

}  // namespace
