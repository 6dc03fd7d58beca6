// Draws the layers of a frame: white, the player when it stands behind the scenery, the
// background, the characters in list order and the player in front. The frame is drawn in bands
// of a few rows, each finished before the next, so that the many writes of overlapping sprites
// stay in the processor's nearest cache. Within a band the layers go back to front, each drawn
// over the ones below, or front to back, where a coverage mask lets each pixel be written once by
// the frontmost layer that is opaque there. Both give the same picture; a cheap estimate of the
// overdraw picks one per frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Pixels.h"
#include "shell/platform/ImageList.h"

enum class FrameOrder : std::uint8_t { Auto, BackToFront, FrontToBack };

class FrameComposer {
public:
    // Composes frame: white; behind, if not null; image 0 of background at (0, 0); then layers in
    // order, each over what lies below. order Auto chooses; the result is the order used.
    FrameOrder Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                       std::span<const PlacedImage> layers, FrameOrder order);

    // Rows of a band: a band of a 640-pixel frame fits the first-level cache.
    static constexpr int kBandRows = 64;
    // Front to back pays once the sprites' rectangles cover the frame this many times over.
    static constexpr double kFrontToBackOverdraw = 4.0;

private:
    // Sorts the layers into the bands they touch, in layer order; returns the frame pixels that
    // their rectangles cover, counted once per layer.
    std::int64_t SortIntoBands(const TBitmap& frame, std::span<const PlacedImage> layers);
    void BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers, int band);
    void FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers, int band);

    CoverageMask FMask;
    std::vector<std::uint32_t> FBandStart;   // per band, and one more: where its layers start in FBandLayers
    std::vector<std::uint32_t> FBandLayers;  // the indices of the layers that touch each band
    std::vector<std::uint32_t> FCursor;
};
