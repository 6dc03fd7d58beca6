// The inner loops of drawing: an image's runs of opaque pixels copied onto rows of a frame, back
// to front, over a fill colour, or front to back under a coverage mask that lets each pixel be
// written once. Each loop comes in a portable version and, on x86-64, in AVX2 and AVX-512
// versions, the best one the processor runs chosen once; in WebAssembly, in a SIMD128 version
// chosen when the engine is built. Every version gives the same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/platform/Bitmap.h"

// A run of opaque pixels of one image row: its first column, its length, and where its pixels
// start in the image's pixel array.
struct ImageRun {
    std::int32_t x;
    std::int32_t length;
    std::uint32_t offset;
};

// An image as runs: the runs of row r are runs[rowStart[r]] up to runs[rowStart[r + 1]]; the
// rows from `rows` on hold none.
struct ImageRuns {
    const ImageRun* runs;
    const std::uint32_t* rowStart;
    std::int32_t rows;
    std::int32_t width;  // of the image: every run lies within it
    const std::uint32_t* pixels;
};

// The coverage of frame rows drawn front to back: one bit a pixel, set once something opaque was
// drawn there.
class CoverageMask {
public:
    // Rows [firstRow, firstRow + rows) of a frame width pixels wide, all open again. Memory is
    // kept from one use to the next.
    void Reset(int width, int firstRow, int rows);

    int Width() const { return FWidth; }
    int FirstRow() const { return FFirstRow; }
    int Rows() const { return FRows; }
    std::size_t WordsPerRow() const { return FWordsPerRow; }
    // The words of frame row y (one of the mask's rows); a spare word follows the row's last.
    std::uint64_t* Row(int y) { return FBits.data() + static_cast<std::size_t>(y - FFirstRow) * FWordsPerRow; }
    // Pixels of row y, and of all the mask's rows, that nothing covers yet.
    std::int32_t OpenInRow(int y) const { return FOpen[static_cast<std::size_t>(y - FFirstRow)]; }
    std::int64_t Open() const { return FTotalOpen; }
    bool AllCovered() const { return FTotalOpen == 0; }
    // n more pixels of row y were covered.
    void Covered(int y, std::int32_t n) {
        FOpen[static_cast<std::size_t>(y - FFirstRow)] -= n;
        FTotalOpen -= n;
    }

private:
    int FWidth = 0;
    int FFirstRow = 0;
    int FRows = 0;
    std::size_t FWordsPerRow = 0;
    std::vector<std::uint64_t> FBits;  // 1: covered
    std::vector<std::int32_t> FOpen;
    std::int64_t FTotalOpen = 0;
};

// The instruction sets of the loops.
enum class PixelPath : std::uint8_t { Portable, Avx2, Avx512, Simd128 };

const char* PixelPathName(PixelPath path);
// The paths this processor runs, the portable one first.
std::span<const PixelPath> AvailablePixelPaths();
PixelPath CurrentPixelPath();
// For tests and benchmarks: use another path this processor runs (others are ignored).
void UsePixelPath(PixelPath path);

// Each draws image with its top-left corner at (x, y), clipped to the frame and to frame rows
// [rowFrom, rowTo).
// Copies the runs: the transparent pixels leave the frame as it was.
void DrawRuns(TBitmap& frame, const ImageRuns& image, int x, int y, int rowFrom, int rowTo);
// Writes every pixel of the rows once: the runs, and fill everywhere else (image may be null:
// fill alone).
void DrawRunsOverFill(TBitmap& frame, const ImageRuns* image, int x, int y, TColor fill, int rowFrom, int rowTo);
// Copies the pixels of the runs that mask leaves open (rows outside the mask are left alone)
// and covers them.
void DrawRunsUncovered(TBitmap& frame, CoverageMask& mask, const ImageRuns& image, int x, int y, int rowFrom,
                       int rowTo);
// Writes fill to every pixel that mask leaves open, and covers it.
void FillUncovered(TBitmap& frame, CoverageMask& mask, TColor fill);

// A rectangle of pixels: its top-left corner and its size.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The smallest rectangle that holds every pixel where two pictures of width x height pixels (rows
// one after another) differ; none when they are equal. A frame's changes, for writers that send
// only what changed.
std::optional<PixelRect> ChangedRect(const std::uint32_t* now, const std::uint32_t* was, int width, int height);
