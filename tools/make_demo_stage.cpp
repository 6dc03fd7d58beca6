// make_demo_stage: paints the art of the demo stage "Rosehip Cottage" (background, attribute map
// and sprite sheets) and writes it as 24-bit BMP files into the given folder.
//
//   make_demo_stage [OUT_DIR]        (default: examples/stage4)
//
// Everything is drawn by code with a few anti-aliased shape fills, so the art can be changed and
// rebuilt without any image editor. Standard library only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/BmpWriter.h"

namespace {

// Single-precision pi; rotEllipse and the leaf angles use it to turn degrees into radians, and the
// pond and flower-bed rings use it for a full turn.
constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------------------------------------
// Colours and layers

struct Col {
    // Channels stay float while painting, so mixes and premultiplied sums keep their fractions.
    // Only to8 rounds and clamps them, at output.
    float r, g, b;  // 0..255
};

// Because t is clamped, a blend never overshoots either colour. Many callers pass noise offsets
// such as (n - 0.45) * 0.9, and any negative result just returns `a` unchanged. For example,
// mix(black, white, 1.4) gives white.
Col mix(Col a, Col b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// There is no clamp here. Factors below 1 darken a colour, and Layer::colour passes 1/alpha, which
// can push channels above 255 until to8 clamps them.
Col scale(Col c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// The defaulted equality is what painted() uses to spot a colour that rounded to exactly kMask.
struct Rgb8 {
    std::uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

// The engine's mask colour: exact yellow is transparent in backgrounds and sprites.
constexpr Rgb8 kMask{255, 255, 0};
// The attribute map's two walkable colours; everything else is a wall.
constexpr Rgb8 kWalk{255, 0, 0};
// groundAt decides which of these colours, or a wall colour, each map pixel gets, and
// makeAttributeMap writes it.
constexpr Rgb8 kBehind{0, 0, 255};

// A picture being painted: premultiplied colour with coverage, so sprites can start transparent.
struct Layer {
    // Size in pixels. Both vectors are row-major with w * h entries.
    int w, h;
    // Premultiplied colour: each channel already multiplied by the pixel's coverage in `a`.
    std::vector<Col> c;
    // Coverage from 0 (untouched) to 1 (fully painted).
    std::vector<float> a;

    // Every pixel starts black with zero coverage, so a sprite layer is transparent until
    // something is blended onto it.
    Layer(int width, int height) : w(width), h(height), c(std::size_t(width) * height, Col{0, 0, 0}), a(std::size_t(width) * height, 0.0f) {}

    // Premultiplied "over" compositing: the new colour takes weight alpha and the old content
    // keeps (1 - alpha), and coverage builds up the same way. Example: on an empty pixel, red at
    // 0.5 stores c = (127.5, 0, 0) and a = 0.5, and colour() divides back to (255, 0, 0).
    // Coordinates off the layer and non-positive alpha are ignored, so painters may overshoot the
    // edges freely.
    void blend(int x, int y, Col col, float alpha) {
        if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0) return;
        const std::size_t i = std::size_t(y) * w + x;
        // opacity * n / 16 cannot exceed 1 with the callers' opacities, but the clamp keeps the (1
        // - alpha) weight from going negative anyway.
        alpha = std::min(alpha, 1.0f);
        c[i] = {col.r * alpha + c[i].r * (1 - alpha), col.g * alpha + c[i].g * (1 - alpha),
                col.b * alpha + c[i].b * (1 - alpha)};
        a[i] = alpha + a[i] * (1 - alpha);
    }
    // Undoes the premultiplication to recover the visible colour. Pixels never painted come back
    // black. Unlike blend, there is no bounds check, so x and y must lie on the layer.
    Col colour(int x, int y) const {
        const std::size_t i = std::size_t(y) * w + x;
        return a[i] > 0 ? scale(c[i], 1.0f / a[i]) : Col{0, 0, 0};
    }
    // Reads coverage with no bounds check. finishCell and makeBackground read it to decide what is
    // solid or covered.
    float alpha(int x, int y) const { return a[std::size_t(y) * w + x]; }
};

using Inside = std::function<bool(float, float)>;
using Shade = std::function<Col(float, float)>;

// Fills the part of the box [x0,x1) x [y0,y1) for which `in` holds, 4 x 4 samples a pixel.
void paint(Layer& L, float x0, float y0, float x1, float y1, const Inside& in, const Shade& shade,
           float opacity = 1.0f) {
    // The box is rounded outward to whole pixels and clipped to the layer. For example, x0 = -3.2
    // floors to -4 and becomes 0, and x1 = 700.5 ceils to 701 and becomes L.w.
    const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(L.w, int(std::ceil(x1))), iy1 = std::min(L.h, int(std::ceil(y1)));
    // Only pixels inside the box are tested, so a shape's `in` test only matters within its
    // bounding box.
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // n counts how many of the 16 sub-samples fall inside the shape. The samples sit at
            // offsets 0.125, 0.375, 0.625 and 0.875 in each direction.
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (in(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++n;
            // Coverage is n/16 scaled by opacity; for example, 8 hits at opacity 0.8 blend at 0.4.
            // The shade is evaluated once, at the pixel centre, not per sample.
            if (n) L.blend(x, y, shade(x + 0.5f, y + 0.5f), opacity * n / 16.0f);
        }
}
// Flat-colour form: it wraps the colour in a Shade that ignores its position.
void paint(Layer& L, float x0, float y0, float x1, float y1, const Inside& in, Col col, float opacity = 1.0f) {
    paint(L, x0, y0, x1, y1, in, [col](float, float) { return col; }, opacity);
}

// Shapes, each with its bounding box.
struct Shape {
    // The box paint scans. Pixels outside it are never tested, so a shape must be fully contained
    // in its box.
    float x0, y0, x1, y1;
    // True when a point, in layer pixel coordinates, lies inside the shape.
    Inside in;
};

// The box is padded by one pixel on each side, so edge samples whose rounding falls just outside
// the exact extent are still scanned.
Shape ellipse(float cx, float cy, float rx, float ry) {
    return {cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1, [=](float x, float y) {
                const float dx = (x - cx) / rx, dy = (y - cy) / ry;
                return dx * dx + dy * dy <= 1;
            }};
}
// A circle is an ellipse with equal radii.
Shape circle(float cx, float cy, float r) { return ellipse(cx, cy, r, r); }
// A point is rotated by -deg into the ellipse's own axes and then tested like a plain ellipse. The
// box uses the larger radius on both axes, so it contains the ellipse at any angle.
Shape rotEllipse(float cx, float cy, float rx, float ry, float deg) {
    const float s = std::sin(deg * kPi / 180), c = std::cos(deg * kPi / 180);
    const float r = std::max(rx, ry);
    return {cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [=](float x, float y) {
                const float u = ((x - cx) * c + (y - cy) * s) / rx, v = (-(x - cx) * s + (y - cy) * c) / ry;
                return u * u + v * v <= 1;
            }};
}
Shape rect(float x0, float y0, float x1, float y1) {
    return {x0, y0, x1, y1, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }};
}
// Distance from point p to the segment a-b. t is the projection of p onto the segment, clamped to
// [0,1] so the nearest point stays between the ends. A zero-length segment measures to a. Example:
// p = (5,3), a = (0,0), b = (10,0) gives t = 0.5 and a distance of 3.
float segDist(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    const float t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = px - ax - t * vx, dy = py - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}
// A segment thickened by radius r, with round ends. It serves for grass blades, stems, limbs,
// beams and branches.
Shape capsule(float ax, float ay, float bx, float by, float r) {
    return {std::min(ax, bx) - r - 1, std::min(ay, by) - r - 1, std::max(ax, bx) + r + 1, std::max(ay, by) + r + 1,
            [=](float x, float y) { return segDist(x, y, ax, ay, bx, by) <= r; }};
}
// The box comes from the vertex extremes, padded by one pixel. The test is the even-odd crossing
// rule, so self-overlapping outlines leave their doubly covered parts empty.
Shape polygon(std::vector<std::array<float, 2>> p) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& q : p) {
        x0 = std::min(x0, q[0]); y0 = std::min(y0, q[1]);
        x1 = std::max(x1, q[0]); y1 = std::max(y1, q[1]);
    }
    return {x0 - 1, y0 - 1, x1 + 1, y1 + 1, [p](float x, float y) {
                bool in = false;
                // j starts at the last vertex, so the first edge tested runs from the last point
                // back to the first and the outline is closed without repeating a point.
                for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                    if ((p[i][1] > y) != (p[j][1] > y) &&
                        x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
                        in = !in;
                // The first condition only passes when the edge straddles y. Its two end y values
                // therefore differ, and the division in the crossing test never divides by zero.
                return in;
            }};
}
// Union of two shapes. The combined box covers both parts.
Shape unite(Shape a, Shape b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1),
            [a, b](float x, float y) { return a.in(x, y) || b.in(x, y); }};
}
// The result lies inside `a`, so a's box is enough.
Shape cut(Shape a, Shape b) {  // a without b
    return {a.x0, a.y0, a.x1, a.y1, [a, b](float x, float y) { return a.in(x, y) && !b.in(x, y); }};
}
// Keeps a's box even where b is smaller; paint merely tests a few more pixels.
Shape clip(Shape a, Shape b) {  // a within b
    return {a.x0, a.y0, a.x1, a.y1, [a, b](float x, float y) { return a.in(x, y) && b.in(x, y); }};
}

// Paints a shape in one colour. Opacity below 1 makes a translucent wash, as with the shadows and
// the grass blades.
void fill(Layer& L, const Shape& s, Col col, float opacity = 1.0f) { paint(L, s.x0, s.y0, s.x1, s.y1, s.in, col, opacity); }
// Same as the flat form, with a per-pixel shade function.
void fill(Layer& L, const Shape& s, const Shade& sh, float opacity = 1.0f) { paint(L, s.x0, s.y0, s.x1, s.y1, s.in, sh, opacity); }

