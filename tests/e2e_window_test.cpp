// End to end: the built program opens the demo stage in a real window under Xvfb; screenshots
// of the screen must show the composed stage, and its animations must move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/RunProgram.h"
#include "tests/TestStage.h"

namespace {

TEST(EndToEnd, TheDemoStagePlaysInARealWindow) {
    if (!HaveTool("Xvfb") || !HaveTool("import") || !HaveTool("xwininfo")) GTEST_SKIP() << "Xvfb, import or xwininfo missing";
    TempDir dir;
    const std::string stage = std::string(QUENWICK_SOURCE_DIR) + "/examples/stage4";

    // What the frame of the first tick holds, from a headless run of the same stage.
    const std::string reference = (dir.Path() / "reference.png").string();
    ASSERT_EQ(RunProgram({"--headless", "--ticks", "1", "--shot", reference, stage}).status, 0);
    const QImage ref(QString::fromStdString(reference));
    ASSERT_EQ(ref.size(), QSize(640, 480));

    int n = 90 + static_cast<int>(getpid() % 400);
    while (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) ++n;
    const std::string display = ":" + std::to_string(n);
    Background xvfb({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const RunOptions onDisplay{{}, {"DISPLAY=" + display, "QT_QPA_PLATFORM"}, {}};
    Background game({QUENWICK_BINARY, stage}, onDisplay);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    const std::string info = RunCommand({"xwininfo", "-name", "Quenwick"}, onDisplay).out;
    int x = -1, y = -1, w = 0, h = 0;
    for (const char* key : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
        const auto at = info.find(key);
        if (at == std::string::npos) continue;
        const int v = std::atoi(info.c_str() + at + std::strlen(key));
        if (key[0] == 'W') w = v; else if (key[0] == 'H') h = v; else if (key[20] == 'X') x = v; else y = v;
    }
    const std::string shot1 = (dir.Path() / "shot1.png").string(), shot2 = (dir.Path() / "shot2.png").string();
    RunCommand({"import", "-window", "root", shot1}, onDisplay);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    RunCommand({"import", "-window", "root", shot2}, onDisplay);
    game.Stop();
    xvfb.Stop();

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
