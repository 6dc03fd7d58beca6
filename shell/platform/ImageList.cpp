// Image lists as runs of opaque pixels: cutting prepares the runs once, drawing copies them.
#include "shell/platform/ImageList.h"

#include <algorithm>
#include <cstring>

#include "shell/platform/Coverage.h"
#include "shell/platform/Errors.h"

void TImageList::Changed() {
    static std::uint64_t stamp = 0;  // one count for every list: two lists never share a version
    FVersion = ++stamp;
}

void TImageList::Reset() {
    Changed();
    FCells.clear();
    FRowStart.clear();
    FRuns.clear();
    FPixels.clear();
}

void TImageList::Clear() { Reset(); }

void TImageList::SetWidth(int w) {
    if (w == FWidth) return;
    FWidth = w;
    Reset();
}

void TImageList::SetHeight(int h) {
    if (h == FHeight) return;
    FHeight = h;
    Reset();
}

void TImageList::AddMasked(const TBitmap& bmp, TColor mask) {
    if (bmp.Width() < FWidth || bmp.Height() < FHeight)
        throw EInvalidGraphic(EInvalidGraphic::Check::CellTooLarge, "the picture is smaller than the image list's cell");
    AddCellFrom(bmp, 0, 0, mask);
}

void TImageList::AddCellFrom(const TBitmap& sheet, int sx, int sy, TColor mask) {
    Changed();
    const std::uint32_t maskPixel = StoredPixel(mask);
    Cell cell{static_cast<std::uint32_t>(FRowStart.size()), 0};
    // Only the rows and columns that lie on the sheet can hold opaque pixels.
    const std::int64_t rowsOnSheet =
        std::clamp<std::int64_t>(std::int64_t{sheet.Height()} - sy, 0, std::max(FHeight, 0));
    const std::int64_t colsOnSheet =
        std::clamp<std::int64_t>(std::int64_t{sheet.Width()} - sx, 0, std::max(FWidth, 0));
    if (sx < 0 || sy < 0 || colsOnSheet == 0) {
        FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
        FCells.push_back(cell);
        return;
    }
    cell.rows = static_cast<std::int32_t>(rowsOnSheet);
    for (std::int64_t r = 0; r < rowsOnSheet; ++r) {
        FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
        const std::uint32_t* src = sheet.ScanLine(static_cast<int>(sy + r)) + sx;
        std::int32_t c = 0;
        const auto cols = static_cast<std::int32_t>(colsOnSheet);
        while (c < cols) {
            while (c < cols && src[c] == maskPixel) ++c;
            const std::int32_t start = c;
            while (c < cols && src[c] != maskPixel) ++c;
            if (c > start) {
                FRuns.push_back({start, c - start, static_cast<std::uint32_t>(FPixels.size())});
                FPixels.insert(FPixels.end(), src + start, src + c);
            }
        }
    }
    FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
    FCells.push_back(cell);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    TBitmap& dst = canvas.Bitmap();
    const Cell& cell = FCells[static_cast<std::size_t>(index)];
    // Clip in 64 bits: positions come from game arithmetic and may lie anywhere.
    const std::int64_t top = y;
    const std::int64_t firstRow = std::max<std::int64_t>(0, -top);
    const std::int64_t lastRow = std::min<std::int64_t>(cell.rows, std::int64_t{dst.Height()} - top);
    const std::int64_t left = x;
    const std::int64_t dstWidth = dst.Width();
    for (std::int64_t r = firstRow; r < lastRow; ++r) {
        std::uint32_t* out = dst.ScanLine(static_cast<int>(top + r));
        const std::uint32_t runEnd = FRowStart[cell.firstRow + r + 1];
        for (std::uint32_t i = FRowStart[cell.firstRow + r]; i < runEnd; ++i) {
            const Run& run = FRuns[i];
            std::int64_t from = left + run.x;
            std::int64_t to = from + run.length;
            std::int64_t skip = 0;
            if (from < 0) {
                skip = -from;
                from = 0;
            }
            if (to > dstWidth) to = dstWidth;
            if (to <= from) continue;
            std::memcpy(out + from, FPixels.data() + run.offset + skip,
                        static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
        }
    }
}

void TImageList::DrawUncovered(TBitmap& frame, CoverageMask& mask, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    const Cell& cell = FCells[static_cast<std::size_t>(index)];
    const std::int64_t top = y;
    const std::int64_t firstRow = std::max<std::int64_t>(0, -top);
    const std::int64_t lastRow = std::min<std::int64_t>(cell.rows, std::int64_t{frame.Height()} - top);
    const std::int64_t left = x;
    const std::int64_t width = frame.Width();
    for (std::int64_t r = firstRow; r < lastRow; ++r) {
        const int row = static_cast<int>(top + r);
        if (mask.OpenInRow(row) == 0) continue;
        std::uint32_t* out = frame.ScanLine(row);
        std::uint64_t* bits = mask.Row(row);
        std::int32_t covered = 0;
        const std::uint32_t runEnd = FRowStart[cell.firstRow + r + 1];
        for (std::uint32_t i = FRowStart[cell.firstRow + r]; i < runEnd; ++i) {
            const Run& run = FRuns[i];
            std::int64_t from = left + run.x;
            std::int64_t to = from + run.length;
            std::int64_t skip = 0;
            if (from < 0) {
                skip = -from;
                from = 0;
            }
            if (to > width) to = width;
            if (to <= from) continue;
            covered += CopyUncovered(out, FPixels.data() + run.offset + skip, bits, static_cast<int>(from),
                                     static_cast<int>(to - from));
        }
        mask.Covered(row, covered);
    }
}

std::int64_t TImageList::OpaquePixels(int index) const {
    if (index < 0 || index >= Count()) return 0;
    const Cell& cell = FCells[static_cast<std::size_t>(index)];
    std::int64_t n = 0;
    for (std::uint32_t i = FRowStart[cell.firstRow]; i < FRowStart[cell.firstRow + cell.rows]; ++i)
        n += FRuns[i].length;
    return n;
}
