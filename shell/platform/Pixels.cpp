// The coverage mask, the drawing loops once per instruction set (PixelLoops.inc), and the choice
// of the loops that the processor runs best.
#include "shell/platform/Pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
#define QW_X86_LOOPS 1
#include <immintrin.h>
#endif
// WebAssembly's 128-bit vectors, when the build enables them (the web engine's does).
#if defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)
#define QW_WASM_LOOPS 1
#include <wasm_simd128.h>
#endif

void CoverageMask::Reset(int width, int firstRow, int rows) {
    width = std::max(width, 0);
    rows = std::max(rows, 0);
    FFirstRow = firstRow;
    FWordsPerRow = (static_cast<std::size_t>(width) + 63) / 64 + 1;  // a spare word for the loops
    const std::size_t words = FWordsPerRow * static_cast<std::size_t>(rows);
    if (FBits.size() < words) FBits.resize(words);
    if (FOpen.size() < static_cast<std::size_t>(rows)) FOpen.resize(static_cast<std::size_t>(rows));
    std::fill(FBits.begin(), FBits.begin() + static_cast<std::ptrdiff_t>(words), 0);
    std::fill(FOpen.begin(), FOpen.begin() + rows, width);
    FWidth = width;
    FRows = rows;
    FTotalOpen = static_cast<std::int64_t>(width) * rows;
}

namespace {

struct Loops {
    void (*drawRuns)(TBitmap&, const ImageRuns&, int, int, int, int);
    void (*overFill)(TBitmap&, const ImageRuns*, int, int, std::uint32_t, int, int);
    void (*uncovered)(TBitmap&, CoverageMask&, const ImageRuns&, int, int, int, int);
    void (*fillUncovered)(TBitmap&, CoverageMask&, std::uint32_t);
};

// The spans of consecutive set bits of open, each as f(first, length).
template <class F>
inline void ForEachSpan(std::uint64_t open, F&& f) {
    while (open != 0) {
        const int s = __builtin_ctzll(open);
        const std::uint64_t rest = ~(open >> s);
        const int len = rest != 0 ? __builtin_ctzll(rest) : 64;
        f(s, len);
        open = s + len >= 64 ? 0 : open & (~std::uint64_t{0} << (s + len));
    }
}

// Any processor: copies and fills of whole spans.
namespace portable {

#define QW_TARGET

inline void CopyPixels(std::uint32_t* d, const std::uint32_t* s, int n) {
    if (n > 0) std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
}
inline void FillPixels(std::uint32_t* d, std::uint32_t v, int n) {
    if (n > 0) std::fill_n(d, n, v);
}
inline void CopyOpen(std::uint32_t* d, const std::uint32_t* s, std::uint64_t open, int) {
    ForEachSpan(open, [&](int from, int n) { CopyPixels(d + from, s + from, n); });
}
inline void FillOpen(std::uint32_t* d, std::uint32_t v, std::uint64_t open, int) {
    ForEachSpan(open, [&](int from, int n) { FillPixels(d + from, v, n); });
}

#include "shell/platform/PixelLoops.inc"
#undef QW_TARGET

}  // namespace portable

#ifdef QW_X86_LOOPS

// AVX2: eight pixels a vector; partial vectors through masked loads and stores (a masked-off
// lane touches no memory).
namespace avx2 {

#define QW_TARGET __attribute__((target("avx2,popcnt")))

QW_TARGET inline __m256i FirstLanes(int m) {  // lanes below m set, 0 <= m <= 8
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
QW_TARGET inline __m256i BitLanes(unsigned k) {  // lane i set where bit i of k is
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(k)), bit), bit);
}
QW_TARGET inline void CopyPixels(std::uint32_t* d, const std::uint32_t* s, int n) {
    int q = 0;
    for (; q + 8 <= n; q += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + q)));
    if (q < n) {
        const __m256i m = FirstLanes(n - q);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + q), m, _mm256_maskload_epi32(reinterpret_cast<const int*>(s + q), m));
    }
}
QW_TARGET inline void FillPixels(std::uint32_t* d, std::uint32_t v, int n) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(v));
    int q = 0;
    for (; q + 8 <= n; q += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q), c);
    if (q < n) _mm256_maskstore_epi32(reinterpret_cast<int*>(d + q), FirstLanes(n - q), c);
}
QW_TARGET inline void CopyOpen(std::uint32_t* d, const std::uint32_t* s, std::uint64_t open, int n) {
    for (int q = 0; q < n; q += 8) {
        const auto k = static_cast<unsigned>((open >> q) & 0xFF);
        if (k == 0xFF) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + q), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + q)));
        } else if (k != 0) {
            const __m256i m = BitLanes(k);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d + q), m, _mm256_maskload_epi32(reinterpret_cast<const int*>(s + q), m));
        }
    }
}
QW_TARGET inline void FillOpen(std::uint32_t* d, std::uint32_t v, std::uint64_t open, int n) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(v));
    for (int q = 0; q < n; q += 8) {
        const auto k = static_cast<unsigned>((open >> q) & 0xFF);
        if (k != 0) _mm256_maskstore_epi32(reinterpret_cast<int*>(d + q), BitLanes(k), c);
    }
}

