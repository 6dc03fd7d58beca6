// End to end: the built program opens the demo stage in a real window under Xvfb; screenshots
// of the screen must show the composed stage, and its animations must move.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/TestStage.h"

namespace {

bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& display) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

TEST(EndToEnd, TheDemoStagePlaysInARealWindow) {
    if (!Have("Xvfb") || !Have("import") || !Have("xwininfo")) GTEST_SKIP() << "Xvfb, import or xwininfo missing";
    TempDir dir;
    const std::string stage = std::string(QUENWICK_SOURCE_DIR) + "/examples/stage4";

    // What the frame of the first tick holds, from a headless run of the same stage.
    const std::string reference = (dir.Path() / "reference.png").string();
    ASSERT_EQ(std::system((std::string(QUENWICK_BINARY) + " --headless --ticks 1 --shot " + reference + " " +
                           stage + " >/dev/null").c_str()), 0);
    const QImage ref(QString::fromStdString(reference));
    ASSERT_EQ(ref.size(), QSize(640, 480));

    int n = 90 + static_cast<int>(getpid() % 400);
    while (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) ++n;
    const std::string display = ":" + std::to_string(n);
    const pid_t xvfb = Spawn({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const pid_t game = Spawn({QUENWICK_BINARY, stage}, display);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    const std::string info = Capture("DISPLAY=" + display + " xwininfo -name Quenwick 2>/dev/null");
    int x = -1, y = -1, w = 0, h = 0;
    for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
        const auto at = info.find(key);
        if (at == std::string::npos) continue;
        const int v = std::atoi(info.c_str() + at + std::strlen(key));
        if (key[0] == 'W') w = v; else if (key[0] == 'H') h = v; else if (key[20] == 'X') x = v; else y = v;
    }
    const std::string shot1 = (dir.Path() / "shot1.png").string(), shot2 = (dir.Path() / "shot2.png").string();
    Capture("DISPLAY=" + display + " import -window root " + shot1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Capture("DISPLAY=" + display + " import -window root " + shot2);
    Stop(game);
    Stop(xvfb);

    ASSERT_EQ(w, 640) << info;
    ASSERT_EQ(h, 480) << info;
    // Centred on the 1024 x 768 screen.
    EXPECT_EQ(x, (1024 - 640) / 2);
    EXPECT_EQ(y, (768 - 480) / 2);
    const QImage a(QString::fromStdString(shot1)), b(QString::fromStdString(shot2));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // Scenery that nothing moves over: the window shows the stage's own picture, pixel for pixel.
    const QPoint still[] = {{60, 230}, {100, 140}, {250, 330}, {600, 300}, {20, 420}, {320, 200}, {150, 260}, {620, 460}};
    for (const QPoint& p : still) {
        SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
        EXPECT_EQ(a.pixel(x + p.x(), y + p.y()) & 0xFFFFFF, ref.pixel(p) & 0xFFFFFF);
    }
    // The game runs: between two screenshots a second apart, something in the picture moved.
    int changed = 0;
    for (int py = 0; py < 480; py += 2)
        for (int px = 0; px < 640; px += 2)
            if (a.pixel(x + px, y + py) != b.pixel(x + px, y + py)) ++changed;
    EXPECT_GT(changed, 20);
}

}  // namespace
