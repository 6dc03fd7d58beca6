// Writing an animated GIF frame by frame (the window's clips and headless --gif): the first frame
// whole, every later one as the rectangle around the pixels that changed, with the unchanged ones
// in it transparent. libimagequant picks the palettes, giflib writes the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/platform/Bitmap.h"

class GifWriter {
public:
    // periodMs: how long each frame shows (the game's clock period: 125 ms, 8 frames a second).
    explicit GifWriter(int periodMs = 125);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Creates the file (an old one of that name is replaced); false with the reason when it cannot.
    bool Open(const std::string& path, std::string* error);
    // Adds a frame. The first frame's size is the clip's; a frame of another size is drawn at the
    // top-left corner, cut to the clip's size, white beyond its edges. False after a write error.
    bool Add(const TBitmap& frame);
    // Ends the clip and closes the file; false with the reason of the first failure (a clip
    // without frames is one: a GIF needs a picture).
    bool Close(std::string* error);

    std::int64_t Frames() const;

private:
    struct State;
    std::unique_ptr<State> FState;
};

// How far apart two pictures of one size are, as the peak signal-to-noise ratio over their red,
// green and blue bytes in decibels; infinity for equal pictures, 0 for pictures of different sizes.
double PeakSignalToNoise(const TBitmap& a, const TBitmap& b);
