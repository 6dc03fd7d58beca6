// The frame in bands, each drawn back to front or front to back, and the estimate that chooses.
#include "play/FrameComposer.h"

#include <algorithm>

namespace {

struct RowSpan {
    int top;
    int bottom;  // empty when bottom <= top
};

// The frame rows that the cell rectangle of an image covers, if any of its columns lie on the frame.
RowSpan RowsOf(const PlacedImage& p, const TBitmap& frame) {
    const std::int64_t left = p.x;
    if (left >= frame.Width() || left + p.list->Width() <= 0) return {0, 0};
    return {static_cast<int>(std::clamp<std::int64_t>(p.y, 0, frame.Height())),
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{p.y} + p.list->Height(), 0, frame.Height()))};
}

// Asks for the lines of frame rows [from, to) ahead of the writes to them.
void PrefetchRows(TBitmap& frame, int from, int to) {
    if (from >= to) return;
    const std::uint32_t* p = frame.ScanLine(from);
    const std::uint32_t* end = frame.ScanLine(to - 1) + frame.Width();
    for (; p < end; p += 16) __builtin_prefetch(p, 1);
}

}  // namespace

std::int64_t FrameComposer::SortIntoBands(const TBitmap& frame, std::span<const PlacedImage> layers) {
    const int bands = (frame.Height() + kBandRows - 1) / kBandRows;
    FBandStart.assign(static_cast<std::size_t>(bands) + 1, 0);
    std::int64_t area = 0;
    for (const PlacedImage& p : layers) {
        const RowSpan rows = RowsOf(p, frame);
        if (rows.bottom <= rows.top) continue;
        const std::int64_t left = std::max<std::int64_t>(p.x, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{p.x} + p.list->Width(), frame.Width());
        area += (right - left) * (rows.bottom - rows.top);
        for (int b = rows.top / kBandRows; b <= (rows.bottom - 1) / kBandRows; ++b) ++FBandStart[static_cast<std::size_t>(b) + 1];
    }
    for (int b = 0; b < bands; ++b) FBandStart[static_cast<std::size_t>(b) + 1] += FBandStart[static_cast<std::size_t>(b)];
    FBandLayers.resize(FBandStart.back());
    FCursor.assign(FBandStart.begin(), FBandStart.end() - 1);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const RowSpan rows = RowsOf(layers[i], frame);
        if (rows.bottom <= rows.top) continue;
        for (int b = rows.top / kBandRows; b <= (rows.bottom - 1) / kBandRows; ++b)
            FBandLayers[FCursor[static_cast<std::size_t>(b)]++] = static_cast<std::uint32_t>(i);
    }
    return area;
}

FrameOrder FrameComposer::Compose(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                  std::span<const PlacedImage> layers, FrameOrder order) {
    if (frame.IsEmpty()) return FrameOrder::BackToFront;
    const std::int64_t area = SortIntoBands(frame, layers);
    if (order == FrameOrder::Auto) {
        const double frameArea = static_cast<double>(frame.Width()) * frame.Height();
        order = static_cast<double>(area) >= kFrontToBackOverdraw * frameArea ? FrameOrder::FrontToBack
                                                                                : FrameOrder::BackToFront;
    }
    const int bands = static_cast<int>(FBandStart.size()) - 1;
    for (int band = 0; band < bands; ++band) {
        if (order == FrameOrder::FrontToBack) FrontToBack(frame, background, behind, layers, band);
        else BackToFront(frame, background, behind, layers, band);
    }
    return order;
}

void FrameComposer::BackToFront(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers, int band) {
    const int y0 = band * kBandRows;
    const int y1 = std::min(y0 + kBandRows, frame.Height());
    if (behind != nullptr) {
        TCanvas(frame).FillRect(0, y0, frame.Width(), y1, clWhite);
        behind->list->DrawRows(frame, behind->x, behind->y, behind->index, y0, y1);
        background.DrawRows(frame, 0, 0, 0, y0, y1);
    } else {
        background.DrawOverFill(frame, 0, 0, 0, clWhite, y0, y1);  // white and the background in one pass
    }
    for (std::uint32_t j = FBandStart[static_cast<std::size_t>(band)]; j < FBandStart[static_cast<std::size_t>(band) + 1]; ++j) {
        const PlacedImage& p = layers[FBandLayers[j]];
        p.list->DrawRows(frame, p.x, p.y, p.index, y0, y1);
    }
}

void FrameComposer::FrontToBack(TBitmap& frame, const TImageList& background, const PlacedImage* behind,
                                std::span<const PlacedImage> layers, int band) {
    const int y0 = band * kBandRows;
    const int y1 = std::min(y0 + kBandRows, frame.Height());
    // The writes land anywhere in the band: its lines are asked for one band ahead.
    PrefetchRows(frame, y1, std::min(y1 + kBandRows, frame.Height()));
    FMask.Reset(frame.Width(), y0, y1 - y0);
    const std::uint32_t first = FBandStart[static_cast<std::size_t>(band)];
    for (std::uint32_t j = FBandStart[static_cast<std::size_t>(band) + 1]; j > first && !FMask.AllCovered(); --j) {
        const PlacedImage& p = layers[FBandLayers[j - 1]];
        p.list->DrawUncovered(frame, FMask, p.x, p.y, p.index, y0, y1);
    }
    if (FMask.AllCovered()) return;
    background.DrawUncovered(frame, FMask, 0, 0, 0, y0, y1);
    if (behind != nullptr) behind->list->DrawUncovered(frame, FMask, behind->x, behind->y, behind->index, y0, y1);
    FillUncovered(frame, FMask, clWhite);
}
