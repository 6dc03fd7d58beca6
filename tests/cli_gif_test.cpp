// Headless --gif through the built program: every frame the run composes, in order, and the
// picture of a run that composed none; a file that cannot be written stops the run before it
// starts.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "shell/platform/Gif.h"
#include "tests/GifReader.h"
#include "tests/RunProgram.h"
#include "tests/TestStage.h"

namespace {

// Green is the wall colour: the walk relies on the player stopping at the column painted with it.
constexpr TColor kGreen = 0x00FF00;

// A 24 x 8 map, red but for a green wall at x 20; the player, a 2 x 2 magenta square, walks
// right 3 pixels a tick from x 2 and stops at the wall.
void WriteWalk(const TempDir& dir) {
    std::vector<TColor> map(24 * 8, clRed);
    // Row y starts at index y * 24, so adding 20 paints column x 20 green on every row, a wall the
    // full height of the map.
    for (int y = 0; y < 8; ++y) map[static_cast<std::size_t>(y) * 24 + 20] = kGreen;
    dir.WriteBmp("map.bmp", 24, 8, map);
    dir.WriteSolidBmp("p.bmp", 2, 2, 0xFF00FF);
    dir.WriteStage("/Player\nImage p.bmp,2,2\nLength 3\nPos 2,3\n/Start\nData map.bmp\n");
    // The input holds one event: Right goes down before the first tick and is never released.
    dir.Write("in.txt", "0 keydown Right\n");
}

// Converting to RGBX8888 first gives every row 4 bytes a pixel in R, G, B, pad order, whatever
// format the PNG was saved in; each row is then copied byte for byte into the bitmap's scan line,
// so comparisons with GIF frames are of those bytes.
TBitmap Shot(const fs::path& png) {
    QImage image(QString::fromStdString(png.string()));
    image = image.convertToFormat(QImage::Format_RGBX8888);
    TBitmap b(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) std::memcpy(b.ScanLine(y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    return b;
}

TEST(CliGif, EveryFrameOfTheRunInOrder) {
    TempDir dir;
    WriteWalk(dir);
    // The GIF is the only output asked for, so standard output must stay empty.
    const ProgramResult r = RunProgram({"--headless", "--ticks", "8", "--input", "in.txt", "--gif", "walk.gif", "."});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const DecodedGif gif = DecodeGif((dir.Path() / "walk.gif").string());
    ASSERT_EQ(gif.error, "");
    // One frame per tick: 8 ticks give 8 frames, with no extra frame for the white picture before
    // the first tick.
    ASSERT_EQ(gif.frames.size(), 8u);
    EXPECT_EQ(gif.loops, 0);
    // Frame k is the picture after k + 1 ticks, exactly: these frames have a handful of colours.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::string shot = "shot" + std::to_string(k) + ".png";
        // Each reference picture comes from a fresh run of k + 1 ticks with --shot, so frame 0 is
        // matched to a 1-tick run and frame 7 to an 8-tick run.
        ASSERT_EQ(RunProgram({"--headless", "--ticks", std::to_string(k + 1), "--input", "in.txt", "--shot", shot, "."}).status, 0);
        const TBitmap expected = Shot(dir.Path() / shot);
        EXPECT_EQ(gif.frames[static_cast<std::size_t>(k)].Data(), expected.Data());
    }
    // Frame 0 shows the player after one tick and frame 5 after six; equal frames would mean every
    // frame matched could have been of a player standing still.
    EXPECT_NE(gif.frames[0].Data(), gif.frames[5].Data()) << "the player walked";
}

TEST(CliGif, ARunWithoutFramesWritesItsOnePicture) {
    TempDir dir;
    WriteWalk(dir);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        int width, height;
    };
    const Case cases[] = {
        {"0 ticks: white, as the window's first picture", {"--ticks", "0"}, 0, 24, 8},
        {"a stage that does not load: the clock never runs", {"--ticks", "3", "missing"}, 1, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made but left empty, so there is a folder to run but no stage in it to
        // load.
        if (std::string(c.args.back()) == "missing") fs::create_directories(dir.Path() / "missing");
        std::vector<std::string> args = {"--headless", "--gif", "one.gif"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The stage folder goes last; the failing case names its own, so only the other case gets
        // the current folder.
        if (args.back() != "missing") args.push_back(".");
        const ProgramResult r = RunProgram(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const DecodedGif gif = DecodeGif((dir.Path() / "one.gif").string());
        ASSERT_EQ(gif.error, "");
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        // The one frame is compared with a new TBitmap of the expected size, the white the message
        // names; with no stage loaded that size is 640 x 480.
        EXPECT_EQ(gif.frames[0].Data(), TBitmap(c.width, c.height).Data()) << "white";
    }
}

TEST(CliGif, AFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    TempDir dir;
    WriteWalk(dir);
    // A folder named taken.gif takes the name the GIF would need.
    fs::create_directory(dir.Path() / "taken.gif");
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a folder that does not exist", {"--headless", "--gif", "no/such/folder/clip.gif"}},
        {"a folder in the file's place", {"--headless", "--gif", "taken.gif"}},
        {"a file in the folder's place", {"--headless", "--gif", "in.txt/clip.gif"}},
        {"without --headless", {"--gif", "clip.gif"}},
        {"without a file", {"--headless", "--gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // The last case ends on --gif so that it has no file; the others get ticks, a dump file
        // and the stage folder, so a run that started would leave dump.json behind.
        if (args.back() != "--gif") {
            for (const char* a : {"--ticks", "2", "--dump", "dump.json"}) args.push_back(a);
            args.push_back(".");
        }
        const ProgramResult r = RunProgram(args);
        // Status 2 and a single stderr line that starts with the program's name: the options are
        // refused before the run.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("quenwick: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir.Path() / "dump.json")) << "the run went ahead";
    }
}

}  // namespace
