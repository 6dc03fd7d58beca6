// The coverage mask of a frame drawn front to back: one bit a pixel, set once something opaque was
// drawn there, so that every pixel is written once. The copy kernels that draw under the mask come
// in a portable version and, on x86-64, in AVX2 and AVX-512 versions chosen once by the processor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CoverageMask {
public:
    // Every pixel of a width x height frame open again. Memory is kept from frame to frame.
    void Reset(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    std::uint64_t* Row(int y) { return FBits.data() + static_cast<std::size_t>(y) * FWordsPerRow; }
    // Pixels of row y, and of the whole frame, that nothing covers yet.
    std::int32_t OpenInRow(int y) const { return FOpen[static_cast<std::size_t>(y)]; }
    std::int64_t Open() const { return FTotalOpen; }
    bool AllCovered() const { return FTotalOpen == 0; }
    // n more pixels of row y were covered.
    void Covered(int y, std::int32_t n) {
        FOpen[static_cast<std::size_t>(y)] -= n;
        FTotalOpen -= n;
    }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::size_t FWordsPerRow = 0;
    std::vector<std::uint64_t> FBits;  // 1: covered
    std::vector<std::int32_t> FOpen;
    std::int64_t FTotalOpen = 0;
};

// The instruction sets that the pixel kernels can use.
enum class PixelPath : std::uint8_t { Portable, Avx2, Avx512 };

const char* PixelPathName(PixelPath path);
// The paths this processor can run, the portable one first; the best is chosen at start-up.
std::span<const PixelPath> AvailablePixelPaths();
PixelPath CurrentPixelPath();
// For tests and benchmarks: use another path this processor can run (others are ignored).
void UsePixelPath(PixelPath path);

// Copies the pixels of [from, from + count) of a row that row's mask leaves open from src (the
// pixel for x = from first) to dst (the row's first pixel), and covers the whole range. Returns
// how many pixels it covered that were open.
std::int32_t CopyUncovered(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t* mask, int from, int count);
