// The GIF writer: clips made by code decode (with giflib, and with Qt's reader) to the frames
// given, exactly where their colours fit a palette and at 36 dB or better where they do not; the
// clip's timing and looping; the writer's errors; and the demo stage's 8-second clip, measured.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "shell/platform/Gif.h"
#include "shell/platform/Keys.h"
#include "tests/GifReader.h"
#include "tests/TestStage.h"

namespace {

constexpr double kExact = std::numeric_limits<double>::infinity();
constexpr double kLeast = 36.0;  // dB: what a frame of the demo must decode to at least

TBitmap Flat(int w, int h, TColor c) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
    return b;
}

// A smooth picture of thousands of colours, as painted art has: too many for one palette.
TBitmap Gradient(int w, int h, int shift = 0) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, TColor((x + shift) & 0xFF) | (TColor((y * 2) & 0xFF) << 8) | (TColor(64 + (x + y) / 16) << 16));
    return b;
}

TBitmap WithRect(TBitmap b, int left, int top, int w, int h, TColor c) {
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) b.SetPixel(x, y, c);
    return b;
}

TBitmap WithBlock(TBitmap b, int left, int top, int size, TColor c) { return WithRect(std::move(b), left, top, size, size, c); }

struct Written {
    std::string path;
    DecodedGif gif;
    std::uintmax_t bytes = 0;
};

Written WriteClip(const TempDir& dir, const std::vector<TBitmap>& frames, int periodMs = 125) {
    Written w;
    w.path = (dir.Path() / "clip.gif").string();
    GifWriter writer(periodMs);
    std::string error;
    EXPECT_TRUE(writer.Open(w.path, &error)) << error;
    for (const TBitmap& f : frames) EXPECT_TRUE(writer.Add(f));
    EXPECT_TRUE(writer.Close(&error)) << error;
    w.bytes = fs::file_size(w.path);
    w.gif = DecodeGif(w.path);
    EXPECT_EQ(w.gif.error, "");
    return w;
}

TEST(GifWriter, EveryFrameDecodesToWhatWasGiven) {
    const TBitmap field = Flat(40, 30, 0x208040);
    const TBitmap art = Gradient(96, 80);
    struct Case {
        const char* name;
        std::vector<TBitmap> frames;
        std::vector<TBitmap> shown;  // what a viewer must show, when not the frames themselves
        double least;                // dB, every frame
    };
    const Case cases[] = {
        {"a sprite moving over a field",
         {WithBlock(field, 0, 0, 4, clRed), WithBlock(field, 3, 2, 4, clRed), WithBlock(field, 30, 20, 4, clBlue),
          WithBlock(WithBlock(field, 30, 20, 4, clBlue), 0, 0, 2, clWhite)},
         {},
         kExact},
        {"a frame like the one before", {field, field, WithBlock(field, 9, 9, 3, clYellow), WithBlock(field, 9, 9, 3, clYellow)}, {}, kExact},
        {"painted art: more colours than a palette holds",
         {art, WithBlock(art, 10, 10, 8, clRed), Gradient(96, 80, 40), Gradient(96, 80, 41)},
         {},
         kLeast},
        {"frames of other sizes: cut to the first, white beyond",
         {field, Flat(50, 10, clRed), Flat(20, 40, clBlue)},
         {field, WithRect(Flat(40, 30, clWhite), 0, 0, 40, 10, clRed), WithRect(Flat(40, 30, clWhite), 0, 0, 20, 30, clBlue)},
         kExact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(TempDir::Where::Elsewhere);
        const Written w = WriteClip(dir, c.frames);
        const std::vector<TBitmap>& expected = c.shown.empty() ? c.frames : c.shown;
        ASSERT_EQ(w.gif.frames.size(), expected.size());
        EXPECT_EQ(w.gif.width, c.frames[0].Width());
        EXPECT_EQ(w.gif.height, c.frames[0].Height());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(PeakSignalToNoise(w.gif.frames[i], expected[i]), c.least);
            // After the first frame, only what changed is written, the rest of it transparent.
            if (i > 0) {
                EXPECT_TRUE(w.gif.transparency[i]);
            }
        }
        EXPECT_FALSE(w.gif.transparency[0]);
    }
}