#include "shell/platform/PixelLoops.inc"
#undef QW_TARGET

}  // namespace avx2

// AVX-512: sixteen pixels a vector, the open bits or the run's length being the store's mask.
namespace avx512 {

#define QW_TARGET __attribute__((target("avx512f,avx2,popcnt")))

QW_TARGET inline __mmask16 FirstBits(int m) { return static_cast<__mmask16>((1u << m) - 1); }  // 0 <= m <= 16
QW_TARGET inline void CopyPixels(std::uint32_t* d, const std::uint32_t* s, int n) {
    int q = 0;
    for (; q + 16 <= n; q += 16) _mm512_storeu_si512(d + q, _mm512_loadu_si512(s + q));
    if (q < n) {
        const __mmask16 k = FirstBits(n - q);
        _mm512_mask_storeu_epi32(d + q, k, _mm512_maskz_loadu_epi32(k, s + q));
    }
}
QW_TARGET inline void FillPixels(std::uint32_t* d, std::uint32_t v, int n) {
    const __m512i c = _mm512_set1_epi32(static_cast<int>(v));
    int q = 0;
    for (; q + 16 <= n; q += 16) _mm512_storeu_si512(d + q, c);
    if (q < n) _mm512_mask_storeu_epi32(d + q, FirstBits(n - q), c);
}
// A group with nothing open is skipped: a masked store costs its time even when it stores nothing.
QW_TARGET inline void CopyOpen(std::uint32_t* d, const std::uint32_t* s, std::uint64_t open, int n) {
    for (int q = 0; q < n; q += 16) {
        const auto k = static_cast<__mmask16>(open >> q);
        if (k != 0) _mm512_mask_storeu_epi32(d + q, k, _mm512_maskz_loadu_epi32(k, s + q));
    }
}
QW_TARGET inline void FillOpen(std::uint32_t* d, std::uint32_t v, std::uint64_t open, int n) {
    const __m512i c = _mm512_set1_epi32(static_cast<int>(v));
    for (int q = 0; q < n; q += 16) {
        const auto k = static_cast<__mmask16>(open >> q);
        if (k != 0) _mm512_mask_storeu_epi32(d + q, k, c);
    }
}

#include "shell/platform/PixelLoops.inc"
#undef QW_TARGET

}  // namespace avx512

#endif

#ifdef QW_WASM_LOOPS

// WebAssembly SIMD128: four pixels a vector. It has no masked store: a run's last pixels are one
// vector that overlaps the ones before (the same values again), and the open pixels of a piece are
// copied span by span.
namespace simd128 {

#define QW_TARGET

inline void CopyPixels(std::uint32_t* d, const std::uint32_t* s, int n) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) d[i] = s[i];
        return;
    }
    int q = 0;
    for (; q + 4 <= n; q += 4) wasm_v128_store(d + q, wasm_v128_load(s + q));
    if (q < n) wasm_v128_store(d + n - 4, wasm_v128_load(s + n - 4));
}
inline void FillPixels(std::uint32_t* d, std::uint32_t v, int n) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) d[i] = v;
        return;
    }
    const v128_t c = wasm_u32x4_splat(v);
    int q = 0;
    for (; q + 4 <= n; q += 4) wasm_v128_store(d + q, c);
    if (q < n) wasm_v128_store(d + n - 4, c);
}
// Open pixels come in spans: each copied or filled as a run of its own.
inline void CopyOpen(std::uint32_t* d, const std::uint32_t* s, std::uint64_t open, int) {
    if (open == ~std::uint64_t{0}) {
        CopyPixels(d, s, 64);
        return;
    }
    ForEachSpan(open, [&](int from, int n) { CopyPixels(d + from, s + from, n); });
}
inline void FillOpen(std::uint32_t* d, std::uint32_t v, std::uint64_t open, int) {
    ForEachSpan(open, [&](int from, int n) { FillPixels(d + from, v, n); });
}

