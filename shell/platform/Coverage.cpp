// The coverage mask, and the kernel that copies pixels where the mask is open: a portable version
// and, on x86-64, AVX2 and AVX-512 versions that store only the open pixels of 8 or 16 at a time.
#include "shell/platform/Coverage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QW_X86_KERNELS 1
#include <immintrin.h>
#endif

// Memory is reallocated only when the size changes; otherwise the bits are cleared and each row's
// open count is reset to the width. Negative sizes count as 0.
void CoverageMask::Reset(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        // Rows never share a word: a 100-pixel row takes (100 + 63) / 64 = 2 words, so Row(y)
        // points at bits for that row alone.
        FWordsPerRow = (static_cast<std::size_t>(width) + 63) / 64;
        FBits.assign(FWordsPerRow * static_cast<std::size_t>(height), 0);
        FOpen.assign(static_cast<std::size_t>(height), width);
    } else {
        std::fill(FBits.begin(), FBits.end(), 0);
        std::fill(FOpen.begin(), FOpen.end(), width);
    }
    // Multiplied in 64 bits so that a large frame does not overflow int.
    FTotalOpen = static_cast<std::int64_t>(width) * height;
}

namespace {

// The bits of [b, b + n) within one word, 0 < n <= 64 - b.
std::uint64_t RangeBits(int b, int n) { return (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << b; }

// Word by word: the open bits of the range, gathered into spans that may run on across words,
// each copied with one memcpy.
std::int32_t CopyPortable(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t* mask, int from, int count) {
    const int end = from + count;
    std::int32_t covered = 0;
    int spanFrom = 0;
    int spanTo = 0;  // the span waiting to be copied; empty when spanTo == spanFrom
    // dst is indexed by the pixel's x and src by x - from, because src begins at the pixel for
    // from.
    const auto flush = [&] {
        if (spanTo > spanFrom)
            std::memcpy(dst + spanFrom, src + (spanFrom - from), static_cast<std::size_t>(spanTo - spanFrom) * sizeof(std::uint32_t));
    };
    // Each pass takes the part of the range within one word: from 60 with count 10 gives bits
    // 60–63 of word 0, then bits 0–5 of word 1.
    for (int x = from; x < end;) {
        const int w = x >> 6;
        const int b = x & 63;
        const int n = std::min(64 - b, end - x);
        const std::uint64_t range = RangeBits(b, n);
        // Only pixels not yet covered are copied, but the whole range is marked covered, so any
        // later call skips all of it.
        std::uint64_t open = range & ~mask[w];
        mask[w] |= range;
        x += n;
        if (open == 0) continue;
        covered += std::popcount(open);
        const int base = w << 6;
        while (open != 0) {
            const int s = std::countr_zero(open);
            // The run of open bits starting at s: open = 0b111000 gives s = 3, rest ends in
            // ...1000 and len = 3. rest is 0 only when all 64 bits are open.
            const std::uint64_t rest = ~(open >> s);
            const int len = rest != 0 ? std::countr_zero(rest) : 64;
            const int a = base + s;
            // A run that starts where the waiting span ends, as one crossing a word boundary does,
            // extends it instead of costing another memcpy.
            if (a == spanTo && spanTo > spanFrom) {
                spanTo = a + len;
            } else {
                flush();
                spanFrom = a;
                spanTo = a + len;
            }
            // Clears the run just taken; a shift by 64 is undefined, so a run ending at bit 63
            // sets open to 0 directly.
            open = s + len >= 64 ? 0 : open & (~std::uint64_t{0} << (s + len));
        }
    }
    flush();
    return covered;
}

#ifdef QW_X86_KERNELS

// Eight pixels at a time: a full group is one plain copy, a partial one a masked copy.
__attribute__((target("avx2"))) std::int32_t CopyAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                                      std::uint64_t* mask, int from, int count) {
    const int end = from + count;
    std::int32_t covered = 0;
    // Lane i holds bit i, so testing k & lane against lane makes the lanes of open pixels all
    // ones.
    const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int x = from; x < end;) {
        const int w = x >> 6;
        const int b = x & 63;
        const int n = std::min(64 - b, end - x);
        const std::uint64_t range = RangeBits(b, n);
        const std::uint64_t open = range & ~mask[w];
        mask[w] |= range;
        x += n;
        if (open == 0) continue;
        covered += std::popcount(open);
        const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(w) << 6;
        // Starts at the first group of 8 with an open bit: a lowest open bit of 19 gives q = 2.
        // Groups with nothing open give k = 0 and are skipped.
        for (int q = std::countr_zero(open) >> 3; q < 8; ++q) {
            const auto k = static_cast<int>((open >> (8 * q)) & 0xFF);
            if (k == 0) continue;
            const std::ptrdiff_t at = base + 8 * q;
            auto* d = reinterpret_cast<__m256i*>(dst + at);
            const auto* s = reinterpret_cast<const __m256i*>(src + (at - from));
            if (k == 0xFF) {
                _mm256_storeu_si256(d, _mm256_loadu_si256(s));
            } else {
                // Masked-out lanes are neither loaded nor stored, so covered pixels of dst keep
                // what was drawn first.
                const __m256i m = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(k), lane), lane);
                _mm256_maskstore_epi32(reinterpret_cast<int*>(d), m, _mm256_maskload_epi32(reinterpret_cast<const int*>(s), m));
            }
        }
    }
    return covered;
}