// A round blob lit from the upper left: light on the lit side, dark away from it.
Shade litBall(float cx, float cy, float r, Col light, Col base, Col dark) {
    // The captured values are copies, so the returned shade stays valid after the caller's locals
    // are gone.
    return [=](float x, float y) {
        // (0.6, 0.8) is a unit vector, so d reaches ±1 exactly at distance r along it. For
        // example, the centre gives d = 0 and the base colour. A point r away towards the upper
        // left gives d = -1 and the full light colour.
        const float d = ((x - cx) * 0.6f + (y - cy) * 0.8f) / r;  // -1 lit .. 1 shaded
        return d < 0 ? mix(base, light, -d) : mix(base, dark, d);
    };
}
// t runs from 0 at y0 to 1 at y1. mix clamps it, so rows beyond either end keep the end colour;
// the sky gradient stops at 215 even though the rect reaches 260.
Shade vgrad(float y0, Col top, float y1, Col bottom) {
    return [=](float, float y) { return mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// ---------------------------------------------------------------------------------------------
// Noise: a fixed hash, so the art comes out the same on every run.

std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Folds the seed and both coordinates into one 32-bit value, then scrambles it with shifts and
    // multiplies. The same three inputs always give the same result, which keeps every run's art
    // identical.
    std::uint32_t h = seed * 0x9E3779B9u ^ std::uint32_t(x) * 0x85EBCA6Bu ^ std::uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
    return h;
}
// Keeps the low 24 bits and divides by 2^24. Every result is then exactly representable in float
// and lies in [0, 1); for example, 0xFFFFFF gives 0.99999994.
float rnd(std::int32_t x, std::int32_t y, std::uint32_t seed) { return (hash3(x, y, seed) & 0xFFFFFF) / float(0x1000000); }

// Random values at the four surrounding integer lattice points, blended by the point's position
// inside the cell.
float valueNoise(float x, float y, std::uint32_t seed) {
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Smoothstep 3f² - 2f³ flattens the weight at the cell borders so no creases show along
    // lattice lines. For example, f = 0.25 becomes 0.15625, and f = 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = rnd(xi, yi, seed), b = rnd(xi + 1, yi, seed), c = rnd(xi, yi + 1, seed), d = rnd(xi + 1, yi + 1, seed);
    // Bilinear interpolation in expanded form. With fx = fy = 0 it returns a; with fx = 1 and fy =
    // 0 it returns b.
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}
// Four octaves with doubling frequency and halving amplitude (0.5, 0.25, 0.125, 0.0625). The total
// is therefore below 0.9375. Each octave's seed is offset by 17, so the layers do not repeat one
// another.
float fbm(float x, float y, std::uint32_t seed) {
    float s = 0, amp = 0.5f, f = 1;
    for (int o = 0; o < 4; ++o, amp *= 0.5f, f *= 2) s += amp * valueNoise(x * f, y * f, seed + o * 17);
    return s;  // about 0..1
}

// A small sequence of numbers for placing scattered things.
struct Dice {
    // A counter. Each draw hashes it with fixed y and seed values and then advances it, so a
    // Dice's whole sequence depends only on its start value. Dice started at nearby values walk
    // through the same numbers, offset by the difference.
    std::uint32_t n;
    float next() { return rnd(int(n++), 7, 99); }
    // Uniform in [lo, hi). Each call uses up one number from the sequence.
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// ---------------------------------------------------------------------------------------------
// Output

// Writes the picture as a 24-bit BMP file, with the program's own writer.
bool writeBmp(const std::string& path, int w, int h, const std::vector<Rgb8>& px) {
    // px must hold w * h colours, row-major. Each pixel is packed with red in the low byte, green
    // in the next and blue in the third.
    TBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb8 p = px[std::size_t(y) * w + x];
            bmp.SetPixel(x, y, TColor(p.r) | TColor(p.g) << 8 | TColor(p.b) << 16);
        }
    // The program's own encoder builds the whole file image in memory. It is then written in one
    // call, and the stream's state after the write is the success result.
    const std::string bytes = EncodeBmp(bmp);
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

std::uint8_t to8(float v) { return std::uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }

// Painted colour to bytes. Pure yellow is kept for the holes and the sprite mask only.
Rgb8 painted(Col c) {
    // A painted colour that rounds to exactly (255, 255, 0) would turn transparent in the engine.
    // Its green is lowered to 250 instead; for example, (255, 254.6, 0) is written as (255, 250,
    // 0).
    Rgb8 p{to8(c.r), to8(c.g), to8(c.b)};
    if (p == kMask) p.g = 250;
    return p;
}

// A sprite cell: opaque where at least half covered, the mask colour elsewhere, and a one-pixel
// outline around the opaque part so the figure reads against any background.
struct Cell {
    // Cell size in pixels.
    int w, h;
    // Output colours, kMask where the cell is transparent.
    std::vector<Rgb8> px;
    // True where a pixel came from the layer; outline pixels are not marked.
    std::vector<bool> solid;
};

// Pixels with at least half coverage take their painted colour, and all others stay kMask. With an
// outline colour given, each non-solid pixel that touches a solid one on any of its four sides
// becomes the outline.
Cell finishCell(const Layer& L, std::optional<Col> outline) {
    Cell c{L.w, L.h, std::vector<Rgb8>(std::size_t(L.w) * L.h, kMask), std::vector<bool>(std::size_t(L.w) * L.h, false)};
    for (int y = 0; y < L.h; ++y)
        for (int x = 0; x < L.w; ++x)
            if (L.alpha(x, y) >= 0.5f) {
                c.px[std::size_t(y) * L.w + x] = painted(L.colour(x, y));
                c.solid[std::size_t(y) * L.w + x] = true;
            }
    if (outline) {
        // The ring is collected in its own pass and never marked solid. Outline pixels therefore
        // never spread the outline further, and it stays one pixel thick.
        std::vector<bool> ring(c.solid.size(), false);
        for (int y = 0; y < L.h; ++y)
            for (int x = 0; x < L.w; ++x) {
                if (c.solid[std::size_t(y) * L.w + x]) continue;
                // Neighbours off the cell count as not solid, so an opaque pixel on the border
                // gets no outline beyond the edge.
                auto at = [&](int u, int v) { return u >= 0 && v >= 0 && u < L.w && v < L.h && c.solid[std::size_t(v) * L.w + u]; };
                if (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)) ring[std::size_t(y) * L.w + x] = true;
            }
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (ring[i]) c.px[i] = painted(*outline);
    }
    return c;
}

// Flips the colours left to right: column x takes column w - 1 - x. A right-facing figure becomes
// its left-facing twin.
Cell mirrored(const Cell& c) {
    Cell m = c;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) m.px[std::size_t(y) * c.w + x] = c.px[std::size_t(y) * c.w + (c.w - 1 - x)];
    return m;
}

// A sheet: one column per animation frame, one row per direction.
struct Sheet {
    // Cell size, then the number of cell columns (frames) and rows.
    int cw, ch, cols, rows;
    std::vector<Rgb8> px;
    // The whole sheet starts as mask colour, so any area no cell covers is transparent.
    Sheet(int cellW, int cellH, int columns, int rowCount)
        : cw(cellW), ch(cellH), cols(columns), rows(rowCount), px(std::size_t(cellW) * columns * cellH * rowCount, kMask) {}
    // Copies a cell into grid position (col, row); a sheet row is cw * cols pixels wide. For
    // example, in Pip's sheet (32 x 48 cells, 5 columns), cell (2, 1) starts at pixel x = 64, y =
    // 48. The cell must be at least cw x ch.
    void put(int col, int row, const Cell& c) {
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                px[std::size_t(row * ch + y) * (cw * cols) + col * cw + x] = c.px[std::size_t(y) * c.w + x];
    }
    // The sheet is written as one image, cw * cols wide and ch * rows tall.
    bool write(const std::string& path) const { return writeBmp(path, cw * cols, ch * rows, px); }
};


// ---------------------------------------------------------------------------------------------
// The scene's layout. The background and the attribute map are both drawn from these, so the
// walkable ground always matches the picture.

constexpr int kW = 640, kH = 480;

// The cottage: front wall, windows and the doorway are holes the player is seen through when
// it walks inside, behind the wall.
constexpr float kWallL = 40, kWallR = 270, kWallT = 168, kWallB = 302;
// Edges in background pixels, with x1 and y1 exclusive where tested.
struct Box { float x0, y0, x1, y1; };
// The two window panes. Inside these boxes, only pixels nothing was painted over become holes.
constexpr Box kWinL{60, 198, 108, 250}, kWinR{202, 198, 250, 250};
// With a width of 36, the arch has radius 18 and centre (154, 228). inDoorway makes the opening,
// and groundAt's column x = 148..164 runs through it.
constexpr Box kDoor{136, 210, 172, 300};  // the opening; its top is round
// The chimney stands from y = 42 down to 96, over the roof.
constexpr float kChimneyX0 = 198, kChimneyX1 = 222, kChimneyTop = 42;

// The oak, the pond with its fountain, and the tulip bed.
constexpr float kTreeX = 500, kTreeBase = 320;
// The pond ellipse: centre and radii. The water fill, the stone ring, the grass and flower
// exclusions and the map's wall all grow from these numbers.
constexpr float kPondX = 525, kPondY = 412, kPondRX = 86, kPondRY = 33;
// The tulip bed ellipse, used the same way as the pond.
constexpr float kBedX = 110, kBedY = 425, kBedRX = 74, kBedRY = 26;
// The row where the fence posts stand. Bushes are clipped above it.
constexpr float kFenceBase = 246;

// Two sines add up to 168 ± 20, so the far ridge stays within y = 148..188.
float farHill(float x) { return 168 + 14 * std::sin(0.011f * x + 0.6f) + 6 * std::sin(0.037f * x + 1.3f); }
// 193 ± 12, so the nearer ridge stays within y = 181..205, below most of the far hills.
float midHill(float x) { return 193 + 8 * std::sin(0.008f * x + 2.2f) + 4 * std::sin(0.029f * x); }
// The meadow's upper edge, between y = 211 and 217. The map treats pixels above it as sky.
float meadowTop(float x) { return 214 + 3 * std::sin(0.02f * x); }

