// The GIF writer. Every frame after the first is the bounding rectangle of the pixels that differ
// from the frame before, with a palette of its own for just those pixels: a few sprites that move
// cost little, and their colours come out exactly whenever they number 255 or fewer. Where a
// frame or a change holds more colours, libimagequant picks 256 (255) of them, and each pixel
// takes the nearest by red, green and blue: the distance the picture's error is measured in.
#include "shell/platform/Gif.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include "shell/platform/Files.h"
#include "shell/platform/Pixels.h"

namespace {

using Pixel = std::uint32_t;  // as TBitmap stores it: 0xFFBBGGRR, bytes R, G, B, 255

int Red(Pixel p) { return static_cast<int>(p & 0xFF); }
int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }

// The nearest palette entry of a colour by squared red, green and blue distance, the entries
// sorted by green so that the search stops once green alone is farther than the best found; a
// small cache keeps the answers for colours seen again.
class NearestColour {
public:
    explicit NearestColour(const std::vector<Pixel>& palette) {
        for (std::size_t i = 0; i < palette.size(); ++i) FSorted.push_back({palette[i], static_cast<std::uint8_t>(i)});
        std::sort(FSorted.begin(), FSorted.end(), [](const Entry& a, const Entry& b) { return Green(a.colour) < Green(b.colour); });
        FCache.fill(Slot{});
    }

    std::uint8_t operator()(Pixel p) {
        Slot& slot = FCache[(p * 2654435761u) >> (32 - kCacheBits)];
        if (slot.key == p) return slot.index;  // 0 is never a pixel: the alpha byte is 255
        const int g = Green(p);
        const auto start = std::lower_bound(FSorted.begin(), FSorted.end(), g,
                                            [](const Entry& e, int v) { return Green(e.colour) < v; });
        int best = std::numeric_limits<int>::max();
        std::uint8_t index = 0;
        const auto consider = [&](const Entry& e) {
            const int dg = Green(e.colour) - g;
            if (dg * dg >= best) return false;
            const int dr = Red(e.colour) - Red(p), db = Blue(e.colour) - Blue(p);
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) best = d, index = e.index;
            return true;
        };
        for (auto it = start; it != FSorted.end() && consider(*it); ++it) {
        }
        for (auto it = start; it != FSorted.begin() && consider(*(it - 1)); --it) {
        }
        slot = {p, index};
        return index;
    }

private:
    struct Entry {
        Pixel colour;
        std::uint8_t index;
    };
    struct Slot {
        Pixel key = 0;
        std::uint8_t index = 0;
    };
    static constexpr int kCacheBits = 16;
    std::vector<Entry> FSorted;
    std::array<Slot, std::size_t{1} << kCacheBits> FCache;
};

struct LiqAttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// The width of the block that the changed pixels are laid out in for libimagequant, which reads
// pictures, not lists of colours.
constexpr int kBlockWidth = 4096;

// A palette of at most maxColours for the pixels: their own colours when there are that few,
// else libimagequant's choice at that speed (1 slowest and finest .. 10). Empty when
// libimagequant fails (it runs out of memory).
std::vector<Pixel> PaletteOf(const std::vector<Pixel>& pixels, int maxColours, int speed) {
    std::unordered_set<Pixel> distinct;
    for (Pixel p : pixels) {
        distinct.insert(p);
        if (static_cast<int>(distinct.size()) > maxColours) break;
    }
    if (static_cast<int>(distinct.size()) <= maxColours) return std::vector<Pixel>(distinct.begin(), distinct.end());

    const int rows = static_cast<int>((pixels.size() + kBlockWidth - 1) / kBlockWidth);
    const int width = rows == 1 ? static_cast<int>(pixels.size()) : kBlockWidth;
    std::vector<Pixel> block(pixels);
    // The last row is filled up with the first pixels again: a few counted twice.
    for (std::size_t i = 0; block.size() < static_cast<std::size_t>(width) * rows; ++i) block.push_back(pixels[i]);
    const std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), maxColours) != LIQ_OK) return {};
    liq_set_speed(attr.get(), speed);
    const std::unique_ptr<liq_image, LiqImageFree> image(liq_image_create_rgba(attr.get(), block.data(), width, rows, 0));
    if (!image) return {};
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) return {};
    const std::unique_ptr<liq_result, LiqResultFree> result(raw);
    const liq_palette* palette = liq_get_palette(result.get());
    std::vector<Pixel> out;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.push_back(kOpaque | (Pixel{c.b} << 16) | (Pixel{c.g} << 8) | Pixel{c.r});
    }
    return out;
}