TEST(GifWriter, LaterFramesCoverOnlyTheRectangleThatChanged) {
    TempDir dir(TempDir::Where::Elsewhere);
    const TBitmap field = Flat(64, 48, 0x204080);
    const Written w = WriteClip(dir, {field, WithBlock(field, 10, 20, 5, clRed), WithBlock(field, 10, 20, 5, clRed),
                                      WithBlock(WithBlock(field, 10, 20, 5, clRed), 60, 2, 2, clRed)});
    const std::vector<std::pair<int, int>> sizes = {{64, 48}, {5, 5}, {1, 1}, {2, 2}};
    EXPECT_EQ(w.gif.imageSizes, sizes);
}

TEST(GifWriter, ShowsEightFramesASecondAndLoopsForEver) {
    TempDir dir(TempDir::Where::Elsewhere);
    std::vector<TBitmap> frames;
    for (int i = 0; i < 9; ++i) frames.push_back(WithBlock(Flat(16, 16, clWhite), i, i, 2, clRed));
    const Written w = WriteClip(dir, frames);
    ASSERT_EQ(w.gif.delays.size(), 9u);
    int total = 0;
    for (std::size_t i = 0; i < w.gif.delays.size(); ++i) {
        EXPECT_TRUE(w.gif.delays[i] == 12 || w.gif.delays[i] == 13) << i;
        total += w.gif.delays[i];
        // The running time stays on the clock's: within half a hundredth after every frame.
        EXPECT_LE(std::abs(total * 10 - 125 * static_cast<int>(i + 1)), 5) << i;
    }
    ASSERT_TRUE(w.gif.loops.has_value());
    EXPECT_EQ(*w.gif.loops, 0) << "0 loops for ever";

    // Another decoder reads the same clip: Qt's.
    QImageReader reader(QString::fromStdString(w.path), "gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 9);
    EXPECT_EQ(reader.loopCount(), -1) << "-1 loops for ever";
    for (int i = 0; i < 9; ++i) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_RGBX8888);
        ASSERT_FALSE(frame.isNull()) << i;
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(std::memcmp(frame.constScanLine(y), frames[static_cast<std::size_t>(i)].ScanLine(y), 16 * 4), 0)
                << "frame " << i << " row " << y;
    }
}

TEST(GifWriter, SaysWhyAFileCannotBeWritten) {
    TempDir dir(TempDir::Where::Elsewhere);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a folder that does not exist", (dir.Path() / "missing" / "clip.gif").string()},
        {"a folder in the file's place", dir.Path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(c.path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(writer.Add(Flat(2, 2, clRed)));
    }
    GifWriter empty;
    std::string error;
    ASSERT_TRUE(empty.Open((dir.Path() / "empty.gif").string(), &error));
    EXPECT_FALSE(empty.Close(&error)) << "a clip needs a frame";
    EXPECT_EQ(error, "no frame to write");
}

// The demo stage played for 8 seconds (64 ticks) with the player walking and running: the clip of
// its frames must stay at 1 MB or less and every frame decode to at least 36 dB.
TEST(GifWriter, TheDemosEightSecondClipIsSmallAndFaithful) {
    TempDir out(TempDir::Where::Elsewhere);
    std::vector<TBitmap> frames;
    {
        const fs::path before = fs::current_path();
        fs::current_path(fs::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4");
        GameSession game;
        game.Show();
        const std::pair<int, std::function<void()>> events[] = {
            {0, [&] { game.KeyDown(VK_LEFT); }},
            {16, [&] { game.KeyUp(VK_LEFT), game.KeyDown(VK_UP); }},
            {28, [&] { game.KeyDown(VK_SHIFT, true), game.KeyDown(VK_RIGHT, true); }},
            {48, [&] { game.KeyUp(VK_UP, true), game.KeyDown(VK_DOWN, true); }},
        };
        for (int tick = 0; tick < 64; ++tick) {
            for (const auto& [at, event] : events)
                if (at == tick) event();
            const std::int64_t seen = game.form->FrameCount;
            game.Period();
            ASSERT_EQ(game.form->FrameCount, seen + 1);
            frames.push_back(PictureInView(*game.form));
        }
        fs::current_path(before);
        EXPECT_TRUE(game.log.errors.empty());
    }
    const Written w = WriteClip(out, frames);
    ASSERT_EQ(w.gif.frames.size(), frames.size());
    double least = kExact;
    for (std::size_t i = 0; i < frames.size(); ++i) least = std::min(least, PeakSignalToNoise(w.gif.frames[i], frames[i]));
    std::cout << "demo clip: " << frames.size() << " frames, " << w.bytes << " bytes, least PSNR " << least << " dB\n";
    EXPECT_LE(w.bytes, 1'000'000u);
    EXPECT_GE(least, kLeast);
}

}  // namespace