#include "shell/platform/PixelLoops.inc"
#undef QW_TARGET

}  // namespace simd128

#endif

struct PathInfo {
    PixelPath path;
    const char* name;
    const Loops* loops;
};

constexpr PathInfo kPaths[] = {
    {PixelPath::Portable, "portable", &portable::kLoops},
#ifdef QW_X86_LOOPS
    {PixelPath::Avx2, "avx2", &avx2::kLoops},
    {PixelPath::Avx512, "avx512", &avx512::kLoops},
#endif
#ifdef QW_WASM_LOOPS
    {PixelPath::Simd128, "simd128", &simd128::kLoops},
#endif
};

bool Runs(PixelPath path) {
    if (path == PixelPath::Portable) return true;
#ifdef QW_X86_LOOPS
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (path == PixelPath::Avx2) return avx2;
    if (path == PixelPath::Avx512) return avx2 && __builtin_cpu_supports("avx512f");
#endif
#ifdef QW_WASM_LOOPS
    if (path == PixelPath::Simd128) return true;  // chosen when the engine was built
#endif
    return false;
}

const PathInfo* Find(PixelPath path) {
    for (const PathInfo& p : kPaths)
        if (p.path == path) return &p;
    return nullptr;
}

struct Available {
    std::array<PixelPath, std::size(kPaths)> paths{};
    std::size_t count = 0;
};

const Available& AvailablePaths() {
    static const Available available = [] {
        Available a;
        for (const PathInfo& p : kPaths)
            if (Runs(p.path)) a.paths[a.count++] = p.path;
        return a;
    }();
    return available;
}

// The loops in use: the best path the processor runs, chosen at the first draw.
const PathInfo* gPath = nullptr;

const Loops& Use() {
    if (gPath == nullptr) {
        const Available& a = AvailablePaths();
        gPath = Find(a.paths[a.count - 1]);
    }
    return *gPath->loops;
}

}  // namespace

const char* PixelPathName(PixelPath path) {
    switch (path) {
        case PixelPath::Portable: return "portable";
        case PixelPath::Avx2: return "avx2";
        case PixelPath::Avx512: return "avx512";
        case PixelPath::Simd128: return "simd128";
    }
    return "?";
}

std::span<const PixelPath> AvailablePixelPaths() {
    const Available& a = AvailablePaths();
    return {a.paths.data(), a.count};
}

PixelPath CurrentPixelPath() {
    Use();
    return gPath->path;
}

void UsePixelPath(PixelPath path) {
    if (Runs(path)) gPath = Find(path);
}

void DrawRuns(TBitmap& frame, const ImageRuns& image, int x, int y, int rowFrom, int rowTo) {
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, frame.Height());
    if (rowFrom < rowTo) Use().drawRuns(frame, image, x, y, rowFrom, rowTo);
}

void DrawRunsOverFill(TBitmap& frame, const ImageRuns* image, int x, int y, TColor fill, int rowFrom, int rowTo) {
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, frame.Height());
    if (rowFrom < rowTo) Use().overFill(frame, image, x, y, StoredPixel(fill), rowFrom, rowTo);
}

void DrawRunsUncovered(TBitmap& frame, CoverageMask& mask, const ImageRuns& image, int x, int y, int rowFrom,
                       int rowTo) {
    Use().uncovered(frame, mask, image, x, y, rowFrom, rowTo);
}

void FillUncovered(TBitmap& frame, CoverageMask& mask, TColor fill) { Use().fillUncovered(frame, mask, StoredPixel(fill)); }

namespace {

// The first column where two rows of n pixels differ, or n: blocks of pixels compared at once,
// then the block's pixels one by one.
int FirstDifference(const std::uint32_t* a, const std::uint32_t* b, int n) {
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= n; x += kBlock) {
        std::uint32_t d = 0;
        for (int i = 0; i < kBlock; ++i) d |= a[x + i] ^ b[x + i];
        if (d != 0) break;
    }
    while (x < n && a[x] == b[x]) ++x;
    return x;
}

}  // namespace

std::optional<PixelRect> ChangedRect(const std::uint32_t* now, const std::uint32_t* was, int width, int height) {
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* a = now + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint32_t* b = was + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const int first = FirstDifference(a, b, width);
        if (first == width) continue;
        int last = width - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return std::nullopt;
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}
