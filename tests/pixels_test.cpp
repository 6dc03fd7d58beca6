// The drawing loops on every instruction set this processor runs: runs that start, end and cross
// the 64-pixel words of the coverage mask and the frame's edges, drawn back to front, over a fill
// colour, and front to back under a mask that something covers already in part.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "shell/platform/ImageList.h"
#include "shell/platform/Pixels.h"

namespace {

constexpr int kW = 200;
constexpr TColor kSentinel = 0x010203;
constexpr TColor kComb = 0x00AA00;
constexpr TColor kFill = 0x777777;

// A one-row image n pixels wide: every seventh pixel transparent, the others coloured by column.
TImageList RowImage(int n, TColor base, int clearEvery) {
    TBitmap row(n, 1);
    for (int x = 0; x < n; ++x) row.SetPixel(x, 0, x % clearEvery == clearEvery - 1 ? clYellow : base + static_cast<TColor>(x));
    TImageList list;
    list.SetWidth(n);
    list.SetHeight(1);
    list.AddMasked(row, clYellow);
    return list;
}

bool Opaque(int px, int clearEvery) { return px % clearEvery != clearEvery - 1; }

struct PathGuard {
    PixelPath chosen = CurrentPixelPath();
    ~PathGuard() { UsePixelPath(chosen); }
};

TEST(PixelLoops, RunsAcrossWordEdgesOnEveryPath) {
    PathGuard guard;
    const int widths[] = {1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 150, 200};
    const int places[] = {-140, -70, -1, 0, 1, 47, 63, 64, 65, 127, 128, 199, 200};
    const TImageList comb = RowImage(kW, kComb, 3);  // every third pixel transparent
    for (PixelPath path : AvailablePixelPaths()) {
        UsePixelPath(path);
        for (int n : widths) {
            const TImageList image = RowImage(n, 0x100000, 7);
            for (int x : places) {
                SCOPED_TRACE(std::string(PixelPathName(path)) + ", width " + std::to_string(n) + " at " + std::to_string(x));
                const auto mine = [&](int fx) { return fx - x >= 0 && fx - x < n && Opaque(fx - x, 7); };
                const auto colour = [&](int fx) { return 0x100000 + static_cast<TColor>(fx - x); };

                // Back to front, on row 1 only.
                TBitmap frame(kW, 3);
                TCanvas(frame).FillRect(0, 0, kW, 3, kSentinel);
                {
                    TCanvas canvas(frame);
                    image.Draw(canvas, x, 1, 0);
                }
                for (int fx = 0; fx < kW; ++fx) {
                    ASSERT_EQ(frame.Pixel(fx, 1), mine(fx) ? colour(fx) : kSentinel) << "back to front, x " << fx;
                    ASSERT_EQ(frame.Pixel(fx, 0), kSentinel);
                    ASSERT_EQ(frame.Pixel(fx, 2), kSentinel);
                }

                // Over a fill colour: every pixel of the rows written.
                image.DrawOverFill(frame, x, 1, 0, kFill);
                for (int fx = 0; fx < kW; ++fx) {
                    ASSERT_EQ(frame.Pixel(fx, 1), mine(fx) ? colour(fx) : kFill) << "over fill, x " << fx;
                    ASSERT_EQ(frame.Pixel(fx, 0), kFill);
                    ASSERT_EQ(frame.Pixel(fx, 2), kFill);
                }

                // Front to back: the comb came first and keeps its pixels; the image fills only
                // what the comb left open; white fills the rest.
                TCanvas(frame).FillRect(0, 0, kW, 3, kSentinel);
                CoverageMask mask;
                mask.Reset(kW, 1, 1);
                comb.DrawUncovered(frame, mask, 0, 1, 0);
                image.DrawUncovered(frame, mask, x, 1, 0);
                int open = 0;
                for (int fx = 0; fx < kW; ++fx) {
                    const bool combHere = Opaque(fx, 3);
                    const TColor want = combHere ? kComb + static_cast<TColor>(fx) : mine(fx) ? colour(fx) : kSentinel;
                    ASSERT_EQ(frame.Pixel(fx, 1), want) << "front to back, x " << fx;
                    ASSERT_EQ(frame.Pixel(fx, 0), kSentinel) << "a row outside the mask";
                    open += !combHere && !mine(fx);
                }
                ASSERT_EQ(mask.OpenInRow(1), open);
                ASSERT_EQ(mask.Open(), open);
                FillUncovered(frame, mask, clWhite);
                ASSERT_TRUE(mask.AllCovered());
                for (int fx = 0; fx < kW; ++fx) {
                    if (!Opaque(fx, 3) && !mine(fx)) {
                        ASSERT_EQ(frame.Pixel(fx, 1), clWhite) << "finished, x " << fx;
                    }
                }
            }
        }
    }
}

TEST(PixelLoops, ThePortablePathIsAlwaysThereAndUnknownPathsAreIgnored) {
    PathGuard guard;
    ASSERT_FALSE(AvailablePixelPaths().empty());
    EXPECT_EQ(AvailablePixelPaths().front(), PixelPath::Portable);
    // The best path is the one chosen at start-up.
    EXPECT_EQ(guard.chosen, AvailablePixelPaths().back());
    for (PixelPath p : {PixelPath::Portable, PixelPath::Avx2, PixelPath::Avx512, PixelPath::Simd128}) {
        UsePixelPath(PixelPath::Portable);
        UsePixelPath(p);
        const bool runs = std::find(AvailablePixelPaths().begin(), AvailablePixelPaths().end(), p) != AvailablePixelPaths().end();
        EXPECT_EQ(CurrentPixelPath(), runs ? p : PixelPath::Portable) << PixelPathName(p);
    }
}

TEST(ChangedRect, TheSmallestRectangleAroundEveryDifference) {
    constexpr int kW = 37, kH = 5;  // wider than two blocks of compared pixels, with a tail
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // x, y
        std::optional<PixelRect> rect;
    };
    const Case cases[] = {
        {"equal pictures", {}, std::nullopt},
        {"the first pixel", {{0, 0}}, PixelRect{0, 0, 1, 1}},
        {"the last pixel", {{kW - 1, kH - 1}}, PixelRect{kW - 1, kH - 1, 1, 1}},
        {"a pixel past the compared blocks", {{33, 2}}, PixelRect{33, 2, 1, 1}},
        {"pixels in rows apart", {{20, 1}, {3, 3}, {16, 3}}, PixelRect{3, 1, 18, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> was(kW * kH, 0xFF102030u), now = was;
        for (const auto& [x, y] : c.changed) now[static_cast<std::size_t>(y * kW + x)] ^= 0x00000100u;
        const std::optional<PixelRect> r = ChangedRect(now.data(), was.data(), kW, kH);
        ASSERT_EQ(r.has_value(), c.rect.has_value()) << c.what;
        if (!r) continue;
        EXPECT_EQ((std::vector<int>{r->left, r->top, r->width, r->height}),
                  (std::vector<int>{c.rect->left, c.rect->top, c.rect->width, c.rect->height}))
            << c.what;
    }
}

}  // namespace