// A rectangle whose upper part is a semicircle. Below the arch centre (y >= 228), the rectangle
// decides. Above it, the point must lie within radius 18 of (154, 228). For example, (140, 215)
// gives 14² + 13² = 365 > 324, so it is outside.
bool inDoorway(float x, float y) {
    if (x < kDoor.x0 || x >= kDoor.x1 || y >= kDoor.y1) return false;
    const float r = (kDoor.x1 - kDoor.x0) / 2, cx = kDoor.x0 + r, cy = kDoor.y0 + r;
    if (y >= cy) return true;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
// grow widens both radii by the same number of pixels. For example, grow 9 gives radii 95 and 42,
// which covers the stones set at radius + 3.
bool inPond(float x, float y, float grow = 0) {
    const float dx = (x - kPondX) / (kPondRX + grow), dy = (y - kPondY) / (kPondRY + grow);
    return dx * dx + dy * dy <= 1;
}
// Same test for the tulip bed. Callers grow it by 3, 5 or 8 to keep grass, walking and flowers off
// its stone border.
bool inBed(float x, float y, float grow = 0) {
    const float dx = (x - kBedX) / (kBedRX + grow), dy = (y - kBedY) / (kBedRY + grow);
    return dx * dx + dy * dy <= 1;
}

// The garden path: a curve from the doorstep down to the bottom edge, widening as it comes near.
struct PathPoint { float x, y, r; };
// A cubic Bézier from the doorstep (154, 302) to (348, 500), below the bottom edge, so the path
// runs off the picture. Its 121 samples have t stepping by 1/120, and the radius grows from 17 to
// 42 as t goes from 0 to 1.
std::vector<PathPoint> pathCurve() {
    std::vector<PathPoint> pts;
    const float p[4][2] = {{154, 302}, {150, 372}, {335, 372}, {348, 500}};
    for (int i = 0; i <= 120; ++i) {
        const float t = i / 120.0f, u = 1 - t;
        const float x = u * u * u * p[0][0] + 3 * u * u * t * p[1][0] + 3 * u * t * t * p[2][0] + t * t * t * p[3][0];
        const float y = u * u * u * p[0][1] + 3 * u * u * t * p[1][1] + 3 * u * t * t * p[2][1] + t * t * t * p[3][1];
        pts.push_back({x, y, 17 + 25 * t});
    }
    return pts;
}

// How far inside the path a point lies, in pixels (negative outside).
std::vector<float> pathDepth() {
    // Pixels far from every segment keep -1e9, "far outside"; every test the painters make on it
    // fails.
    std::vector<float> d(std::size_t(kW) * kH, -1e9f);
    const auto pts = pathCurve();
    // Each pair of neighbouring samples is treated as a segment whose radius tapers from one end
    // to the other. Only pixels in its box, padded by the radius plus 2, are visited.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const PathPoint a = pts[i], b = pts[i + 1];
        // The extra 2 pixels make the depth valid down to about -2 outside the rim. paintPath's
        // rim fade starts at -1.5, and the grass test uses -2.
        const float r = std::max(a.r, b.r) + 2;
        for (int y = std::max(0, int(std::min(a.y, b.y) - r)); y < std::min(kH, int(std::max(a.y, b.y) + r) + 1); ++y)
            for (int x = std::max(0, int(std::min(a.x, b.x) - r)); x < std::min(kW, int(std::max(a.x, b.x) + r) + 1); ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float vx = b.x - a.x, vy = b.y - a.y;
                // Same projection as segDist: the nearest point on the segment and its position t
                // along it.
                const float t = std::clamp(((px - a.x) * vx + (py - a.y) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
                const float dist = std::hypot(px - a.x - t * vx, py - a.y - t * vy);
                // The radius is interpolated along the segment, so the edge widens smoothly
                // instead of in steps between samples.
                const float rr = a.r + (b.r - a.r) * t;
                float& cell = d[std::size_t(y) * kW + x];
                // Taking the maximum over all segments gives the depth inside their union. For
                // example, with rr = 20, a pixel 15 away is 5 inside, and one 22 away is -2.
                cell = std::max(cell, rr - dist);
            }
    }
    return d;
}

// What the player may do at a map point.
enum class Ground { Wall, Walk, Behind };

// The tests run in order and the first match wins. The frame border comes first. The indoor strips
// come before the garden test, which would otherwise make them walls. The doorstep links the
// doorway to the garden row at y = 304.
Ground groundAt(int x, int y) {
    // A 6-pixel margin on the left and right and below y = 472 keeps the player's position off the
    // picture's edges. The top needs none, because nothing above y = 254 is walkable except the
    // indoor strips.
    if (x < 6 || x > 633 || y > 472) return Ground::Wall;
    // Inside the cottage, behind the front wall: seen only through the windows and the doorway.
    if (x >= 58 && x <= 252 && y >= 258 && y <= 286) return Ground::Behind;
    // A column through the door opening joins the indoor strip to the doorstep, still behind the
    // wall.
    if (x >= 148 && x <= 164 && y >= 258 && y <= 300) return Ground::Behind;
    if (x >= 148 && x <= 164 && y >= 301 && y <= 303) return Ground::Walk;  // the doorstep
    // The garden is everything from y = 304 down, plus the ground right of the cottage (x >= 290)
    // from y = 254, in front of the fence.
    const bool garden = y >= 304 || (x >= 290 && y >= 254);
    if (!garden) return Ground::Wall;
    // A box covering the trunk and root flare (x = 500 ± 38) down to y = 326, just below the
    // tree's base at 320.
    if (x >= 462 && x <= 538 && y < 326) return Ground::Wall;  // the oak's trunk and roots
    // Growing the pond by 9 also walls off its ring of stones, drawn at radius + 3 with stone
    // radii up to 6.5.
    if (inPond(float(x), float(y), 9)) return Ground::Wall;
    // Growing the bed by 5 covers its stone border, set at radius + 1 with stones up to 4.8.
    if (inBed(float(x), float(y), 5)) return Ground::Wall;
    return Ground::Walk;
}

// ---------------------------------------------------------------------------------------------
// The background

void paintSky(Layer& L) {
    // The sky reaches y = 260, below the lowest hill and meadow top, so no gap shows behind them.
    fill(L, rect(0, 0, kW, 260), vgrad(0, Col{92, 152, 224}, 215, Col{196, 226, 246}));
    // The sun and its glow.
    const float sx = 338, sy = 58;
    // The glow is a blend whose strength falls off exponentially with distance. For example, 0.55
    // at the sun's centre, about 0.20 at 70 pixels and 0.074 at 140. Rows from 230 down are
    // skipped, since later layers cover them.
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = std::hypot(x + 0.5f - sx, y + 0.5f - sy);
            L.blend(x, y, Col{255, 244, 214}, 0.55f * std::exp(-d / 70));
        }
    // The sun disc goes over its glow.
    fill(L, circle(sx, sy, 18), Col{255, 247, 212});
    // Clouds: heaps of puffs, white on top and greyer underneath.
    struct Cloud { float x, y, s; };
    // Each cloud is a centre plus a size factor s that scales its puffs' offsets and radii.
    const Cloud clouds[] = {{92, 40, 1.0f}, {270, 112, 0.55f}, {590, 24, 0.9f}, {430, 92, 0.45f}};
    for (const Cloud& c : clouds) {
        // Each row is a puff's x offset, y offset and radius, before scaling by s. x offsets are
        // also stretched by 1.3 to widen the heap.
        const float puffs[][3] = {{-30, 6, 16}, {-12, -4, 20}, {10, -9, 23}, {32, 0, 18}, {48, 8, 12}, {-44, 10, 10}, {4, 8, 18}, {24, 10, 15}};
        for (auto& p : puffs) {
            // For example, the first cloud (s = 1) puts its largest puff at (105, 31) with radius
            // 27.6.
            const float cx = c.x + p[0] * c.s * 1.3f, cy = c.y + p[1] * c.s, r = p[2] * c.s * 1.2f;
            const float base = c.y + 14 * c.s;
            // Every puff is cut at the same base line, 14 * s below the cloud's centre, which
            // gives the heap a flat bottom.
            Shape s = clip(circle(cx, cy, r), rect(0, 0, kW, base));
            fill(L, s, [=](float, float y) {
                // Each puff fades from white, slightly above its centre, to grey at the base line.
                // Puffs drawn later cover the grey bottoms of earlier ones, so the heap stays
                // light on top.
                return mix(Col{253, 253, 255}, Col{206, 218, 238}, (y - (cy - r * 0.2f)) / (base - cy + r * 0.2f));
            });
        }
    }
}

void paintHills(Layer& L) {
    // Far hills, hazy blue-green.
    for (int x = 0; x < kW; ++x) {
        // The far hills are painted one column at a time, as a 1-pixel-wide rect from the ridge
        // height down to y = 240.
        const float top = farHill(x + 0.5f);
        fill(L, rect(float(x), top, float(x + 1), 240), [&](float, float y) {
            // Noise moves the gradient by up to ±0.2, so the hillside is mottled instead of a
            // smooth band.
            const float n = fbm(x * 0.05f, y * 0.05f, 3);
            return mix(Col{150, 192, 190}, Col{128, 176, 166}, (y - top) / 30 + (n - 0.5f) * 0.4f);
        });
        const float frac = top - std::floor(top);
        // The pixel holding the ridge line gets an extra blend in the hill colour with weight 1 -
        // frac; for example, a top of 170.3 adds 0.7 to pixel 170.
        L.blend(x, int(std::floor(top)), Col{150, 192, 190}, 1 - frac);
    }
    // A little church far away on the hill.
    {
        // The church sits 6 pixels below the ridge at x = 372, so its base sinks into the hill.
        const float cx = 372, base = farHill(372) + 6;
        fill(L, rect(cx - 7, base - 9, cx + 7, base), Col{226, 222, 214});
        fill(L, polygon({{cx - 8, base - 9}, {cx, base - 15}, {cx + 8, base - 9}}), Col{170, 104, 96});
        fill(L, rect(cx + 3, base - 22, cx + 7, base - 9), Col{232, 228, 220});
        fill(L, polygon({{cx + 2, base - 22}, {cx + 5, base - 30}, {cx + 8, base - 22}}), Col{150, 94, 90});
    }
    // Nearer hills, soft green with rows of round trees.
    for (int x = 0; x < kW; ++x) {
        // The nearer hills, built column by column the same way, down to y = 245.
        const float top = midHill(x + 0.5f);
        fill(L, rect(float(x), top, float(x + 1), 245), [&](float, float y) {
            const float n = fbm(x * 0.04f, y * 0.08f, 5);
            return mix(Col{132, 186, 112}, Col{110, 166, 92}, (y - top) / 22 + (n - 0.5f) * 0.5f);
        });
        L.blend(x, int(std::floor(top)), Col{132, 186, 112}, 1 - (top - std::floor(top)));
    }
    // Each of the 34 trees uses three draws: x anywhere across the width, a drop of -1..12 below
    // the ridge at that x, and a radius of 3..6.
    Dice d{11};
    for (int i = 0; i < 34; ++i) {
        const float x = d.range(0, kW), y = midHill(x) + d.range(-1, 12), r = d.range(3, 6);
        fill(L, circle(x, y, r), litBall(x, y, r, Col{104, 160, 92}, Col{78, 134, 72}, Col{58, 108, 60}));
    }
    // A hedgerow line across the fields.
    for (int x = 0; x < kW; x += 3) {
        const float y = midHill(float(x)) + 14 + 3 * std::sin(x * 0.05f);
        fill(L, circle(float(x), y, 2.6f), Col{86, 140, 74});
    }
}

// path is pathDepth's grid; grass blades are kept off it and its rim.
void paintMeadow(Layer& L, const std::vector<float>& path) {
    // Starting at row 200, above the meadow's highest point (211), makes sure the anti-aliased top
    // edge is reached.
    for (int y = 200; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float top = meadowTop(x + 0.5f);
            // A pixel whose bottom edge lies above the meadow line is left to the hills.
            if (y + 1 <= top) continue;
            // A partial top pixel gets fractional coverage; for example, a top of 214.3 gives
            // pixel 214 a coverage of 0.7.
            const float cover = std::min(1.0f, y + 1 - top);
            // t goes from 0 at y = 214 to 1 at the bottom (480), darkening the grass towards the
            // front.
            const float t = (y - 214) / 266.0f;
            const float n = fbm(x * 0.045f, y * 0.07f, 9);
            const float m = fbm(x * 0.012f, y * 0.02f, 21);
            Col c = mix(Col{140, 202, 92}, Col{82, 154, 58}, t);
            // Because mix clamps, noise below 0.45 adds no shadow and only higher values darken.
            // The next line likewise lightens only where m is above 0.55.
            c = mix(c, Col{70, 136, 52}, (n - 0.45f) * 0.9f);
            c = mix(c, Col{166, 210, 102}, (m - 0.55f) * 1.2f);
            L.blend(x, y, c, cover);
        }
    // Bushes behind the back fence.
    Dice d{31};
    // The x range runs past the right edge; the clip and the layer bounds cut those bushes off.
    // Only the parts above the fence base and right of x = 280 are drawn.
    for (int i = 0; i < 30; ++i) {
        const float x = d.range(286, 650), y = d.range(226, 240), r = d.range(10, 17);
        fill(L, clip(circle(x, y, r), rect(280, 0, kW, kFenceBase)),
             litBall(x, y, r, Col{110, 170, 80}, Col{72, 132, 60}, Col{46, 96, 46}));
    }
    // Blades of grass: more and larger near the front.
    Dice g{57};
    // The x and y draws happen before the skip tests, and only kept blades take three more.
    // Changing any exclusion test therefore changes the position of every later blade. y reaches
    // kH + 4, so blades rooted just below the bottom still lean into view.
    for (int i = 0; i < 5200; ++i) {
        const float x = g.range(0, kW), y = g.range(216, kH + 4);
        const float depth = (y - 214) / 266.0f;
        if (y < meadowTop(x) + 2) continue;
        // y can be past the last row, so the index is clamped. A depth above -2 means on the path
        // or within 2 pixels of its rim.
        if (path[std::size_t(std::clamp(int(y), 0, kH - 1)) * kW + std::clamp(int(x), 0, kW - 1)] > -2) continue;
        if (inPond(x, y, 6) || inBed(x, y, 3)) continue;
        // Skips the cottage's footprint, its wall widened by 4 pixels at each side and down to
        // just below the wall.
        if (x > kWallL - 4 && x < kWallR + 4 && y < kWallB + 2) continue;
        // Blades grow with depth: 2 pixels at the top of the meadow, up to 2 + 5 * 1.3 = 8.5 at
        // the bottom.
        const float len = 2 + depth * 5 * g.range(0.6f, 1.3f);
        const float lean = g.range(-1.5f, 1.5f);
        const bool light = g.next() < 0.45f;
        const Col c = light ? Col{160, 214, 104} : Col{58, 118, 44};
        // Each blade is a thin capsule from its root upwards, thicker near the front, at 0.8
        // opacity so blades overlapping show through.
        fill(L, capsule(x, y, x + lean, y - len, 0.45f + depth * 0.35f), c, 0.8f);
    }
}

void paintFence(Layer& L) {
    const Col wood{168, 120, 74}, woodLight{198, 152, 102}, woodDark{116, 80, 50};
    // Two rails, 5 pixels tall, from x = 284 to the right edge, each lit on top and dark below.
    for (float y : {222.0f, 235.0f}) {
        fill(L, rect(284, y, kW, y + 5), vgrad(y, woodLight, y + 5, woodDark));
    }
    // Posts every 38 pixels from x = 292, running past the right edge. Each is 6 wide with a point
    // at y = 212.
    for (float x = 292; x < kW + 10; x += 38) {
        // The shade is set by x: the left 2 pixels are light, past 4.5 is dark, and the middle is
        // the plain wood colour.
        fill(L, polygon({{x, kFenceBase}, {x, 216}, {x + 3, 212}, {x + 6, 216}, {x + 6, kFenceBase}}),
             [=](float px, float) { return px < x + 2 ? woodLight : (px > x + 4.5f ? woodDark : wood); });
        // A translucent green strip covers the foot of each post, where it meets the grass.
        fill(L, rect(x - 1, kFenceBase - 1, x + 8, kFenceBase + 1), Col{70, 120, 50}, 0.6f);
    }
}

// Row 280 is above the path's highest reach: the first point at y = 302 minus radius 17, minus the
// 2-pixel margin, is 283.
void paintPath(Layer& L, const std::vector<float>& path) {
    for (int y = 280; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = path[std::size_t(y) * kW + x];
            // Pixels more than 1.5 outside the rim are untouched.
            if (d <= -1.5f) continue;
            // A soft darker rim, then the packed sand.
            if (d < 1.5f) {
                // The rim darkening fades in from 0 at depth -1.5 to 0.275 at 0 and 0.55 at 1.5.
                // Pixels below depth 0.5 get only this rim.
                L.blend(x, y, Col{112, 120, 66}, std::clamp((d + 1.5f) / 3, 0.0f, 1.0f) * 0.55f);
                if (d < 0.5f) continue;
            }
            const float n = fbm(x * 0.08f, y * 0.12f, 41);
            Col c = mix(Col{222, 196, 148}, Col{190, 158, 110}, (n - 0.3f) * 1.4f);
            // Sand near the edge is darker, by up to 0.6 at the rim and fading to nothing 5 pixels
            // inside.
            c = mix(c, Col{168, 136, 92}, std::clamp(1 - d / 5, 0.0f, 1.0f) * 0.6f);
            // The sand fades in between depths 0.5 and 1.5, over the rim shade.
            L.blend(x, y, c, std::clamp(d - 0.5f, 0.0f, 1.0f));
        }
    // Pebbles.
    Dice p{77};
    // There are 240 tries within the box the path covers. Only points at least 4 pixels inside the
    // path keep a pebble, and sizes grow towards the front: a factor of 0.6 at y = 300 and 1.2 at
    // y = 480.
    for (int i = 0; i < 240; ++i) {
        const float x = p.range(100, 420), y = p.range(300, 480);
        if (path[std::size_t(int(y)) * kW + int(x)] < 4) continue;
        const float r = p.range(1.0f, 2.4f) * (0.6f + (y - 300) / 300);
        const Col base = p.next() < 0.5f ? Col{160, 150, 140} : Col{186, 162, 128};
        // A brown shadow offset down and right at half opacity, then the lit pebble over it.
        fill(L, ellipse(x + 0.6f, y + 0.8f, r, r * 0.7f), Col{140, 112, 80}, 0.5f);
        fill(L, ellipse(x, y, r, r * 0.7f), litBall(x, y, r, Col{235, 228, 214}, base, scale(base, 0.7f)));
    }
}

// Drawing order sets what covers what: grass shade, the stone ring, water, the rim shadow,
// ripples, lily pads and their flowers, then the fountain's bowls.
void paintPond(Layer& L) {
    // A ring of stones, then the water.
    fill(L, ellipse(kPondX, kPondY + 3, kPondRX + 9, kPondRY + 8), Col{70, 110, 54}, 0.35f);
    // The 64 stones are evenly spaced with a jitter of up to ±0.03 radians. Their centres sit 3
    // pixels outside the water's edge. Later fills cover their inner halves, so only the outer
    // part shows.
    Dice d{91};
    for (int i = 0; i < 64; ++i) {
        const float a = i / 64.0f * 2 * kPi + d.range(-0.03f, 0.03f);
        const float x = kPondX + std::cos(a) * (kPondRX + 3), y = kPondY + std::sin(a) * (kPondRY + 3);
        const float r = d.range(4.5f, 6.5f);
        const Col base = mix(Col{168, 164, 156}, Col{196, 188, 172}, d.next());
        fill(L, ellipse(x, y, r, r * 0.72f), litBall(x, y, r, Col{236, 232, 222}, base, scale(base, 0.62f)));
    }
    // The water darkens from the far rim to the near one. The next fill subtracts an ellipse
    // shifted 4 down: about 6 pixels of shadow at the top, 3 at the sides and none at the bottom.
    fill(L, ellipse(kPondX, kPondY, kPondRX, kPondRY), [](float x, float y) {
        // t is 0 at the top of the pond and 1 at the bottom. The 1.2 factor reaches the deep
        // colour a little before the bottom.
        const float t = (y - (kPondY - kPondRY)) / (2 * kPondRY);
        const float n = fbm(x * 0.05f, y * 0.2f, 61);
        Col c = mix(Col{150, 200, 232}, Col{44, 104, 164}, t * 1.2f);
        return mix(c, Col{190, 224, 244}, (n - 0.55f) * 0.8f);
    });
    // The inner shadow under the far rim.
    fill(L, cut(ellipse(kPondX, kPondY, kPondRX, kPondRY), ellipse(kPondX, kPondY + 4, kPondRX - 3, kPondRY - 2)),
         Col{36, 80, 120}, 0.45f);
    // Ripples around the fountain.
    for (float r : {28.0f, 40.0f, 52.0f}) {
        // Each ripple is a thin ring: an ellipse minus a slightly smaller one raised by 0.6
        // pixels.
        fill(L, cut(ellipse(kPondX, kPondY - 2, r, r * 0.3f), ellipse(kPondX, kPondY - 2.6f, r - 1.6f, r * 0.3f - 1.2f)),
             Col{214, 236, 250}, 0.55f);
    }
    // Lily pads with a pink flower.
    const float pads[][3] = {{466, 424, 9}, {480, 400, 7}, {580, 430, 10}, {596, 404, 7}, {556, 438, 6}};
    // Each pad row gives x, y and radius. A thin wedge is cut from the centre out to the right
    // edge as the pad's notch.
    for (auto& p : pads) {
        Shape pad = cut(ellipse(p[0], p[1], p[2], p[2] * 0.45f),
                        polygon({{p[0], p[1]}, {p[0] + p[2] + 2, p[1] - 3}, {p[0] + p[2] + 2, p[1] + 1}}));
        fill(L, pad, litBall(p[0], p[1], p[2], Col{132, 196, 92}, Col{74, 150, 62}, Col{40, 104, 50}));
    }
    // Only two pads carry a flower. Each has five petals fanned around straight up, 0.55 radians
    // apart, and a yellow centre.
    for (auto& f : {std::array<float, 2>{468, 421}, std::array<float, 2>{582, 427}}) {
        for (int k = 0; k < 5; ++k) {
            const float a = -kPi / 2 + (k - 2) * 0.55f;
            // The angle is given in degrees, so each petal's long axis points along its direction
            // from the centre.
            fill(L, rotEllipse(f[0] + std::cos(a) * 2.5f, f[1] - 2 + std::sin(a) * 2.5f, 3.2f, 1.4f, a * 180 / kPi),
                 Col{246, 160, 196});
        }
        fill(L, circle(f[0], f[1] - 2, 1.4f), Col{250, 214, 120});
    }
    // The fountain: a stone bowl on a pillar; its water is a character.
    const float fx = kPondX, fy = kPondY - 6;
    // The fountain's shadow on the water sits under the bowl. The water jet itself is the separate
    // spray sprite.
    fill(L, ellipse(fx, fy + 4, 24, 6), Col{40, 90, 130}, 0.5f);
    // The lower bowl is a trapezoid shaded from light on the left to dark on the right.
    fill(L, polygon({{fx - 20, fy - 4}, {fx + 20, fy - 4}, {fx + 12, fy + 6}, {fx - 12, fy + 6}}),
         [=](float x, float) { return mix(Col{224, 218, 204}, Col{150, 142, 130}, (x - fx + 20) / 40); });
    fill(L, ellipse(fx, fy - 4, 20, 5), Col{206, 200, 188});
    fill(L, ellipse(fx, fy - 4, 17, 3.5f), Col{120, 178, 220});
    fill(L, rect(fx - 3.5f, fy - 18, fx + 3.5f, fy - 5),
         [=](float x, float) { return mix(Col{226, 220, 208}, Col{150, 142, 130}, (x - fx + 3.5f) / 7); });
    fill(L, ellipse(fx, fy - 18, 8, 2.6f), Col{214, 208, 196});
    fill(L, ellipse(fx, fy - 18.4f, 6, 1.6f), Col{130, 186, 224});
}

void paintFlowerBed(Layer& L) {
    // Shadow first, then the soil, the 44 stones on its rim, and the tulips.
    fill(L, ellipse(kBedX + 2, kBedY + 4, kBedRX + 6, kBedRY + 6), Col{60, 110, 46}, 0.35f);
    fill(L, ellipse(kBedX, kBedY, kBedRX, kBedRY), [](float x, float y) {
        // Fine noise gives the soil a crumbly look: mix runs from the lighter to the darker brown
        // with n.
        const float n = fbm(x * 0.2f, y * 0.3f, 71);
        return mix(Col{124, 86, 58}, Col{84, 56, 38}, n);
    });
    // One Dice serves both the border stones and the tulips. Adding or removing stones shifts
    // every tulip's jitter and height.
    Dice d{101};
    for (int i = 0; i < 44; ++i) {
        const float a = i / 44.0f * 2 * kPi;
        const float x = kBedX + std::cos(a) * (kBedRX + 1), y = kBedY + std::sin(a) * (kBedRY + 1);
        const float r = d.range(3.5f, 4.8f);
        fill(L, ellipse(x, y, r, r * 0.7f), litBall(x, y, r, Col{240, 236, 226}, Col{190, 184, 172}, Col{120, 114, 106}));
    }
    // Tulips in loose rows, the back rows first.
    const Col blooms[] = {{224, 52, 64}, {244, 128, 172}, {152, 84, 196}, {246, 142, 52}, {248, 244, 236}, {232, 72, 120}};
    // k counts every tulip across all rows and picks its colour.
    int k = 0;
    // Rows sit at -16, -7.5, 1, 9.5 and 18 relative to the bed's centre, back rows first so front
    // tulips overlap them.
    for (float row = -16; row <= 18; row += 8.5f) {
        // The half-width of the bed's ellipse at this row, minus 8, keeps stems off the stones.
        // For example, row -16: 74 * sqrt(1 - (16/26)²) - 8 ≈ 50.3.
        const float half = kBedRX * std::sqrt(std::max(0.0f, 1 - (row / kBedRY) * (row / kBedRY))) - 8;
        for (float x = kBedX - half; x <= kBedX + half; x += 11, ++k) {
            const float fx = x + d.range(-2, 2), fy = kBedY + row + d.range(-1.5f, 1.5f);
            const float h = 13 + d.range(0, 4);
            fill(L, capsule(fx, fy, fx + 0.6f, fy - h, 0.8f), Col{62, 128, 52});
            fill(L, rotEllipse(fx - 2.5f, fy - 4, 4.5f, 1.6f, -60), Col{86, 156, 70});
            fill(L, rotEllipse(fx + 2.5f, fy - 5, 4.5f, 1.6f, 60), Col{70, 140, 58});
            // row + 100 keeps the integer positive for the modulo. For example, the first tulip (k
            // = 0, row -16) gives 84 % 6 = 0, the red colour.
            const Col b = blooms[(k * 7 + int(row + 100)) % 6];
            const float bx = fx + 0.6f, by = fy - h;
            // The bloom is an upright ellipse joined to a crown-shaped polygon with three points
            // on top.
            fill(L, unite(ellipse(bx, by, 3.4f, 4.2f), polygon({{bx - 3.4f, by - 1}, {bx - 2.4f, by - 6}, {bx - 0.8f, by - 3},
                                                                  {bx, by - 6.4f}, {bx + 0.8f, by - 3}, {bx + 2.4f, by - 6},
                                                                  {bx + 3.4f, by - 1}})),
                 litBall(bx, by - 2, 5, mix(b, Col{255, 255, 255}, 0.45f), b, scale(b, 0.62f)));
        }
    }
}

// path is the same depth grid; flowers keep 4 pixels off the path.
void paintMeadowFlowers(Layer& L, const std::vector<float>& path) {
    Dice d{131};
    // White is listed twice, so it is picked twice as often as each other colour.
    const Col petals[] = {{252, 252, 250}, {252, 252, 250}, {200, 150, 236}, {246, 150, 182}, {250, 214, 84}};
    // Every try uses its three draws (x, y, kind) before any skip test. Changing a test removes
    // flowers without moving the others.
    for (int i = 0; i < 150; ++i) {
        const float x = d.range(4, kW - 4), y = d.range(252, kH - 2);
        const int kind = int(d.next() * 5);
        if (path[std::size_t(int(y)) * kW + int(x)] > -4) continue;
        if (inPond(x, y, 14) || inBed(x, y, 8)) continue;
        if (x > kWallL - 6 && x < kWallR + 6 && y < kWallB + 6) continue;
        // The tree's trunk and roots.
        if (x > 455 && x < 545 && y < 330) continue;
        // Flowers grow towards the front, from 0.7 at y = 250 to about 1.46 at the bottom.
        const float s = 0.7f + (y - 250) / 300;
        for (int p = 0; p < 5; ++p) {
            const float a = p * 2 * kPi / 5;
            // Five petal circles evenly around the centre, squashed vertically (1.1 against 1.6)
            // to look seen from above at a slant.
            fill(L, circle(x + std::cos(a) * 1.6f * s, y + std::sin(a) * 1.1f * s, 1.2f * s), petals[kind]);
        }
        // Kind 4, the yellow flower, gets an orange centre so it stands out from its petals.
        fill(L, circle(x, y, 0.9f * s), kind == 4 ? Col{214, 120, 40} : Col{244, 196, 52});
    }
}

void paintTree(Layer& L) {
    // The trunk is centred at x = 500, with its base line at y = 320.
    const float x = kTreeX, base = kTreeBase;
    // A wide shadow under the crown, then a smaller, darker one at the trunk's foot.
    fill(L, ellipse(x + 8, base + 2, 86, 15), Col{40, 84, 34}, 0.32f);
    fill(L, ellipse(x + 4, base, 44, 8), Col{40, 84, 34}, 0.3f);
    const Col barkLight{156, 116, 78}, bark{118, 84, 56}, barkDark{74, 52, 36};
    // t runs across the trunk's 48-pixel width: light on the left, dark on the right. The noise is
    // stretched vertically (0.35 against 0.04), which gives vertical bark streaks.
    auto barkShade = [=](float px, float py) {
        const float t = (px - (x - 24)) / 48;
        const float streak = fbm(px * 0.35f, py * 0.04f, 141);
        Col c = t < 0.45f ? mix(barkLight, bark, t / 0.45f) : mix(bark, barkDark, (t - 0.45f) / 0.55f);
        return mix(c, barkDark, (streak - 0.45f) * 1.1f);
    };
    // Branches reaching up into the crown, then the trunk with its roots.
    fill(L, capsule(x - 4, 214, x - 46, 160, 6), barkShade);
    // The branches start at y = 200..214, below the crown, where later clumps hide their upper
    // ends.
    fill(L, capsule(x + 6, 206, x + 50, 150, 6), barkShade);
    fill(L, capsule(x, 200, x + 4, 130, 7), barkShade);
    // The trunk polygon narrows from flared roots at the base to 26 pixels wide at y = 200.
    fill(L, polygon({{x - 34, base + 3}, {x - 22, base - 6}, {x - 15, base - 40}, {x - 13, 200}, {x + 13, 200},
                     {x + 15, base - 40}, {x + 22, base - 6}, {x + 36, base + 3}, {x + 12, base}, {x, base + 4},
                     {x - 12, base}}),
         barkShade);
    fill(L, ellipse(x - 6, 262, 3, 5), Col{62, 42, 30});  // a knot hole
    // The crown: dark clumps at the back, lit clumps in front, then flecks of single leaves and the apples.
    Dice d{151};
    // Each clump is a centre and a radius.
    struct Clump { float x, y, r; };
    std::vector<Clump> clumps;
    // 70 clumps in an ellipse, 92 by 74, centred at (500, 126). The square root of the draw makes
    // the distance from the centre spread clumps evenly over the area.
    for (int i = 0; i < 70; ++i) {
        const float a = d.range(0, 2 * kPi), rr = std::sqrt(d.next());
        clumps.push_back({x + std::cos(a) * 92 * rr, 126 + std::sin(a) * 74 * rr, d.range(20, 32)});
    }
    // The sort puts clumps lower and further right first. Higher and further-left clumps are drawn
    // last and end up on top.
    std::sort(clumps.begin(), clumps.end(), [](const Clump& a, const Clump& b) { return a.y + a.x * 0.3f > b.y + b.x * 0.3f; });
    // Pass 0 draws every clump as a dark blob, full size and offset (+4, +6). Pass 1 redraws each
    // at 70% size, offset (-3, -4), in lit colours. A dark rim is left showing below and right of
    // each clump.
    for (int pass = 0; pass < 2; ++pass)
        for (const Clump& c : clumps) {
            const float k = pass == 0 ? 1.0f : 0.7f;
            const float ox = pass == 0 ? 4.0f : -3.0f, oy = pass == 0 ? 6.0f : -4.0f;
            // Higher and further-left clumps get more light. For example, a clump at y = 30, x =
            // 500 scores 1 (the lightest), and one at y = 200, x = 560 clamps to 0.
            const float lift = std::clamp((150 - c.y) / 120 + (x - c.x) / 300, 0.0f, 1.0f);
            const Col light = mix(Col{118, 176, 70}, Col{168, 212, 96}, lift);
            const Col base2 = mix(Col{58, 120, 50}, Col{96, 160, 64}, lift);
            const Col dark{34, 82, 40};
            fill(L, circle(c.x + ox, c.y + oy, c.r * k),
                 pass == 0 ? litBall(c.x + ox, c.y + oy, c.r, scale(base2, 0.8f), scale(base2, 0.7f), dark)
                           : litBall(c.x + ox, c.y + oy, c.r * k, light, base2, scale(dark, 1.1f)));
        }
    // Tests against the dark pass's positions (+4, +6), shrunk by 2 pixels, so scattered leaves
    // only land on foliage.
    auto inCrown = [&](float px, float py) {
        for (const Clump& c : clumps)
            if (std::hypot(px - c.x - 4, py - c.y - 6) < c.r - 2) return true;
        return false;
    };
    // Of 900 tries in a larger ellipse, only those inside the crown draw a leaf. Rejected tries
    // use two draws and kept ones up to five, so every later leaf depends on earlier outcomes.
    for (int i = 0; i < 900; ++i) {
        const float a = d.range(0, 2 * kPi), rr = std::sqrt(d.next());
        const float px = x + std::cos(a) * 112 * rr, py = 124 + std::sin(a) * 96 * rr;
        if (!inCrown(px, py)) continue;
        // Only leaves in the upper part (above y = 140) can be light, and then only 60% of the
        // time.
        const bool light = py < 140 && d.next() < 0.6f;
        fill(L, rotEllipse(px, py, 2.6f, 1.3f, d.range(0, 180)), light ? Col{176, 216, 108} : Col{44, 96, 44}, 0.8f);
    }
    // Fixed apple positions in the crown.
    const float apples[][2] = {{440, 118}, {468, 176}, {530, 96}, {566, 150}, {506, 186}, {420, 160}, {584, 110}, {486, 70}, {548, 196}};
    for (auto& a : apples) {
        // A faint shadow offset down and right, then the lit apple, then a small highlight at its
        // upper left.
        fill(L, circle(a[0] + 0.8f, a[1] + 1, 4.2f), Col{40, 70, 30}, 0.4f);
        fill(L, circle(a[0], a[1], 4), litBall(a[0], a[1], 4, Col{255, 150, 130}, Col{214, 42, 40}, Col{140, 20, 30}));
        fill(L, circle(a[0] - 1.3f, a[1] - 1.4f, 0.9f), Col{255, 236, 226});
    }
}

// The cottage is painted on L. Window shapes are also marked on `cover`, and makeBackground uses
// that to choose the see-through pixels.
void paintCottage(Layer& L, Layer& cover) {
    const Col plaster{242, 228, 196}, plasterShadow{206, 188, 156};
    const Col timber{112, 74, 46}, timberLight{146, 102, 66};
    // Shadow on the grass, then the wall.
    fill(L, ellipse((kWallL + kWallR) / 2 + 6, kWallB + 2, 140, 9), Col{40, 80, 34}, 0.35f);
    // Plaster with noise blotches. It darkens towards the bottom, reaching the shadow colour at y
    // = 390, below the wall.
    fill(L, rect(kWallL, kWallT, kWallR, kWallB), [=](float x, float y) {
        const float n = fbm(x * 0.09f, y * 0.09f, 171);
        Col c = mix(plaster, plasterShadow, (n - 0.4f) * 0.6f);
        return mix(c, plasterShadow, (y - 250) / 140);
    });
    // Half-timbering: posts, rails and braces.
    auto beam = [&](Shape s, bool vertical) {
        // The noise runs along the beam: for a vertical post, x varies fast and y slowly, so the
        // grain streaks run up and down.
        fill(L, s, [=](float x, float y) {
            const float n = fbm(vertical ? x * 0.5f : x * 0.05f, vertical ? y * 0.05f : y * 0.5f, 181);
            return mix(timberLight, timber, n * 1.2f);
        });
    };
    // Four 6-pixel posts: at both wall edges and at x = 122 and 180, on either side of the door.
    for (float px : {kWallL, 122.0f, 180.0f, kWallR - 6}) beam(rect(px, kWallT, px + 6, kWallB), true);
    // Rails at y = 184 and 268 on each side of the doorway, leaving the gap from 122 to 186 open.
    beam(rect(kWallL, 184, 122, 188), false);
    beam(rect(186, 184, kWallR, 188), false);
    beam(rect(kWallL, 268, 122, 272), false);
    beam(rect(186, 268, kWallR, 272), false);
    // Four diagonal braces below the lower rails, each a capsule from its bottom end up to the
    // rail.
    for (auto seg : {std::array<float, 4>{48, 290, 82, 273}, {120, 290, 86, 273}, {188, 290, 224, 273}, {262, 290, 228, 273}})
        beam(capsule(seg[0], seg[1], seg[2], seg[3], 2.2f), false);
    // Stone footing.
    fill(L, rect(kWallL - 2, 288, kWallR + 2, kWallB), Col{120, 112, 104});
    // Stone courses 7 pixels tall from y = 288. Rows at even y start 6 pixels in, so the joints
    // stagger. Stones are spaced 11..16 apart and 8..13 wide, and each is clipped to the footing.
    Dice d{191};
    for (float y = 288; y < kWallB; y += 7)
        for (float x = kWallL - 2 + (int(y) % 2 ? 0 : 6); x < kWallR + 2; x += d.range(11, 16)) {
            const float w = d.range(8, 13);
            const Col c = mix(Col{184, 176, 164}, Col{150, 142, 132}, d.next());
            fill(L, clip(ellipse(x + w / 2, y + 3, w / 2, 3), rect(kWallL - 2, 288, kWallR + 2, kWallB)),
                 litBall(x + w / 2, y + 3, w / 2, Col{222, 216, 204}, c, scale(c, 0.7f)));
        }
    // The eaves' shadow on the wall.
    for (int y = int(kWallT); y < int(kWallT) + 20; ++y)
        for (int x = int(kWallL); x < int(kWallR); ++x) L.blend(x, y, Col{70, 52, 40}, 0.45f * (1 - (y - kWallT) / 20));

    // Windows: a green frame, lace curtains, a flower box; the panes are left as holes. Whatever
    // covers a pane is also marked in `cover`, so the holes are exactly the bare glass.
    auto window = [&](Box b) {
        // Paints on the picture and also marks `cover` at full coverage. Only cover's coverage is
        // used later, so the colour given to it does not matter.
        auto both = [&](const Shape& s, const Shade& sh) {
            fill(L, s, sh);
            fill(cover, s, Col{0, 0, 0});
        };
        // Wraps a flat colour as a Shade, since both() only takes shades.
        auto flat = [](Col c) { return Shade([c](float, float) { return c; }); };
        // The frame and sill lie outside the pane box, except where the white pane fill covers the
        // frame, so they need no cover marking.
        fill(L, rect(b.x0 - 5, b.y0 - 5, b.x1 + 5, b.y1 + 4), Col{58, 104, 84});
        fill(L, rect(b.x0 - 5, b.y0 - 5, b.x1 + 5, b.y0 - 3), Col{86, 138, 112});
        // This white fill goes over the part of the frame that lay under the pane.
        fill(L, rect(b.x0, b.y0, b.x1, b.y1), Col{255, 255, 255});  // what the holes show, for soft edges
        fill(L, rect(b.x0 - 8, b.y1 + 1, b.x1 + 8, b.y1 + 5), Col{236, 226, 206});  // sill
        fill(L, rect(b.x0 - 8, b.y1 + 4, b.x1 + 8, b.y1 + 6), Col{150, 136, 118});
        const float mx = (b.x0 + b.x1) / 2;
        // Two curtains, hung at the left (side -1) and right (+1) edges of the pane. Each reaches
        // 12 pixels inward at the top and narrows towards the bottom.
        for (float side : {-1.0f, 1.0f}) {
            const float edge = side < 0 ? b.x0 : b.x1;
            Shape curtain = polygon({{edge, b.y0}, {edge - side * 12, b.y0}, {edge - side * 8, b.y0 + 22},
                                     {edge - side * 4, b.y1 - 6}, {edge - side * 6, b.y1}, {edge, b.y1}});
            // Curtains use both(), because they lie inside the pane and must not become holes.
            both(curtain, [=](float x, float y) {
                // A sine across x gives soft vertical folds between the two reds.
                const float fold = std::sin((x - edge) * 1.3f) * 0.5f + 0.5f;
                Col c = mix(Col{236, 96, 92}, Col{196, 60, 66}, fold);
                // A checker of 2 x 2 pixel squares, with every other square lightened, gives the
                // lace look.
                return ((int(x) / 2 + int(y) / 2) % 2) ? c : mix(c, Col{250, 236, 232}, 0.55f);
            });
            // A tie-back band across the curtain, from 4 to 10 pixels in from the pane's edge.
            both(rect(std::min(edge - side * 10, edge - side * 4) - 1.5f, b.y0 + 24,
                      std::max(edge - side * 10, edge - side * 4) + 1.5f, b.y0 + 27),
                 flat(Col{170, 130, 60}));
        }
        // Pelmet, mullions.
        both(rect(b.x0, b.y0, b.x1, b.y0 + 5), vgrad(b.y0, Col{236, 96, 92}, b.y0 + 5, Col{180, 56, 60}));
        // A vertical bar at the pane's centre, then a horizontal one just below the middle. Both
        // cover their pixels, so the glass is split into four holes.
        both(rect(mx - 1.5f, b.y0 + 5, mx + 1.5f, b.y1), flat(Col{58, 104, 84}));
        both(rect(b.x0, (b.y0 + b.y1) / 2 + 1, b.x1, (b.y0 + b.y1) / 2 + 4), flat(Col{58, 104, 84}));
        // Flower box with geraniums.
        fill(L, rect(b.x0 - 6, b.y1 + 6, b.x1 + 6, b.y1 + 16), vgrad(b.y1 + 6, Col{150, 100, 64}, b.y1 + 16, Col{100, 64, 40}));
        // The flower box hangs below the sill. Only the plants drawn next can reach up into the
        // pane, so they are the ones marked in `cover`.
        fill(L, rect(b.x0 - 6, b.y1 + 6, b.x1 + 6, b.y1 + 8), Col{176, 124, 84});
        // The seed is the window's left edge (60 or 202), so the two boxes get different but fixed
        // plants.
        Dice f{unsigned(b.x0)};
        // Leaves every 5 pixels along the box, raised by up to 2 pixels.
        for (float x = b.x0 - 4; x < b.x1 + 5; x += 5) {
            const float y = b.y1 + 4 + f.range(-2, 1.5f);
            both(circle(x, y + 2, 3.2f), litBall(x, y + 2, 3.2f, Col{120, 180, 80}, Col{64, 130, 52}, Col{40, 90, 40}));
        }
        // Geraniums every 7 pixels, each four circles in a 2 x 2 cluster with the first one
        // lighter.
        for (float x = b.x0 - 2; x < b.x1 + 3; x += 7) {
            const float y = b.y1 + 1 + f.range(-2, 1);
            for (int p = 0; p < 4; ++p)
                both(circle(x + (p % 2) * 2.2f - 1.1f, y + (p / 2) * 2.2f - 1.1f, 1.6f),
                     flat(p == 0 ? Col{255, 110, 120} : Col{228, 44, 62}));
        }
    };
    // Both windows are drawn with the same steps.
    window(kWinL);
    window(kWinR);

    // The doorway: a stone arch, the door standing open against the wall, a step and a lantern.
    const float dcx = (kDoor.x0 + kDoor.x1) / 2, dr = (kDoor.x1 - kDoor.x0) / 2;
    // The arch covers the whole opening plus a 5-pixel border. makeBackground later turns the
    // opening's pixels into holes, leaving only the border. Stone colours come in 5 x 6 pixel
    // blocks from the hash.
    fill(L, unite(rect(kDoor.x0 - 5, kDoor.y0 + dr, kDoor.x1 + 5, kWallB), circle(dcx, kDoor.y0 + dr, dr + 5)),
         [=](float x, float y) {
             const float n = rnd(int(x / 5), int(y / 6), 201);
             return mix(Col{196, 188, 174}, Col{150, 142, 132}, n);
         });
    // The open door is a 24-pixel-wide panel left of the opening. Its top slopes from y0 + 10 down
    // to y0 + 18.
    fill(L, polygon({{kDoor.x0, kDoor.y0 + 10}, {kDoor.x0 - 24, kDoor.y0 + 18}, {kDoor.x0 - 24, kDoor.y1 + 2}, {kDoor.x0, kDoor.y1}}),
         [=](float x, float y) {
             // Planks are 6 pixels wide, with a darker 0.8-pixel seam at each left edge. The panel
             // darkens away from the opening.
             const float plank = std::fmod(x - (kDoor.x0 - 24), 6.0f);
             Col c = mix(Col{70, 128, 98}, Col{48, 96, 72}, (kDoor.x0 - x) / 24);
             if (plank < 0.8f) c = scale(c, 0.7f);
             // Two dark hinge straps, at y = 236 and 282.
             if (std::fabs(y - 236) < 2 || std::fabs(y - 282) < 2) c = Col{60, 56, 52};
             return c;
         });
    // The door knob sits near the door's outer edge.
    fill(L, circle(kDoor.x0 - 20, 258, 1.6f), Col{214, 180, 90});
    // The doorstep straddles the wall's bottom edge, from 2 above it to 7 below.
    fill(L, rect(kDoor.x0 - 14, kWallB - 2, kDoor.x1 + 12, kWallB + 7), vgrad(kWallB - 2, Col{206, 200, 188}, kWallB + 7, Col{140, 134, 124}));
    // The lantern, right of the door: hanger, glass, then top and bottom caps.
    fill(L, rect(kDoor.x1 + 8, 226, kDoor.x1 + 10, 234), Col{40, 36, 34});
    fill(L, rect(kDoor.x1 + 5, 234, kDoor.x1 + 13, 246), Col{250, 226, 150});
    fill(L, rect(kDoor.x1 + 4, 233, kDoor.x1 + 14, 235), Col{40, 36, 34});
    fill(L, rect(kDoor.x1 + 4, 246, kDoor.x1 + 14, 248), Col{40, 36, 34});

    // A climbing rose at the right corner.
    Dice r{211};
    // Leaves follow a winding line, x = wall edge - 2 + 6 sin(0.08 y), jittered by ±6. Blossoms
    // use the same line with less jitter. Both share one Dice, so the blossoms depend on how many
    // leaves came first.
    for (int i = 0; i < 60; ++i) {
        const float y = r.range(196, 300), x = kWallR - 2 + std::sin(y * 0.08f) * 6 + r.range(-6, 6);
        fill(L, rotEllipse(x, y, 3.2f, 1.8f, r.range(0, 180)), r.next() < 0.5f ? Col{70, 136, 58} : Col{44, 100, 46});
    }
    for (int i = 0; i < 14; ++i) {
        const float y = r.range(200, 296), x = kWallR - 2 + std::sin(y * 0.08f) * 6 + r.range(-5, 5);
        fill(L, circle(x, y, 2.6f), litBall(x, y, 2.6f, Col{255, 196, 214}, Col{236, 110, 150}, Col{170, 60, 96}));
    }

    // The roof: rows of red tiles on a trapezoid, with a ridge and barge boards.
    const float eave = kWallT + 4, ridge = 70, rl = 84, rr = 226, el = 22, er = 288;
    // The roof is a trapezoid: eaves from x = 22 to 288 at y = 172, ridge from 84 to 226 at y =
    // 70.
    Shape roof = polygon({{el, eave}, {rl, ridge}, {rr, ridge}, {er, eave}});
    fill(L, roof, [=](float x, float y) {
        // Tile rows are 9 pixels tall from the ridge down. Tiles are 11 wide, with every other row
        // shifted half a tile.
        const float row = (y - ridge) / 9;
        const int ri = int(row);
        const float inRow = row - ri;
        const float off = (ri % 2) ? 5.5f : 0;
        const int ti = int(std::floor((x + off) / 11));
        const float inTile = (x + off) / 11 - ti;
        // Each tile's base colour comes from the hash of its column and row, so tiles vary but
        // stay fixed between runs.
        Col c = mix(Col{204, 86, 58}, Col{168, 62, 46}, rnd(ti, ri, 221));
        // The top of each row is lightened, most at its top edge (0.49) and not at all past 0.35
        // of the row.
        c = mix(c, Col{232, 128, 92}, (0.35f - inRow) * 1.4f);
        // Round-bottomed tiles: below each tile's curved edge lies the shaded tile underneath.
        const float edge = 0.6f + 0.32f * (1 - (2 * inTile - 1) * (2 * inTile - 1));
        // The tile's lower edge curves from 0.6 of the row at its sides to 0.92 at its middle.
        // Below that curve, the row is shaded as the tile beneath. A thin strip at each tile's
        // left edge is darkened slightly.
        if (inRow > edge) c = scale(c, 0.66f);
        else if (inTile < 0.07f) c = scale(c, 0.85f);
        // An overall shading that grows to the right and downwards. Where the sum is negative, mix
        // leaves the tile unchanged; at (22, 172) it is -0.16.
        return mix(c, Col{120, 44, 36}, (x - 160) / 380 + (y - ridge) / 500);
    });
    // The ridge is a round capsule lit on top. The barge boards follow both slopes, and a fascia
    // runs along the eaves.
    fill(L, capsule(rl - 2, ridge, rr + 2, ridge, 3.2f), vgrad(ridge - 3, Col{214, 112, 84}, ridge + 3, Col{140, 52, 40}));
    fill(L, capsule(el - 2, eave + 1, rl - 1, ridge + 1, 2.6f), Col{104, 66, 44});
    fill(L, capsule(rr + 1, ridge + 1, er + 2, eave + 1, 2.6f), Col{84, 52, 36});
    fill(L, rect(el - 2, eave - 1, er + 2, eave + 3), Col{96, 62, 42});
    // The chimney, rising through the front slope.
    fill(L, rect(kChimneyX0, kChimneyTop, kChimneyX1, 96), [=](float x, float y) {
        // Bricks are 8 x 5 pixels, with every other course shifted 4, and 1-pixel mortar lines
        // along the top and left of each brick.
        const int row = int((y - kChimneyTop) / 5);
        const float ox = (row % 2) ? 4 : 0;
        const bool mortar = std::fmod(y - kChimneyTop, 5.0f) < 1 || std::fmod(x - kChimneyX0 + ox, 8.0f) < 1;
        Col c = mix(Col{186, 96, 70}, Col{140, 66, 52}, rnd(int((x + ox) / 8), row, 231));
        // The chimney darkens to the right, matching the light from the upper left.
        c = mix(c, Col{110, 50, 40}, (x - kChimneyX0) / 40);
        return mortar ? Col{200, 186, 170} : c;
    });
    // A stone cap wider than the shaft, then a grey flashing strip where it meets the roof at y =
    // 96.
    fill(L, rect(kChimneyX0 - 3, kChimneyTop - 4, kChimneyX1 + 3, kChimneyTop + 1), vgrad(kChimneyTop - 4, Col{206, 198, 186}, kChimneyTop + 1, Col{140, 132, 122}));
    fill(L, polygon({{kChimneyX0 - 2, 96}, {kChimneyX1 + 2, 96}, {kChimneyX1 + 2, 100}, {kChimneyX0 - 2, 100}}), Col{130, 126, 120});
    // A little round window in the gable.
    fill(L, circle(154, 120, 10), Col{104, 66, 44});
    // A round window in the gable: a frame ring, the glass shaded diagonally, then a cross of
    // glazing bars.
    fill(L, circle(154, 120, 7.5f), [](float x, float y) { return mix(Col{206, 232, 246}, Col{120, 160, 196}, ((x - 147) + (y - 113)) / 20); });
    fill(L, rect(153, 112, 155, 128), Col{104, 66, 44});
    fill(L, rect(146, 119, 162, 121), Col{104, 66, 44});
}

// The finished background: painted colour everywhere, exact yellow in the holes of the cottage.
std::vector<Rgb8> makeBackground() {
    // The painters run back to front, each drawing over what came before. The path depth is
    // computed once and shared by the grass, the path and the meadow flowers. The cottage goes
    // last, together with the cover layer it fills.
    Layer L(kW, kH);
    const auto path = pathDepth();
    paintSky(L);
    paintHills(L);
    paintMeadow(L, path);
    paintFence(L);
    paintPath(L, path);
    paintPond(L);
    paintFlowerBed(L);
    paintMeadowFlowers(L, path);
    paintTree(L);
    Layer cover(kW, kH);
    paintCottage(L, cover);
    // Every pixel carries coverage from the sky or the meadow, so colour() here always
    // un-premultiplies a painted value. painted() makes sure no pixel comes out as exact yellow.
    std::vector<Rgb8> px(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[std::size_t(y) * kW + x] = painted(L.colour(x, y));
    // The holes: the bare window panes and the open doorway.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // Pixel centres are tested. A pixel becomes a hole if it is in the doorway, or inside
            // a pane box with less than half covered in `cover`.
            bool hole = inDoorway(cx, cy);
            for (Box b : {kWinL, kWinR})
                if (cx >= b.x0 && cx < b.x1 && cy >= b.y0 && cy < b.y1 && cover.alpha(x, y) < 0.5f) hole = true;
            // kMask here is the only place exact yellow appears, so the engine shows the player
            // through exactly these pixels.
            if (hole) px[std::size_t(y) * kW + x] = kMask;
        }
    return px;
}


// ---------------------------------------------------------------------------------------------
// The attribute map: red where the player walks, blue where it walks behind the cottage's front
// wall, and a few flat colours for everything it cannot enter (they only help a reader).

std::vector<Rgb8> makeAttributeMap() {
    // Each pixel's colour comes from groundAt. Wall pixels are then sorted, for a reader's sake,
    // into pond (teal), cottage (grey, from the chimney's height down), sky above the meadow
    // (black) and other garden (dark green).
    std::vector<Rgb8> px(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb8 p;
            switch (groundAt(x, y)) {
                case Ground::Walk: p = kWalk; break;
                case Ground::Behind: p = kBehind; break;
                case Ground::Wall:
                    if (inPond(float(x), float(y), 9)) p = {0, 128, 128};
                    else if (x >= kWallL && x < kWallR && y >= 60 && y < kWallB) p = {128, 128, 128};
                    else if (y < meadowTop(float(x))) p = {0, 0, 0};
                    else p = {0, 96, 0};
                    break;
            }
            px[std::size_t(y) * kW + x] = p;
        }
    return px;
}

// ---------------------------------------------------------------------------------------------
// Sprites. Each is drawn facing right; the left-facing row is its mirror image.

using Pt = std::array<float, 2>;

// Pip, the player: straw hat, coral shirt, dungarees. Frame 0 stands, 1 and 2 walk, 3 and 4 run.
struct PipPose {
    // lean moves the whole figure right, and a negative bob raises it. The limb points are
    // absolute cell coordinates; lean and bob only move the hips, shoulders, body and head.
    float lean, bob;
    Pt nearKnee, nearFoot, farKnee, farFoot;
    Pt nearElbow, nearHand, farElbow, farHand;
};

// The cell is 32 x 48, and the figure's feet reach about y = 46.7.
Layer drawPip(const PipPose& p) {
    Layer L(32, 48);
    // With no lean, the body is centred at x = 16.
    const float cx = 16 + p.lean, by = p.bob;
    const Col skin{252, 214, 178}, skinShade{222, 170, 136};
    const Col shirt{228, 90, 68}, shirtLight{248, 140, 110}, shirtDark{176, 58, 50};
    const Col denim{72, 106, 178}, denimDark{48, 72, 132};
    const Col boot{112, 70, 42}, hair{128, 78, 42};
    // Near and far hips and shoulders sit a pixel or two apart, so the two legs and arms do not
    // draw on top of each other.
    const Pt hipN{cx + 1, 34 + by}, hipF{cx - 1, 34 + by};
    const Pt shN{cx + 0.5f, 25 + by}, shF{cx - 1.5f, 25 + by};
    // A thigh and shin capsule each. The boot is pushed 1.2 pixels forward, since the figure faces
    // right, with a dark sole below.
    auto leg = [&](Pt hip, Pt knee, Pt foot, bool nearSide) {
        const Col c = nearSide ? denim : denimDark;
        fill(L, capsule(hip[0], hip[1], knee[0], knee[1], 2.4f), c);
        fill(L, capsule(knee[0], knee[1], foot[0], foot[1] - 1, 2.2f), c);
        fill(L, ellipse(foot[0] + 1.2f, foot[1], 3.3f, 2.1f), nearSide ? boot : scale(boot, 0.75f));
        fill(L, rect(foot[0] - 2, foot[1] + 1, foot[0] + 4.5f, foot[1] + 2.2f), Col{60, 40, 28});
    };
    auto arm = [&](Pt sh, Pt elbow, Pt hand, bool nearSide) {
        const Col c = nearSide ? shirt : shirtDark;
        fill(L, capsule(sh[0], sh[1], elbow[0], elbow[1], 2.0f), c);
        fill(L, capsule(elbow[0], elbow[1], hand[0], hand[1], 1.7f), nearSide ? skin : skinShade);
        fill(L, circle(hand[0], hand[1], 1.9f), nearSide ? skin : skinShade);
    };
    // Far limbs first, then the body, then the near limbs.
    leg(hipF, p.farKnee, p.farFoot, false);
    // The far arm is drawn before the body, so the torso covers its shoulder.
    arm(shF, p.farElbow, p.farHand, false);
    // The torso is an ellipse on top of a rectangle, lit from the upper left.
    fill(L, unite(ellipse(cx, 28 + by, 6.4f, 6.5f), rect(cx - 6, 28 + by, cx + 6, 36 + by)),
         litBall(cx, 28 + by, 8, shirtLight, shirt, shirtDark));
    fill(L, rect(cx - 6, 32 + by, cx + 6, 37.5f + by), vgrad(32 + by, denim, 37.5f + by, denimDark));
    fill(L, rect(cx - 3.5f, 29 + by, cx + 4.5f, 33 + by), denim);  // bib
    fill(L, capsule(cx + 3.5f, 29 + by, cx + 2, 22.5f + by, 0.9f), denim);  // strap
    fill(L, circle(cx + 3.5f, 30.5f + by, 0.8f), Col{236, 206, 120});
    leg(hipN, p.nearKnee, p.nearFoot, true);
    // Head: hair at the back, face, ear, eye, cheek and a small nose.
    const float hx = cx + 0.5f, hy = 15 + by;
    // The neck goes first, then the face circle over it, so only its lower part shows.
    fill(L, circle(hx, hy + 5.5f, 2.6f), skinShade);  // neck
    fill(L, circle(hx, hy, 7.8f), litBall(hx, hy, 8, Col{255, 232, 206}, skin, skinShade));
    // Hair covers the head circle where it lies left of hx - 2.5 (the back) or above hy - 3.5 (the
    // top), leaving the face bare.
    fill(L, clip(circle(hx - 0.6f, hy - 0.4f, 8.2f), unite(rect(0, 0, hx - 2.5f, 48), rect(0, 0, 32, hy - 3.5f))),
         litBall(hx, hy, 8, Col{170, 112, 64}, hair, Col{92, 54, 30}));
    fill(L, ellipse(hx - 2.2f, hy + 1, 1.6f, 2.2f), skinShade);
    // The eye, brow, cheek, nose and mouth all sit right of the head's centre, on the side the
    // figure faces.
    fill(L, ellipse(hx + 3.6f, hy + 0.2f, 1.2f, 1.8f), Col{44, 32, 34});
    fill(L, rect(hx + 2.4f, hy - 2.6f, hx + 5, hy - 1.8f), Col{110, 66, 40});
    fill(L, ellipse(hx + 4.2f, hy + 3.2f, 1.7f, 1.1f), Col{244, 150, 140});
    fill(L, circle(hx + 7.6f, hy + 1.6f, 1.2f), skin);
    fill(L, capsule(hx + 3.8f, hy + 4.9f, hx + 5.4f, hy + 4.6f, 0.35f), Col{150, 70, 60});
    // Straw hat with a red band.
    const Col straw{238, 204, 122}, strawDark{190, 150, 80};
    // The crown is an ellipse clipped at hy - 5.5, then a red band and a wide brim shaded from
    // left to right.
    fill(L, clip(ellipse(hx - 0.5f, hy - 7.5f, 6.6f, 5), rect(0, 0, 32, hy - 5.5f)),
         litBall(hx - 0.5f, hy - 8, 6, Col{252, 232, 166}, straw, strawDark));
    fill(L, rect(hx - 6.6f, hy - 8, hx + 5.6f, hy - 6), Col{206, 62, 54});
    fill(L, ellipse(hx + 0.5f, hy - 5.6f, 11.2f, 2.3f), [&](float x, float) { return mix(Col{250, 222, 150}, strawDark, (x - hx + 11) / 26); });
    // The near arm comes last so it overlaps the body.
    arm(shN, p.nearElbow, p.nearHand, true);
    return L;
}

Sheet makePipSheet() {
    // Frames 1 and 2 mirror each other's limbs, as do frames 3 and 4, so the walk and the run
    // alternate strides.
    const PipPose poses[5] = {
        // stand
        {0, 0, {17.5f, 40}, {17.5f, 44.5f}, {14.5f, 40}, {14.2f, 44.5f}, {17, 29}, {17, 33.5f}, {14, 29}, {14, 33}},
        // walk: near leg forward, far leg back
        {0, 0, {19.5f, 39}, {21.5f, 44.5f}, {13, 39.5f}, {10.5f, 43.8f}, {14.5f, 29}, {12, 32.5f}, {18.5f, 29}, {21, 31.5f}},
        // walk: far leg forward, near leg back
        {0, 0, {13.5f, 39.5f}, {11, 43.8f}, {19, 39}, {21, 44.5f}, {18.5f, 29}, {21.5f, 31.5f}, {14.5f, 29}, {12, 32.5f}},
        // run: near knee high in front, far leg stretched behind
        {1.5f, -1, {22, 36.5f}, {22.5f, 42.5f}, {13, 40}, {8, 41.5f}, {12.5f, 27.5f}, {9.5f, 30.5f}, {21, 30}, {24.5f, 27}},
        // run: the other stride
        {1.5f, -1, {13, 40}, {8, 41.5f}, {22, 36.5f}, {22.5f, 42.5f}, {21.5f, 30}, {25, 27}, {12.5f, 27.5f}, {9.5f, 30.5f}},
    };
    // Five frames in row 0 facing right. Row 1 holds the same frames mirrored, facing left.
    Sheet s(32, 48, 5, 2);
    for (int f = 0; f < 5; ++f) {
        const Cell c = finishCell(drawPip(poses[f]), Col{60, 38, 40});
        s.put(f, 0, c);
        s.put(f, 1, mirrored(c));
    }
    return s;
}

// Hetty the hen. Frame 0 stands, 1 pecks, 2 flaps.
Layer drawHen(int frame) {
    // The hen is drawn facing right in a 32 x 32 cell, feet at the bottom.
    Layer L(32, 32);
    const Col white{252, 250, 242}, cream{236, 226, 206}, shade{200, 190, 176};
    const Col orange{242, 158, 44}, red{220, 40, 48};
    // Two legs and a bar along the feet.
    fill(L, capsule(13, 26, 12, 30.2f, 0.9f), orange);
    fill(L, capsule(17, 26, 18, 30.2f, 0.9f), orange);
    fill(L, rect(10, 29.8f, 20.5f, 31), orange);
    // Two tilted feathers at the left form the tail, behind the body drawn next.
    fill(L, rotEllipse(6, 15, 6.5f, 2.8f, -70), litBall(6, 14, 6, white, cream, shade));
    fill(L, rotEllipse(8.5f, 14, 6, 2.6f, -50), litBall(8, 14, 6, white, cream, shade));
    fill(L, ellipse(14, 21, 9.5f, 6.8f), litBall(14, 20, 10, white, cream, shade));
    // Frame 1 lowers the head forward to (25, 21.5) to peck. Frame 2 raises it to y = 10.5. Frame
    // 0 holds it at (22, 12).
    const float hx = frame == 1 ? 25 : 22, hy = frame == 1 ? 21.5f : (frame == 2 ? 10.5f : 12);
    // The neck capsule runs from the body to just under the head, whichever pose the head is in.
    fill(L, capsule(18.5f, 18, hx - 0.5f, hy + 1, 3.6f), litBall(19, 15, 6, white, cream, shade));
    // Frame 2 draws a raised, tilted wing. The other frames draw the folded wing on the body.
    if (frame == 2)
        fill(L, rotEllipse(12, 16, 7, 3.6f, -28), litBall(12, 15, 7, white, cream, shade));
    else
        fill(L, ellipse(13, 21, 6, 3.8f), litBall(13, 20, 6, cream, Col{226, 214, 194}, shade));
    fill(L, circle(hx, hy, 4.3f), litBall(hx, hy, 4.3f, white, cream, shade));
    // The comb is three red circles along the top of the head.
    for (Pt c : {Pt{-1.4f, -4.2f}, Pt{0.4f, -4.8f}, Pt{2.1f, -4.0f}}) fill(L, circle(hx + c[0], hy + c[1], 1.6f), red);
    // Beak, wattle and eye follow, placed relative to the head, so they move with it.
    fill(L, polygon({{hx + 3.4f, hy - 0.8f}, {hx + 7, hy + 0.6f}, {hx + 3.4f, hy + 1.8f}}), orange);
    fill(L, ellipse(hx + 3.2f, hy + 3.2f, 1.1f, 1.8f), red);
    fill(L, circle(hx + 1.4f, hy - 0.8f, 0.9f), Col{40, 30, 30});
    return L;
}

Sheet makeHenSheet() {
    Sheet s(32, 32, 3, 2);
    for (int f = 0; f < 3; ++f) {
        const Cell c = finishCell(drawHen(f), Col{104, 80, 68});
        s.put(f, 0, c);
        s.put(f, 1, mirrored(c));
    }
    return s;
}

// The bluebird on the roof. Frames: 0 sits, 1 pecks, 2 looks up, 3 and 4 fly.
Layer drawBird(int frame) {
    // The bird is drawn facing right in a 24 x 24 cell.
    Layer L(24, 24);
    const Col blue{76, 118, 212}, blueLight{128, 168, 240}, blueDark{44, 74, 156};
    const Col breast{240, 132, 78}, beak{74, 62, 52};
    // Frames 3 and 4 lift the body from y = 17 to 14 and leave out the legs.
    const bool flying = frame >= 3;
    const float bx = flying ? 11.5f : 11, by = flying ? 14 : 17;
    // Frame 1 drops the head forward to (17.5, 16.5). Frame 2 raises it to y = 11. The flying
    // frames hold it at (17, 12.5), and frame 0 at (15.5, 12).
    const float hx = frame == 1 ? 17.5f : (flying ? 17 : 15.5f), hy = frame == 1 ? 16.5f : (frame == 2 ? 11 : (flying ? 12.5f : 12));
    // In frame 3 the wing points up and is drawn first, behind the body. In frame 4 it points down
    // and is drawn last, in front.
    if (frame == 3) fill(L, polygon({{8, 12.5f}, {4, 3}, {9, 5}, {14, 12}}), blueDark);
    if (!flying) {
        fill(L, capsule(10.5f, 20, 10.5f, 23, 0.6f), beak);
        fill(L, capsule(12.5f, 20, 12.5f, 23, 0.6f), beak);
    }
    // Frame 2 cocks the tail up by 4 pixels as the bird looks up.
    const float tailUp = frame == 2 ? -4 : 0;
    fill(L, polygon({{bx - 4, by - 1}, {bx - 10, by - 4 + tailUp}, {bx - 9, by + tailUp * 0.5f}, {bx - 4, by + 2}}), blueDark);
    fill(L, ellipse(bx, by, flying ? 6.5f : 5.6f, flying ? 3.6f : 4.3f), litBall(bx, by, 6, blueLight, blue, blueDark));
    fill(L, ellipse(bx + 2.4f, by + 1.4f, 3.4f, 2.6f), litBall(bx + 2, by, 4, Col{255, 182, 130}, breast, Col{200, 96, 60}));
    fill(L, capsule(bx + 2, by - 2, hx, hy, 2.4f), blue);
    fill(L, circle(hx, hy, 3.4f), litBall(hx, hy, 3.4f, blueLight, blue, blueDark));
    fill(L, polygon({{hx + 2.6f, hy - 0.8f}, {hx + 5.6f, hy + 0.2f}, {hx + 2.6f, hy + 1.2f}}), beak);
    fill(L, circle(hx + 1.1f, hy - 0.6f, 0.8f), Col{20, 20, 28});
    // The perched frames draw a folded wing on the back.
    if (frame == 4) fill(L, polygon({{8, 14}, {5, 22}, {10, 20}, {14, 15}}), blueDark);
    else if (!flying) fill(L, ellipse(bx - 1, by - 0.5f, 4, 2.6f), blueDark);
    return L;
}

Sheet makeBirdSheet() {
    Sheet s(24, 24, 5, 2);
    for (int f = 0; f < 5; ++f) {
        const Cell c = finishCell(drawBird(f), Col{30, 38, 74});
        s.put(f, 0, c);
        s.put(f, 1, mirrored(c));
    }
    return s;
}

// Falling leaves: four turns of a drifting leaf, one row per colour (green, orange, red).
Layer drawLeaf(int frame, Col c) {
    // A 24 x 24 cell with the leaf centred at y = 12.
    Layer L(24, 24);
    // Per frame: sideways drift, angle in degrees, and width. The width shrinks to 0.35 as the
    // leaf turns edge-on.
    const float dx[4] = {-4, 0, 4, 0}, angle[4] = {-30, 25, 65, 115}, width[4] = {1, 1, 0.8f, 0.35f};
    const float cx = 12 + dx[frame], cy = 12, a = angle[frame] * kPi / 180, w = width[frame];
    const float ca = std::cos(a), sa = std::sin(a);
    std::vector<Pt> pts;
    // The outline rises from one tip (t = 0) to the other (t = 1) on one side, then comes back on
    // the other side. That return loop stops short of both tips, so they are not repeated. The
    // half-width is 3.8 * w * sin(pi t)^0.8 in the leaf's own frame, rotated by the frame's angle.
    for (int i = 0; i <= 24; ++i) {  // up one side from tip to tip, then down the other
        const float t = i / 24.0f;
        const float along = -7 + 14 * t, across = 3.8f * w * std::pow(std::max(0.0f, std::sin(kPi * t)), 0.8f);
        pts.push_back({cx + along * ca - across * sa, cy + along * sa + across * ca});
    }
    for (int i = 23; i >= 1; --i) {
        const float t = i / 24.0f;
        const float along = -7 + 14 * t, across = -3.8f * w * std::pow(std::max(0.0f, std::sin(kPi * t)), 0.8f);
        pts.push_back({cx + along * ca - across * sa, cy + along * sa + across * ca});
    }
    fill(L, polygon(pts), litBall(cx, cy, 7, mix(c, Col{255, 255, 230}, 0.35f), c, scale(c, 0.66f)));
    // The midrib runs along the leaf's axis. The stalk sticks out past the tip at t = 0.
    fill(L, capsule(cx - 6 * ca, cy - 6 * sa, cx + 5 * ca, cy + 5 * sa, 0.45f), scale(c, 0.7f));
    fill(L, capsule(cx - 7 * ca, cy - 7 * sa, cx - 9.5f * ca, cy - 9.5f * sa, 0.6f), Col{110, 80, 46});
    return L;
}

Sheet makeLeafSheet() {
    // Green, orange and red rows. Each outline is the leaf's colour at 45% brightness.
    const Col colours[3] = {{158, 198, 62}, {240, 148, 44}, {212, 74, 50}};
    Sheet s(24, 24, 4, 3);
    for (int row = 0; row < 3; ++row)
        for (int f = 0; f < 4; ++f) s.put(f, row, finishCell(drawLeaf(f, colours[row]), scale(colours[row], 0.45f)));
    return s;
}

// A puff of feathers and sparkles where the hen took off. Frame 0 is empty.
Layer drawPuff(int frame) {
    // Frame 0 returns an empty layer, so its cell is all mask colour.
    Layer L(32, 32);
    if (frame == 0) return L;
    // Per frame: the ring radius the pieces fly out to, and the sparkle size.
    const float R[5] = {0, 4, 8, 11, 13}, S[5] = {0, 3.2f, 3.8f, 3.2f, 2.2f};
    for (int k = 0; k < 6; ++k) {
        // Six pieces at 60° steps, turned a further 0.2 radians each frame. The ring is squashed
        // vertically by 0.85.
        const float a = k * kPi / 3 + frame * 0.2f;
        const float x = 16 + std::cos(a) * R[frame], y = 17 + std::sin(a) * R[frame] * 0.85f;
        // Even pieces are sparkles (two crossed ellipses with a white centre); odd pieces are
        // feathers.
        if (k % 2 == 0) {
            fill(L, unite(rotEllipse(x, y, S[frame], 0.9f, 0), rotEllipse(x, y, S[frame], 0.9f, 90)), Col{255, 236, 150});
            fill(L, circle(x, y, 0.9f), Col{255, 255, 255});
        } else {
            fill(L, rotEllipse(x, y, 2.4f, 1.1f, a * 57 + 40), Col{250, 248, 240});
        }
    }
    // A central flash shrinks from radius 2.5 in frame 1 to 1.5 in frame 2, then is gone.
    if (frame <= 2) fill(L, circle(16, 17, 3.5f - frame), Col{255, 248, 210});
    return L;
}

Sheet makePuffSheet() {
    Sheet s(32, 32, 5, 1);
    // The empty frame 0 gets no outline; the others are outlined in gold.
    for (int f = 0; f < 5; ++f) s.put(f, 0, finishCell(drawPuff(f), f == 0 ? std::nullopt : std::optional<Col>(Col{204, 150, 64})));
    return s;
}

// Smoke from the chimney: puffs that rise, swell and pale; six frames that loop.
Layer drawSmoke(int frame) {
    // A tall cell, 32 x 64, so puffs can rise most of its height.
    Layer L(32, 64);
    for (int j = 0; j < 3; ++j) {
        // Three puffs are spread two frames apart around a six-frame cycle, so frame 5 leads back
        // into frame 0. Example: frame 0 gives q = 0.083, 0.417 and 0.75, and frame 1 moves the
        // first to 0.25.
        const float q = ((frame + 2 * j) % 6 + 0.5f) / 6;
        // As q grows, a puff rises from y ≈ 58.5 to 13.5, swells from radius 3.1 to 9.4, and
        // drifts right.
        const float x = 12 + std::sin(q * 4) * 2 + q * 7, y = 63 - q * 54, r = 2.5f + q * 7.5f;
        const Col c = mix(Col{176, 176, 184}, Col{240, 240, 246}, q);
        fill(L, circle(x, y, r), litBall(x, y, r, mix(c, Col{255, 255, 255}, 0.6f), c, scale(c, 0.86f)));
        // A smaller lobe at the lower right of each puff gives it a lumpy shape.
        fill(L, circle(x + r * 0.55f, y + r * 0.35f, r * 0.62f), litBall(x, y, r, c, c, scale(c, 0.86f)));
    }
    return L;
}

// There is no outline, so the smoke's soft edge meets the sky directly.
Sheet makeSmokeSheet() {
    Sheet s(32, 64, 6, 1);
    for (int f = 0; f < 6; ++f) s.put(f, 0, finishCell(drawSmoke(f), std::nullopt));
    return s;
}

// The fountain's water: a jet from the upper bowl that falls in arcs into the lower one.
Layer drawSpray(int frame) {
    // A 48 x 56 cell. The jet rises near the top, and the arcs land near its bottom corners.
    Layer L(48, 56);
    // The jet's top height for each of the three frames.
    const float top[3] = {8, 4, 6};
    const Col water{196, 228, 250}, bright{248, 252, 255}, deep{124, 184, 234};
    const float jt = top[frame];
    // Jet drops are spaced 2.6 pixels apart, from y = 39 (a little higher each frame) up to just
    // below the jet's top. A small sideways wobble changes with height and frame.
    for (float y = 39 - frame * 0.8f; y > jt + 3; y -= 2.6f) {
        const float wob = std::sin(y * 0.9f + frame) * 0.5f;
        fill(L, ellipse(24 + wob, y, 1.2f, 1.6f), [&](float x, float) { return x < 24 + wob ? bright : water; });
    }
    fill(L, ellipse(24, jt + 2, 3.2f, 2.0f), water);
    fill(L, ellipse(23.4f, jt + 1.4f, 1.6f, 1.0f), bright);
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 9; ++i) {
            // Drops advance 1/27 along the arc per frame, a third of their 1/9 spacing. After
            // three frames each drop has moved into the next drop's place. The 0.04 keeps the
            // first drop off the jet's top.
            const float t = std::fmod(i / 9.0f + frame / 27.0f, 1.0f) + 0.04f;
            // x moves evenly while y grows with t², making a falling arc that lands 16 pixels to
            // each side at y = 52.
            const float x = 24 + side * 16 * t, y = jt + 2 + (52 - jt - 2) * t * t;
            const float r = 1.2f + 0.6f * ((i + frame) % 2);
            fill(L, circle(x, y, r), (i % 3 == 0) ? bright : water);
            if (i % 2 == 0) fill(L, circle(x - side * 1.2f, y - 1.8f, r * 0.7f), deep);
        }
    // Four drops per side slide down over the upper bowl's rim, moving a third of a step each
    // frame. A splash then flickers where each arc lands.
    for (float side : {-1.0f, 1.0f}) {  // the veil spilling over the upper bowl
        for (int i = 0; i < 4; ++i) {
            const float t = (i + 0.5f + (frame % 3) * 0.33f) / 4;
            fill(L, circle(24 + side * (8 + 2.5f * t), 41 + 12 * t * t, 0.9f), water);
        }
        const float sx = 24 + side * 16;
        fill(L, ellipse(sx, 53, 3 + frame % 2, 1.3f), bright);
        fill(L, circle(sx + side * (1 + frame), 50 - frame % 2, 0.8f), water);
    }
    return L;
}

