// Draws the layers of a frame: white, the player when it stands behind the scenery, the
// background, the characters in list order and the player in front. Back to front every layer
// is drawn over the ones below; front to back a coverage mask lets each pixel be written once,
// by the frontmost layer that is opaque there. Both give the same picture; a cheap estimate of
// the overdraw picks one per frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Coverage.h"
#include "shell/platform/ImageList.h"

enum class FrameOrder : std::uint8_t { Auto, BackToFront, FrontToBack };

class FrameComposer {
public:
    // Composes frame: white; behind, if not null; image 0 of background at (0, 0); then layers in
    // order, each over what lies below. order Auto chooses; the result is the order used.
    FrameOrder Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                       std::span<const PlacedImage> layers, FrameOrder order);

    // Front to back pays once the sprites cover this many frames' worth of pixels.
    static constexpr double kFrontToBackOverdraw = 0.5;

private:
    void BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers);
    void FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                     std::span<const PlacedImage> layers);
    // The background over white at the frame's size, kept while neither changes.
    const TBitmap& Base(const TBitmap& frame, const TImageList& background);
    // Fills what the mask leaves open from a picture of the frame's size (or white when null).
    void FinishFrom(TBitmap& frame, const TBitmap* picture);

    TBitmap FBase;
    const TImageList* FBaseOf = nullptr;
    std::uint64_t FBaseVersion = 0;
    bool FBaseWhite = true;
    CoverageMask FMask;
    std::vector<std::uint32_t> FWhiteRow;
};