// A GIF colour table of the palette, padded to a power of two entries (at least two).
struct ColourMapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
std::unique_ptr<ColorMapObject, ColourMapFree> ColourMap(const std::vector<Pixel>& palette) {
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(Red(palette[i])), static_cast<GifByteType>(Green(palette[i])),
                      static_cast<GifByteType>(Blue(palette[i]))};
    return std::unique_ptr<ColorMapObject, ColourMapFree>(GifMakeMapObject(size, colours.data()));
}

}  // namespace

struct GifWriter::State {
    int periodMs = 125;
    WholeFile file;  // written beside its place, moved there when the clip is complete
    bool open = false;
    GifFileType* gif = nullptr;
    std::string error;  // the first failure
    int writeErrno = 0;  // why the file took fewer bytes than it was given
    int width = 0;
    int height = 0;
    std::int64_t frames = 0;
    std::vector<Pixel> previous;  // the last frame as given, at the clip's size

    bool Fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool GifFailed() {
        if (writeErrno != 0) return Fail(std::strerror(writeErrno));
        return Fail(GifErrorString(gif->Error));
    }

    static int Write(GifFileType* gif, const GifByteType* bytes, int length) {
        auto* self = static_cast<State*>(gif->UserData);
        if (self->file.Write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))))
            return length;
        if (self->writeErrno == 0) self->writeErrno = errno ? errno : EIO;
        return 0;
    }

    // The hundredths of a second that frame n shows: the period, rounded so that the clip's
    // running time stays exact (12 and 13 by turns at 125 ms).
    int DelayOf(std::int64_t n) const {
        const auto at = [&](std::int64_t k) { return (k * periodMs + 5) / 10; };
        return static_cast<int>(at(n + 1) - at(n));
    }

    bool PutControl(int delay, int transparent) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delay;
        gcb.TransparentColor = transparent;
        GifByteType bytes[4];
        const std::size_t length = EGifGCBToExtension(&gcb, bytes);
        return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) == GIF_OK;
    }

    // The header: the clip's size, its first palette as the global one, and the loop forever.
    bool PutHeader(const ColorMapObject& map) {
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, width, height, 8, 0, &map) != GIF_OK) return false;
        static const GifByteType kNetscape[] = "NETSCAPE2.0";
        const GifByteType loopForever[] = {1, 0, 0};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK && EGifPutExtensionBlock(gif, 3, loopForever) == GIF_OK &&
               EGifPutExtensionTrailer(gif) == GIF_OK;
    }

    // One image of the frame: the rectangle (left, top, w, h) of pixels, those where keep() holds
    // written as the transparent index (none: every pixel is written).
    template <class Keep>
    bool PutImage(const Pixel* pixels, int left, int top, int w, int h, bool first, Keep keep) {
        std::vector<Pixel> shown;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(top + y) * width + static_cast<std::size_t>(left + x);
                if (first || !keep(at)) shown.push_back(pixels[at]);
            }
        // The first frame, whose colours stay on screen wherever nothing moves, gets the finer
        // search; a change, some thousand pixels, the faster one.
        std::vector<Pixel> palette = PaletteOf(shown, first ? 256 : 255, first ? 3 : 6);
        if (palette.empty()) {
            if (!shown.empty()) return Fail("cannot pick the colours of a frame (out of memory)");
            palette.push_back(kOpaque);
        }
        // Later frames: one more entry, the transparent one, which no pixel is mapped to.
        std::vector<Pixel> table = palette;
        const int transparent = first ? NO_TRANSPARENT_COLOR : static_cast<int>(table.size());
        if (!first) table.push_back(kOpaque);
        const auto map = ColourMap(table);
        if (!map) return Fail("out of memory");
        if (first && !PutHeader(*map)) return GifFailed();
        if (!PutControl(DelayOf(frames), transparent)) return GifFailed();
        if (EGifPutImageDesc(gif, left, top, w, h, false, first ? nullptr : map.get()) != GIF_OK) return GifFailed();
        NearestColour nearest(palette);
        std::vector<GifPixelType> line(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(top + y) * width + static_cast<std::size_t>(left + x);
                line[static_cast<std::size_t>(x)] =
                    !first && keep(at) ? static_cast<GifPixelType>(transparent) : nearest(pixels[at]);
            }
            if (EGifPutLine(gif, line.data(), w) != GIF_OK) return GifFailed();
        }
        return true;
    }
};

