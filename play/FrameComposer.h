// Draws the layers of a frame: white, the player when it stands behind the scenery, the
// background, the characters in list order and the player in front. Back to front, every layer
// is drawn over the ones below it; front to back, a coverage mask lets each pixel be written once,
// by the frontmost layer that is opaque there, and the drawing stops once the frame is covered.
// Both give the same picture; a cheap estimate of the overdraw picks one per frame.
#pragma once

#include <cstdint>
#include <span>

#include "shell/platform/Bitmap.h"
#include "shell/platform/ImageList.h"
#include "shell/platform/Pixels.h"

enum class FrameOrder : std::uint8_t { Auto, BackToFront, FrontToBack };

class FrameComposer {
public:
    // Composes frame: white; behind, if not null; image 0 of background at (0, 0); then layers in
    // order, each over what lies below. order Auto chooses; the result is the order used.
    FrameOrder Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                       std::span<const PlacedImage> layers, FrameOrder order);

    // Front to back pays once the sprites' rectangles cover the frame this many times over: on
    // the vector paths, and on the portable one, whose masked copies are slower.
    static constexpr double kFrontToBackOverdraw = 4.0;
    static constexpr double kFrontToBackOverdrawPortable = 16.0;

private:
    void BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers);
    void FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers);

    CoverageMask FMask;
};
