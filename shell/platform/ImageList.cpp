// Image lists as runs of opaque pixels: cutting prepares the runs once, drawing copies them.
#include "shell/platform/ImageList.h"

#include <algorithm>
#include <cstring>

#include "shell/platform/Errors.h"

// The four vectors index into one another (cell to row start, row start to run, run to pixel), so
// they are emptied together; the cell size stays.
void TImageList::Reset() {
    FCells.clear();
    FRowStart.clear();
    FRuns.clear();
    FPixels.clear();
}

void TImageList::Clear() { Reset(); }

// Images already cut hold runs of the old width, so a new width empties the list; the same width
// returns before that and keeps them.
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

// Only the top-left cell-sized part is cut, because the cell is taken at (0, 0) of the bitmap.
void TImageList::AddMasked(const TBitmap& bmp, TColor mask) {
    if (bmp.Width() < FWidth || bmp.Height() < FHeight)
        throw EInvalidGraphic(EInvalidGraphic::Check::CellTooLarge, "the picture is smaller than the image list's cell");
    AddCellFrom(bmp, 0, 0, mask);
}

void TImageList::AddCellFrom(const TBitmap& sheet, int sx, int sy, TColor mask) {
    const std::uint32_t maskPixel = StoredPixel(mask);
    // firstRow is where this cell's row starts begin in FRowStart; rows stays 0 until runs are
    // cut.
    Cell cell{static_cast<std::uint32_t>(FRowStart.size()), 0};
    // Only the rows and columns that lie on the sheet can hold opaque pixels.
    const std::int64_t rowsOnSheet =
        std::clamp<std::int64_t>(std::int64_t{sheet.Height()} - sy, 0, std::max(FHeight, 0));
    const std::int64_t colsOnSheet =
        std::clamp<std::int64_t>(std::int64_t{sheet.Width()} - sx, 0, std::max(FWidth, 0));
    // A corner left of or above the sheet, or a cell with no column on it, is kept empty: rows 0
    // and a single row start, so its run range is empty.
    if (sx < 0 || sy < 0 || colsOnSheet == 0) {
        FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
        FCells.push_back(cell);
        return;
    }
    // Example: sheet 40x20, cells 16x16, corner (32, 16): colsOnSheet = clamp(8, 0, 16) = 8 and
    // rowsOnSheet = 4, so only 4 rows of 8 pixels are scanned and the rest get no runs.
    cell.rows = static_cast<std::int32_t>(rowsOnSheet);
    for (std::int64_t r = 0; r < rowsOnSheet; ++r) {
        FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
        AddRuns(sheet.ScanLine(static_cast<int>(sy + r)) + sx, static_cast<std::int32_t>(colsOnSheet), maskPixel);
    }
    // The closing start marks where the last row's runs end: row r's runs lie from
    // FRowStart[firstRow + r] up to FRowStart[firstRow + r + 1].
    FRowStart.push_back(static_cast<std::uint32_t>(FRuns.size()));
    FCells.push_back(cell);
}