GifWriter::GifWriter(int periodMs) : FState(std::make_unique<State>()) { FState->periodMs = std::max(periodMs, 1); }

GifWriter::~GifWriter() {
    std::string ignored;
    if (FState->open) Close(&ignored);
}

bool GifWriter::Open(const std::string& path, std::string* error) {
    State& s = *FState;
    if (const auto failed = s.file.Open(path)) {
        if (error != nullptr) *error = *failed;
        return false;
    }
    s.open = true;
    int code = 0;
    s.gif = EGifOpen(&s, State::Write, &code);
    if (s.gif == nullptr) {
        s.file.Abandon();
        s.open = false;
        if (error != nullptr) *error = GifErrorString(code);
        return false;
    }
    return true;
}

bool GifWriter::Add(const TBitmap& frame) {
    State& s = *FState;
    if (s.gif == nullptr || !s.error.empty()) return false;
    const bool first = s.frames == 0;
    if (first) {
        if (frame.IsEmpty()) return s.Fail("an empty picture");
        s.width = frame.Width();
        s.height = frame.Height();
    }
    // The frame at the clip's size.
    std::vector<Pixel> pixels;
    if (frame.Width() == s.width && frame.Height() == s.height) {
        pixels = frame.Data();
    } else {
        pixels.assign(static_cast<std::size_t>(s.width) * s.height, StoredPixel(clWhite));
        for (int y = 0; y < std::min(s.height, frame.Height()); ++y)
            std::copy_n(frame.ScanLine(y), std::min(s.width, frame.Width()), pixels.data() + static_cast<std::size_t>(y) * s.width);
    }

    bool ok;
    if (first) {
        ok = s.PutImage(pixels.data(), 0, 0, s.width, s.height, true, [](std::size_t) { return false; });
    } else {
        // The rectangle around the pixels that changed; an unchanged frame still takes its time,
        // as one transparent pixel.
        const std::optional<PixelRect> changed = ChangedRect(pixels.data(), s.previous.data(), s.width, s.height);
        const auto unchanged = [&](std::size_t at) { return pixels[at] == s.previous[at]; };
        if (!changed) ok = s.PutImage(pixels.data(), 0, 0, 1, 1, false, [](std::size_t) { return true; });
        else ok = s.PutImage(pixels.data(), changed->left, changed->top, changed->width, changed->height, false, unchanged);
    }
    if (!ok) return false;
    s.previous = std::move(pixels);
    ++s.frames;
    return true;
}

bool GifWriter::Close(std::string* error) {
    State& s = *FState;
    if (s.gif != nullptr) {
        if (s.frames == 0) s.Fail("no frame to write");
        int code = 0;
        if (EGifCloseFile(s.gif, &code) != GIF_OK) s.Fail(s.writeErrno != 0 ? std::strerror(s.writeErrno) : GifErrorString(code));
        s.gif = nullptr;
    }
    if (s.open) {
        // A clip that failed leaves nothing behind; a finished one takes the file's place.
        if (!s.error.empty()) s.file.Abandon();
        else if (const auto failed = s.file.Finish()) s.Fail(*failed);
        s.open = false;
    }
    if (!s.error.empty() && error != nullptr) *error = s.error;
    return s.error.empty();
}

std::int64_t GifWriter::Frames() const { return FState->frames; }

double PeakSignalToNoise(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsEmpty()) return 0;
    double sum = 0;
    const std::vector<Pixel>& pa = a.Data();
    const std::vector<Pixel>& pb = b.Data();
    for (std::size_t i = 0; i < pa.size(); ++i) {
        const int dr = Red(pa[i]) - Red(pb[i]), dg = Green(pa[i]) - Green(pb[i]), db = Blue(pa[i]) - Blue(pb[i]);
        sum += dr * dr + dg * dg + db * db;
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    const double mse = sum / (3.0 * static_cast<double>(pa.size()));
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}
