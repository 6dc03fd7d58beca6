// TImageList: equally sized images with transparency. Each image is kept as runs of opaque
// pixels per row, prepared once when it is added, so that drawing copies a run at a time and
// never tests a pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Pixels.h"

class TImageList;

// One image of a list placed with its top-left corner at (x, y).
struct PlacedImage {
    const TImageList* list;
    int index;
    std::int32_t x;
    std::int32_t y;
};

class TImageList {
public:
    TImageList() = default;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FCells.size()); }

    // Setting a side to a new value empties the list; the same value changes nothing.
    void SetWidth(int w);
    void SetHeight(int h);
    // Removes every image; the cell size stays.
    void Clear();

    // Appends a bitmap of at least the cell size as an image whose pixels of exactly the mask
    // colour are transparent; its top-left cell-sized part is taken. A smaller bitmap raises
    // the invalid-bitmap error.
    void AddMasked(const TBitmap& bmp, TColor mask);

    // Appends the cell-sized part of sheet whose top-left corner is (sx, sy). Pixels beyond the
    // sheet's edge are transparent. Nothing is allocated for them.
    void AddCellFrom(const TBitmap& sheet, int sx, int sy, TColor mask);

    // What cutting a whole sheet into cells of the list's size adds (every cell whose top-left
    // corner lies on the sheet, as AddCellFrom keeps it), counted before anything is allocated.
    struct CutSize {
        std::int64_t cells = 0;
        std::int64_t rowStarts = 0;
        std::int64_t runs = 0;
        std::int64_t pixels = 0;
        // The bytes that holds, exactly, once room for it is reserved.
        std::int64_t Bytes() const;
    };
    CutSize SizeOfCut(const TBitmap& sheet, TColor mask) const;
    // Makes room for that much more, so that adding it allocates nothing else.
    void Reserve(const CutSize& more);

    // Draws image index with its top-left corner at (x, y), clipped; transparent pixels leave
    // the canvas untouched; an index outside the list draws nothing.
    void Draw(TCanvas& canvas, int x, int y, int index) const;

    // Writes every pixel of frame once: image index with its top-left corner at (x, y) where it
    // is opaque, fill everywhere else (fill alone for an index outside the list). The picture of
    // filling the frame and then drawing the image, in one pass.
    void DrawOverFill(TBitmap& frame, int x, int y, int index, TColor fill) const;

    // Draws image index like Draw, front to back: only where mask (of the frame's width) leaves
    // the frame open, covering every opaque pixel it draws. Rows outside the mask are left alone.
    void DrawUncovered(TBitmap& frame, CoverageMask& mask, int x, int y, int index) const;

    // Image index as runs, for the drawing loops; index must lie in the list.
    ImageRuns Runs(int index) const;

    // About how many bytes the list holds.
    std::size_t Bytes() const {
        return sizeof(*this) + FCells.size() * sizeof(Cell) + FRowStart.size() * sizeof(std::uint32_t) +
               FRuns.size() * sizeof(ImageRun) + FPixels.size() * sizeof(std::uint32_t);
    }

    // Opaque pixels of image index (for tests and benchmarks).
    std::int64_t OpaquePixels(int index) const;

private:
    // The runs of one row of a cell: the pixels of src[0, cols) that are not the mask's.
    void AddRuns(const std::uint32_t* src, std::int32_t cols, std::uint32_t maskPixel);

    struct Cell {
        std::uint32_t firstRow;  // index into FRowStart
        std::int32_t rows;       // rows that hold runs, from the top; the rest are empty
    };

    void Reset();

    int FWidth = 16;
    int FHeight = 16;
    std::vector<Cell> FCells;
    std::vector<std::uint32_t> FRowStart;  // per cell row: index of its first run; one extra per cell
    std::vector<ImageRun> FRuns;
    std::vector<std::uint32_t> FPixels;
};
