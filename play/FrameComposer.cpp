// The two ways of drawing a frame's layers, and the estimate that chooses between them.
#include "play/FrameComposer.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels of the frame that the cell rectangle of an image covers: the cost of drawing it back to
// front, at most.
std::int64_t ClippedArea(const PlacedImage& p, const TBitmap& frame) {
    const std::int64_t left = std::max<std::int64_t>(p.x, 0);
    const std::int64_t top = std::max<std::int64_t>(p.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{p.x} + p.list->Width(), frame.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{p.y} + p.list->Height(), frame.Height());
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

}  // namespace

FrameOrder FrameComposer::Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                  std::span<const PlacedImage> layers, FrameOrder order) {
    if (frame.IsEmpty()) return FrameOrder::BackToFront;
    if (order == FrameOrder::Auto) {
        std::int64_t area = 0;
        for (const PlacedImage& p : layers) area += ClippedArea(p, frame);
        const double frameArea = static_cast<double>(frame.Width()) * frame.Height();
        order = static_cast<double>(area) >= kFrontToBackOverdraw * frameArea ? FrameOrder::FrontToBack
                                                                                : FrameOrder::BackToFront;
    }
    if (order == FrameOrder::FrontToBack) FrontToBack(frame, background, behind, layers);
    else BackToFront(frame, background, behind, layers);
    return order;
}

const TBitmap& FrameComposer::Base(const TBitmap& frame, const TImageList& background) {
    if (FBaseOf != &background || FBaseVersion != background.Version() || FBase.Width() != frame.Width() ||
        FBase.Height() != frame.Height()) {
        FBase.SetSize(frame.Width(), frame.Height());  // white
        TCanvas canvas(FBase);
        background.Draw(canvas, 0, 0, 0);
        FBaseOf = &background;
        FBaseVersion = background.Version();
        FBaseWhite = background.Count() == 0;
    }
    return FBase;
}

void FrameComposer::BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers) {
    TCanvas canvas(frame);
    if (behind != nullptr) {
        canvas.FillRect(0, 0, frame.Width(), frame.Height(), clWhite);
        behind->list->Draw(canvas, behind->x, behind->y, behind->index);
        background.Draw(canvas, 0, 0, 0);
    } else {
        // White and the background in one pass: the two as one picture, copied.
        const TBitmap& base = Base(frame, background);
        if (FBaseWhite) canvas.FillRect(0, 0, frame.Width(), frame.Height(), clWhite);
        else std::memcpy(frame.ScanLine(0), base.ScanLine(0), base.Data().size() * sizeof(std::uint32_t));
    }
    for (const PlacedImage& p : layers) p.list->Draw(canvas, p.x, p.y, p.index);
}

void FrameComposer::FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers) {
    FMask.Reset(frame.Width(), frame.Height());
    for (auto it = layers.rbegin(); it != layers.rend() && !FMask.AllCovered(); ++it)
        it->list->DrawUncovered(frame, FMask, it->x, it->y, it->index);
    if (FMask.AllCovered()) return;
    if (behind == nullptr) {
        const TBitmap& base = Base(frame, background);
        FinishFrom(frame, FBaseWhite ? nullptr : &base);
        return;
    }
    background.DrawUncovered(frame, FMask, 0, 0, 0);
    behind->list->DrawUncovered(frame, FMask, behind->x, behind->y, behind->index);
    FinishFrom(frame, nullptr);
}

void FrameComposer::FinishFrom(TBitmap& frame, const TBitmap* picture) {
    const int width = frame.Width();
    if (picture == nullptr && FWhiteRow.size() != static_cast<std::size_t>(width))
        FWhiteRow.assign(static_cast<std::size_t>(width), StoredPixel(clWhite));
    for (int y = 0; y < frame.Height() && !FMask.AllCovered(); ++y) {
        if (FMask.OpenInRow(y) == 0) continue;
        const std::uint32_t* from = picture != nullptr ? picture->ScanLine(y) : FWhiteRow.data();
        FMask.Covered(y, CopyUncovered(frame.ScanLine(y), from, FMask.Row(y), 0, width));
    }
}