// Sixteen pixels at a time, the open bits being the store's mask.
__attribute__((target("avx512f"))) std::int32_t CopyAvx512(std::uint32_t* dst, const std::uint32_t* src,
                                                           std::uint64_t* mask, int from, int count) {
    const int end = from + count;
    std::int32_t covered = 0;
    for (int x = from; x < end;) {
        const int w = x >> 6;
        const int b = x & 63;
        const int n = std::min(64 - b, end - x);
        const std::uint64_t range = RangeBits(b, n);
        const std::uint64_t open = range & ~mask[w];
        mask[w] |= range;
        x += n;
        if (open == 0) continue;
        covered += std::popcount(open);
        const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(w) << 6;
        // Four groups of 16 make up the word; each group's 16 open bits are used directly as the
        // store mask.
        for (int q = std::countr_zero(open) >> 4; q < 4; ++q) {
            const auto k = static_cast<__mmask16>((open >> (16 * q)) & 0xFFFF);
            if (k == 0) continue;
            const std::ptrdiff_t at = base + 16 * q;
            _mm512_mask_storeu_epi32(dst + at, k, _mm512_maskz_loadu_epi32(k, src + (at - from)));
        }
    }
    return covered;
}

#endif

using CopyFn = std::int32_t (*)(std::uint32_t*, const std::uint32_t*, std::uint64_t*, int, int);

struct PathInfo {
    PixelPath path;
    const char* name;
    CopyFn copy;
};

// Ordered from least to most capable: ChooseBest takes the last entry the processor runs.
constexpr PathInfo kPaths[] = {
    {PixelPath::Portable, "portable", CopyPortable},
#ifdef QW_X86_KERNELS
    {PixelPath::Avx2, "avx2", CopyAvx2},
    {PixelPath::Avx512, "avx512", CopyAvx512},
#endif
};

// Asked of the processor at run time; without the x86 kernels, only the portable path runs.
bool Runs(PixelPath path) {
#ifdef QW_X86_KERNELS
    switch (path) {
        case PixelPath::Portable: return true;
        case PixelPath::Avx2: return __builtin_cpu_supports("avx2");
        case PixelPath::Avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return path == PixelPath::Portable;
#endif
}

struct Available {
    std::array<PixelPath, std::size(kPaths)> paths{};
    std::size_t count = 0;
};

// Worked out once, on first use; the portable path always runs, so count is at least 1 and it
// comes first.
const Available& AvailablePaths() {
    static const Available available = [] {
        Available a;
        for (const PathInfo& p : kPaths)
            if (Runs(p.path)) a.paths[a.count++] = p.path;
        return a;
    }();
    return available;
}

// A path that is not built falls back to the first entry, the portable one.
const PathInfo& Info(PixelPath path) {
    for (const PathInfo& p : kPaths)
        if (p.path == path) return p;
    return kPaths[0];
}

std::int32_t CopyFirstCall(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t* mask, int from, int count);

// The kernel in use: the first call chooses the best path the processor runs.
CopyFn gCopy = CopyFirstCall;
// Portable and unchosen until ChooseBest or UsePixelPath runs.
PixelPath gPath = PixelPath::Portable;
bool gChosen = false;

void ChooseBest() {
    const Available& a = AvailablePaths();
    gPath = a.paths[a.count - 1];
    gCopy = Info(gPath).copy;
    gChosen = true;
}

// Runs once: ChooseBest points gCopy at the chosen kernel, so later calls go straight there.
std::int32_t CopyFirstCall(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t* mask, int from, int count) {
    ChooseBest();
    return gCopy(dst, src, mask, from, count);
}

}  // namespace

const char* PixelPathName(PixelPath path) { return Info(path).name; }

std::span<const PixelPath> AvailablePixelPaths() {
    const Available& a = AvailablePaths();
    return {a.paths.data(), a.count};
}

PixelPath CurrentPixelPath() {
    // Choosing here makes the answer the path the kernels will really use.
    if (!gChosen) ChooseBest();
    return gPath;
}

// A path this processor cannot run leaves the current choice as it is.
void UsePixelPath(PixelPath path) {
    if (!Runs(path)) return;
    gPath = path;
    gCopy = Info(path).copy;
    gChosen = true;
}

std::int32_t CopyUncovered(std::uint32_t* dst, const std::uint32_t* src, std::uint64_t* mask, int from, int count) {
    return gCopy(dst, src, mask, from, count);
}