// Three frames in one row, without an outline.
Sheet makeSpraySheet() {
    Sheet s(48, 56, 3, 1);
    for (int f = 0; f < 3; ++f) s.put(f, 0, finishCell(drawSpray(f), std::nullopt));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument, files go to examples/stage4. The folder must already exist, or the
    // first write fails.
    const std::string dir = argc > 1 ? argv[1] : "examples/stage4";
    struct Out {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    // Each entry builds its picture only when its writer is called. The files are produced in this
    // order.
    const Out outs[] = {
        {"garden.bmp", [](const std::string& p) { return writeBmp(p, kW, kH, makeBackground()); }},
        {"garden_map.bmp", [](const std::string& p) { return writeBmp(p, kW, kH, makeAttributeMap()); }},
        {"pip.bmp", [](const std::string& p) { return makePipSheet().write(p); }},
        {"hen.bmp", [](const std::string& p) { return makeHenSheet().write(p); }},
        {"bird.bmp", [](const std::string& p) { return makeBirdSheet().write(p); }},
        {"leaf.bmp", [](const std::string& p) { return makeLeafSheet().write(p); }},
        {"puff.bmp", [](const std::string& p) { return makePuffSheet().write(p); }},
        {"smoke.bmp", [](const std::string& p) { return makeSmokeSheet().write(p); }},
        {"spray.bmp", [](const std::string& p) { return makeSpraySheet().write(p); }},
    };
    for (const Out& o : outs) {
        const std::string path = dir + "/" + o.name;
        // The first file that cannot be written stops the run with status 1, so the files after it
        // are not written.
        if (!o.write(path)) {
            std::fprintf(stderr, "make_demo_stage: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