// A function of its own, called row by row, so that a WebAssembly engine, which optimises a
// function only for its later calls, cuts most rows of the first picture with optimised code.
[[gnu::noinline]] void TImageList::AddRuns(const std::uint32_t* src, std::int32_t cols, std::uint32_t maskPixel) {
    // Skips mask pixels, then gathers opaque ones into a run of start column, length and offset of
    // its copied pixels in FPixels. Example: mask, A, B, mask, C gives runs (1, 2, p) and (4, 1, p
    // + 2); a row of mask pixels adds none.
    std::int32_t c = 0;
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

std::int64_t TImageList::CutSize::Bytes() const {
    return cells * static_cast<std::int64_t>(sizeof(Cell)) + rowStarts * static_cast<std::int64_t>(sizeof(std::uint32_t)) +
           runs * static_cast<std::int64_t>(sizeof(ImageRun)) + pixels * static_cast<std::int64_t>(sizeof(std::uint32_t));
}

// Example: sheet 40x20, cells 16x16: 3 columns and 2 rows rounded up, 6 cells, and 3 * (20 + 2) =
// 66 row starts (16 + 4 rows plus one closing start per cell in each column).
TImageList::CutSize TImageList::SizeOfCut(const TBitmap& sheet, TColor mask) const {
    CutSize size;
    const std::int64_t sheetW = sheet.Width();
    const std::int64_t sheetH = sheet.Height();
    const std::int64_t w = FWidth;
    const std::int64_t h = FHeight;
    if (sheetW <= 0 || sheetH <= 0 || w < 1 || h < 1) return size;
    const std::int64_t columns = (sheetW + w - 1) / w;
    const std::int64_t rows = (sheetH + h - 1) / h;
    size.cells = columns * rows;
    // Each cell keeps a start for each of its rows on the sheet, and one more.
    size.rowStarts = columns * (sheetH + rows);
    // A run starts at an opaque pixel that begins a cell's row or follows a transparent one.
    const std::uint32_t maskPixel = StoredPixel(mask);
    for (int y = 0; y < sheet.Height(); ++y) {
        const std::uint32_t* row = sheet.ScanLine(y);
        // Each sheet row is split at cell borders and inRun starts false at each, so a run
        // crossing a border counts twice, as AddRuns cuts each cell on its own.
        for (std::int64_t x0 = 0; x0 < sheetW; x0 += w) {
            const std::int64_t x1 = std::min(sheetW, x0 + w);
            bool inRun = false;
            for (std::int64_t x = x0; x < x1; ++x) {
                const bool opaque = row[x] != maskPixel;
                size.runs += opaque && !inRun;
                size.pixels += opaque;
                inRun = opaque;
            }
        }
    }
    return size;
}

// The counts are added to what the list already holds, so images added earlier keep their room.
void TImageList::Reserve(const CutSize& more) {
    FCells.reserve(FCells.size() + static_cast<std::size_t>(more.cells));
    FRowStart.reserve(FRowStart.size() + static_cast<std::size_t>(more.rowStarts));
    FRuns.reserve(FRuns.size() + static_cast<std::size_t>(more.runs));
    FPixels.reserve(FPixels.size() + static_cast<std::size_t>(more.pixels));
}

// The view points into the list's vectors, so adding to or resetting the list may move what it
// points at.
ImageRuns TImageList::Runs(int index) const {
    const Cell& cell = FCells[static_cast<std::size_t>(index)];
    return {FRuns.data(), FRowStart.data() + cell.firstRow, cell.rows, FWidth, FPixels.data()};
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    TBitmap& frame = canvas.Bitmap();
    DrawRuns(frame, Runs(index), x, y, 0, frame.Height());
}

void TImageList::DrawOverFill(TBitmap& frame, int x, int y, int index, TColor fill) const {
    if (index < 0 || index >= Count()) {
        DrawRunsOverFill(frame, nullptr, x, y, fill, 0, frame.Height());
        return;
    }
    const ImageRuns runs = Runs(index);
    DrawRunsOverFill(frame, &runs, x, y, fill, 0, frame.Height());
}

void TImageList::DrawUncovered(TBitmap& frame, CoverageMask& mask, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    DrawRunsUncovered(frame, mask, Runs(index), x, y, mask.FirstRow(), mask.FirstRow() + mask.Rows());
}

// Sums the run lengths between the cell's first row start and its closing one; an empty cell has
// equal bounds and gives 0.
std::int64_t TImageList::OpaquePixels(int index) const {
    if (index < 0 || index >= Count()) return 0;
    const Cell& cell = FCells[static_cast<std::size_t>(index)];
    std::int64_t n = 0;
    for (std::uint32_t i = FRowStart[cell.firstRow]; i < FRowStart[cell.firstRow + cell.rows]; ++i)
        n += FRuns[i].length;
    return n;
}
