// The two ways of drawing a frame's layers, and the estimate that chooses between them.
#include "play/FrameComposer.h"

#include <algorithm>

namespace {

// Pixels of the frame that the cell rectangle of an image covers: at most what drawing it back
// to front writes.
std::int64_t ClippedArea(const PlacedImage& p, const TBitmap& frame) {
    // The image's cell rectangle is clipped to the frame. The math is in 64 bits, so x plus a
    // width cannot overflow and the product always fits. Example: a 64×64 cell at (-16, 100) in a
    // 640×480 frame gives left 0, right 48, top 100 and bottom 164, so 48 × 64 = 3072. A cell
    // lying wholly outside the frame gives 0.
    const std::int64_t left = std::max<std::int64_t>(p.x, 0);
    const std::int64_t top = std::max<std::int64_t>(p.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{p.x} + p.list->Width(), frame.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{p.y} + p.list->Height(), frame.Height());
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

}  // namespace

FrameOrder FrameComposer::Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                  std::span<const PlacedImage> layers, FrameOrder order) {
    // An empty frame draws nothing. This also keeps the overdraw division below from dividing by a
    // zero area.
    if (frame.IsEmpty()) return FrameOrder::BackToFront;
    // Only the layers count toward the estimate; the background and the player behind do not.
    // Example: 20 sprites of 256×256, wholly inside a 640×480 frame, cover 1310720 / 307200 ≈ 4.27
    // frames. That is front to back on the vector paths (≥ 4), but back to front on the portable
    // path (< 16).
    if (order == FrameOrder::Auto) {
        std::int64_t area = 0;
        for (const PlacedImage& p : layers) area += ClippedArea(p, frame);
        const double overdraw = static_cast<double>(area) / (static_cast<double>(frame.Width()) * frame.Height());
        const double pays = CurrentPixelPath() == PixelPath::Portable ? kFrontToBackOverdrawPortable : kFrontToBackOverdraw;
        order = overdraw >= pays ? FrameOrder::FrontToBack : FrameOrder::BackToFront;
    }
    // A caller's explicit order passes through unchanged, so the value returned is never Auto.
    if (order == FrameOrder::FrontToBack) FrontToBack(frame, background, behind, layers);
    else BackToFront(frame, background, behind, layers);
    return order;
}

void FrameComposer::BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers) {
    TCanvas canvas(frame);
    // The background goes over the player, so the player shows only where the background's image
    // is transparent.
    if (behind != nullptr) {
        canvas.FillRect(0, 0, frame.Width(), frame.Height(), clWhite);
        behind->list->Draw(canvas, behind->x, behind->y, behind->index);
        background.Draw(canvas, 0, 0, 0);
    } else {
        background.DrawOverFill(frame, 0, 0, 0, clWhite);  // white and the background in one pass
    }
    for (const PlacedImage& p : layers) p.list->Draw(canvas, p.x, p.y, p.index);
}

void FrameComposer::FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers) {
    FMask.Reset(frame.Width(), 0, frame.Height());
    // Last layer first, since it is frontmost. The walk stops once the mask is full, so layers
    // hidden wholly behind the front ones are never read.
    for (auto p = layers.rbegin(); p != layers.rend() && !FMask.AllCovered(); ++p)
        p->list->DrawUncovered(frame, FMask, p->x, p->y, p->index);
    if (FMask.AllCovered()) return;
    // This is the back-to-front order reversed: background, then the player behind it, then white
    // for every pixel no image covered.
    background.DrawUncovered(frame, FMask, 0, 0, 0);
    if (behind != nullptr) behind->list->DrawUncovered(frame, FMask, behind->x, behind->y, behind->index);
    FillUncovered(frame, FMask, clWhite);
}
