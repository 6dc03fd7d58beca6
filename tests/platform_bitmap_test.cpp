// TBitmap: every BMP variant decodes to its exact colours, every malformed or oversized file is
// refused before anything is allocated for it, and the canvas fills and copies with clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Errors.h"
#include "tests/BmpWriter.h"
#include "tests/TempDir.h"

namespace {

// The exact message every refusal of a bitmap must carry; the load tests compare `what()` with it
// byte for byte, so any change to the thrown text has to be made here too.
constexpr const char* kInvalidBitmapText = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";

// Colours every depth holds exactly, 5-6-5 included: each channel is a 5- or 6-bit value widened
// by repeating its bits (0x31 is 6 of 31, 0x20 is 8 of 63). Red, green and blue differ within
// each so that swapped channels show.
constexpr TColor kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x102031, 0x000000, 0xFFFFFF, 0x526173};
// Must equal the number of entries in kColours: Picture wraps its colour choice modulo this count,
// so a larger value would read past the array.
constexpr int kColourCount = 7;

// Rows with runs and with odd and even stretches of differing pixels, so RLE files hold both
// encodings and their padding, and the file's last row ends in such a stretch; a width that
// needs row padding at every depth.
constexpr int kW = 10;
constexpr int kH = 3;
// Each entry is an index from 0 to 6 into the colours Picture chooses, stored top row first;
// Picture flattens it row-major, so pixel (x, y) sits at y * kW + x.
constexpr int kIndex[kH][kW] = {
    {0, 0, 0, 1, 2, 3, 1, 2, 4, 3},
    {5, 6, 1, 1, 1, 1, 2, 0, 0, 0},
    {3, 4, 5, 6, 3, 4, 5, 6, 3, 4},
};

// The test picture drawn with `colours` colours starting at kColours[first].
std::vector<TColor> Picture(int colours = kColourCount, int first = 0) {
    // Each index is first reduced to the variant's palette size, then offset by first and wrapped
    // into kColours. For example, with colours 2 and first 4, index 3 gives 3 % 2 = 1 and (4 + 1)
    // % 7 = 5, which is white, while index 0 gives kColours[4], which is black.
    std::vector<TColor> pixels;
    for (const auto& row : kIndex)
        for (int index : row) pixels.push_back(kColours[(first + index % colours) % kColourCount]);
    return pixels;
}

// Turns pixels into eight uppercase hex digits and a space each, so a mismatch prints as readable
// text. The 12-byte buffer holds the 10 characters written, the terminator included.
std::string Hex(const std::vector<std::uint32_t>& pixels) {
    std::string out;
    char buf[12];
    for (std::uint32_t p : pixels) {
        std::snprintf(buf, sizeof buf, "%08X ", p);
        out += buf;
    }
    return out;
}

// What TBitmap must hold for pixels: each colour exactly, with the opaque byte on top.
std::string Stored(const std::vector<TColor>& pixels) {
    std::vector<std::uint32_t> stored;
    for (TColor c : pixels) stored.push_back(StoredPixel(c));
    return Hex(stored);
}

BmpOptions Options(int bits, std::uint32_t headerSize = 40) {
    BmpOptions o;
    o.bits = bits;
    o.headerSize = headerSize;
    return o;
}

// A file that holds every byte of a w x h picture: its bottom row in colour, zero bytes above.
std::string CompleteBmp(int w, int h, int bits, TColor bottom = 0x0000FF) {
    // Builds a valid one-row file first so that its header, palette and row padding come out right
    // for the depth, and then stretches that row count to h.
    std::string file = MakeBmp(w, 1, std::vector<TColor>(static_cast<std::size_t>(w), bottom), Options(bits));
    // The bytes from the pixel offset to the end form the one stored row, padding included, so
    // their count is the stride for every further row.
    const std::size_t stride = file.size() - GetLe32(file, bmpfield::kPixelOffset);
    // A positive height keeps the rows bottom-up, so the single coloured row written first becomes
    // the picture's bottom row; LargestAllowedPictureDecodes relies on this.
    PutLe32(file, bmpfield::kHeight, static_cast<std::uint32_t>(h));
    // Appends h - 1 zero rows, so the file holds every byte a w x h picture needs and only the
    // size limits can refuse it.
    file.resize(file.size() + stride * static_cast<std::size_t>(h - 1), '\0');
    return file;
}

// One BMP encoding under test: name labels it in test names and messages, options go to MakeBmp,
// and colours with first go to Picture to pick the colours drawn.
struct Variant {
    const char* name;
    BmpOptions options;
    int colours = kColourCount;
    int first = 0;
};

// Header sizes 12, 40, 64, 108 and 124 select the header kinds. The 1-bit variants use two colours
// so that their palette can hold the picture, and their first values (4, 5, 3) choose which two
// kColours entries appear and in which palette order.
std::vector<Variant> Variants() {
    std::vector<Variant> v;
    v.push_back({"OneBitDarkFirst", Options(1), 2, 4});
    v.push_back({"OneBitLightFirst", Options(1), 2, 5});
    v.push_back({"FourBit", Options(4)});
    v.push_back({"EightBit", Options(8)});
    v.push_back({"Bitfields565", Options(16)});
    v.push_back({"TwentyFourBit", Options(24)});
    v.push_back({"ThirtyTwoBitFourthByteZero", Options(32)});
    v.push_back({"ThirtyTwoBitFourthByte80", Options(32)});
    // A nonzero fourth byte with unchanged expected colours: the decoder has to ignore that byte
    // in plain 32-bit files.
    v.back().options.alpha = 0x80;
    v.push_back({"AlphaMaskV5AlphaZero", Options(32, 124)});
    v.back().options.alphaMask = true;
    v.push_back({"AlphaMaskV4Alpha7F", Options(32, 108)});
    v.back().options.alphaMask = true;
    v.back().options.alpha = 0x7F;
    v.push_back({"TopDown24", Options(24)});
    v.back().options.topDown = true;
    v.push_back({"TopDown8", Options(8)});
    v.back().options.topDown = true;
    v.push_back({"Rle8", Options(8)});
    v.back().options.rle = true;
    v.push_back({"Rle4", Options(4)});
    v.back().options.rle = true;
    v.push_back({"Os2CoreHeader24", Options(24, 12)});
    v.push_back({"Os2CoreHeader8", Options(8, 12)});
    v.push_back({"Os2CoreHeader1", Options(1, 12), 2, 3});
    v.push_back({"Os2V2Header4", Options(4, 64)});
    v.push_back({"V4Header24", Options(24, 108)});
    v.push_back({"V5Header8", Options(8, 124)});
    v.push_back({"V5Header565", Options(16, 124)});
    return v;
}

// gtest calls this to print a parameter in failure output, so a failure shows the variant name
// instead of raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class BmpVariant : public testing::TestWithParam<Variant> {
protected:
    std::vector<TColor> Expected() const { return Picture(GetParam().colours, GetParam().first); }
    std::string File() const { return MakeBmp(kW, kH, Expected(), GetParam().options); }
};

TEST_P(BmpVariant, DecodesToTheExactColoursRedInTheLowByte) {
    TBitmap bmp;
    bmp.LoadFromBytes(File());
    ASSERT_EQ(bmp.Width(), kW);
    ASSERT_EQ(bmp.Height(), kH);
    EXPECT_EQ(Hex(bmp.Data()), Stored(Expected()));
    // Pixel takes x, then y counted from the top. (3, 2) is element 2 * 10 + 3 = 23 of the
    // expected picture, index 6 in the bottom text row, which checks that the file's bottom-up
    // rows were put back in order.
    EXPECT_EQ(bmp.Pixel(3, 2), Expected()[2 * kW + 3]);
}

// A file cut anywhere (in a header, the palette, the masks or the pixels) is refused, and the
// picture loaded before stays as it was. Qt itself would return a half-drawn picture.
TEST_P(BmpVariant, EveryCutShortFileIsInvalid) {
    const std::string file = File();
    // A 1 x 1 red picture stands as the earlier content whose survival each failed load must show.
    TBitmap bmp(1, 1);
    bmp.SetPixel(0, 0, clRed);
    // Tries every proper prefix, from 1 byte up to one byte short of the whole file. The ASSERTs
    // stop at the first cut that changes the picture, so one bad cut does not flood the output.
    for (std::size_t length = 1; length < file.size(); ++length) {
        EXPECT_THROW(bmp.LoadFromBytes(file.substr(0, length)), EInvalidGraphic) << "cut at " << length;
        ASSERT_EQ(bmp.Width(), 1);
        ASSERT_EQ(bmp.Pixel(0, 0), clRed);
    }
}

// The name generator turns each variant's name into its test name; gtest needs these names to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllDepthsAndHeaders, BmpVariant, testing::ValuesIn(Variants()),
                         [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// Takes bytes by value, so each case edits its own copy and the shared base files stay untouched
// for the cases after it.
std::string Mutated(std::string bytes, const std::function<void(std::string&)>& change) {
    change(bytes);
    return bytes;
}

struct MalformedCase {
    const char* what;
    std::string bytes;
    // FailedCheck of EInvalidGraphic must equal this value for a malformed case; the tolerated
    // cases leave it at its default and never read it.
    EInvalidGraphic::Check check = EInvalidGraphic::Check::NotABitmap;
};

std::vector<MalformedCase> MalformedCases() {
    // rgb (24-bit, no palette) takes the header edits, indexed (8-bit) the palette and offset
    // edits, and rle the stream edits.
    const std::string rgb = MakeBmp24(2, 2, {clRed, clBlue, clYellow, clWhite});
    const std::string indexed = MakeBmp(2, 2, {clRed, clBlue, clYellow, clWhite}, Options(8));
    const std::string rle = MakeBmp(kW, kH, Picture(), [] { auto o = Options(8); o.rle = true; return o; }());
    using bmpfield::kBitCount, bmpfield::kColorsUsed, bmpfield::kCompression, bmpfield::kHeaderSize,
        bmpfield::kHeight, bmpfield::kPixelOffset, bmpfield::kPlanes, bmpfield::kWidth;
    // set32 and set16 return a copy of base with one little-endian field overwritten at the given
    // offset.
    auto set32 = [](const std::string& base, std::size_t field, std::uint32_t v) {
        return Mutated(base, [=](std::string& b) { PutLe32(b, field, v); });
    };
    auto set16 = [](const std::string& base, std::size_t field, std::uint16_t v) {
        return Mutated(base, [=](std::string& b) { PutLe16(b, field, v); });
    };
    // Changes only the header sides and keeps rgb's 2 x 2 pixel data. Sizes the limits refuse must
    // therefore fail with Size before any data length is checked, and a 4096 x 4096 size the
    // limits allow reaches PixelsCutShort.
    auto sized = [&](std::uint32_t w, std::uint32_t h) { return set32(set32(rgb, kWidth, w), kHeight, h); };
    using F = EInvalidGraphic::Check;
    const auto rgb565 = MakeBmp(2, 2, {clRed, clBlue, clYellow, clWhite}, Options(16));
    // Offsets 54, 58 and 62 follow the 14-byte file header and the 40-byte info header, where the
    // red, green and blue masks of a bit-field file sit.
    const auto masks = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return Mutated(rgb565, [=](std::string& f) {
            PutLe32(f, 54, r);
            PutLe32(f, 58, g);
            PutLe32(f, 62, b);
        });
    };
    // Each case pairs a damaged file with the one check expected to refuse it. Where several
    // checks could apply, the expected value fixes their order: "header size 124 in a shorter
    // file" must be Truncated rather than HeaderSize, and a compression of 4 or 5 with 0 bits a
    // pixel must be Compression rather than BitCount.
    return {
        {"two bytes", "BM", F::Truncated},
        {"signature BA", Mutated(rgb, [](std::string& b) { b[1] = 'A'; }), F::NotABitmap},
        {"signature in lower case", Mutated(rgb, [](std::string& b) { b[0] = 'b'; b[1] = 'm'; }), F::NotABitmap},
        {"a PNG file", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, '\0'), F::NotABitmap},
        {"the start of a RIFF file, cut short", "RIFFzBF", F::NotABitmap},
        {"header size 0", set32(rgb, kHeaderSize, 0), F::HeaderSize},
        {"header size 52, which the reader does not take", set32(rgb, kHeaderSize, 52), F::HeaderSize},
        {"header size 0xFFFFFFFF", set32(rgb, kHeaderSize, 0xFFFFFFFF), F::HeaderSize},
        {"header size 124 in a shorter file", set32(rgb, kHeaderSize, 124), F::Truncated},
        {"width 0", sized(0, 2), F::Size},
        {"height 0", sized(2, 0), F::Size},
        {"negative width", sized(static_cast<std::uint32_t>(-2), 2), F::Size},
        {"100000 x 100000", sized(100000, 100000), F::Size},
        {"width 2^31", sized(0x80000000u, 2), F::Size},
        {"height -2^31", sized(2, 0x80000000u), F::Size},
        {"one column wider than the largest side", sized(kMaxBitmapSide + 1, 1), F::Size},
        {"one row taller than the largest side", sized(1, kMaxBitmapSide + 1), F::Size},
        {"sides allowed, pixels one row too many", sized(4096, 4097), F::Size},
        {"within the limits but no pixel data for it", sized(4096, 4096), F::PixelsCutShort},
        // Complete files that a lenient decoder would take: only our limits refuse them.
        {"complete, one column wider than the largest side", CompleteBmp(kMaxBitmapSide + 1, 1, 1), F::Size},
        {"complete, one row taller than the largest side", CompleteBmp(1, kMaxBitmapSide + 1, 1), F::Size},
        {"complete, one row more pixels than allowed", CompleteBmp(4096, 4097, 1), F::Size},
        {"planes 0", set16(rgb, kPlanes, 0), F::Planes},
        {"bit count 0", set16(rgb, kBitCount, 0), F::BitCount},
        {"bit count 7", set16(rgb, kBitCount, 7), F::BitCount},
        {"RLE8 on 24 bits", set32(rgb, kCompression, 1), F::Compression},
        {"bit fields on 24 bits", set32(rgb, kCompression, 3), F::Compression},
        {"compression 9", set32(rgb, kCompression, 9), F::Compression},
        {"a JPEG inside a BMP: compression 4, 0 bits a pixel", set16(set32(rgb, kCompression, 4), kBitCount, 0), F::Compression},
        {"a PNG inside a BMP: compression 5, 0 bits a pixel", set16(set32(rgb, kCompression, 5), kBitCount, 0), F::Compression},
        {"257 palette colours", set32(indexed, kColorsUsed, 257), F::Palette},
        {"palette colours 2^32-1", set32(indexed, kColorsUsed, 0xFFFFFFFF), F::Palette},
        {"palette cut short", indexed.substr(0, 54 + 100), F::Truncated},
        {"pixel offset past the end", set32(rgb, kPixelOffset, 0xFFFFFFF0), F::PixelsCutShort},
        {"pixel offset at the very end", set32(rgb, kPixelOffset, static_cast<std::uint32_t>(rgb.size())), F::PixelsCutShort},
        {"pixel offset 0 and the last row missing",
         Mutated(indexed, [](std::string& b) { PutLe32(b, kPixelOffset, 0); b.resize(b.size() - 4); }), F::PixelsCutShort},
        {"pixel offset leaves too few rows", set32(rgb, kPixelOffset, static_cast<std::uint32_t>(rgb.size() - 8)),
         F::PixelsCutShort},
        {"RLE stream without its end", Mutated(rle, [](std::string& b) { b.resize(b.size() - 2); }), F::RleCutShort},
        {"RLE literal run longer than the file",
         Mutated(rle, [](std::string& b) { b.replace(b.size() - 2, 2, std::string("\0\xFF\1\2", 4)); }), F::RleCutShort},
        {"RLE stored top-down (negative height)", set32(rle, kHeight, static_cast<std::uint32_t>(-kH)), F::RleTopDown},
        // Bit-field masks: each channel one run of bits within the pixel, no two sharing a bit.
        {"bit-field masks cut short", rgb565.substr(0, 60), F::Truncated},
        {"red mask zero", masks(0, 0x07E0, 0x001F), F::Masks},
        {"blue mask zero", masks(0xF800, 0x07E0, 0), F::Masks},
        {"red and green masks overlap", masks(0xFC00, 0x07E0, 0x001F), F::Masks},
        {"green mask the same as blue", masks(0xF800, 0x001F, 0x001F), F::Masks},
        {"green mask not one run of bits", masks(0xF800, 0x0660, 0x001F), F::Masks},
        {"red mask beyond the 16 bits of a pixel", masks(0x1F0000, 0x07E0, 0x001F), F::Masks},
    };
}

// Each case starts from a fresh 1 x 1 blue picture. Succeeding is a failure, and any exception
// other than EInvalidGraphic escapes the try and fails the test. The checks after the catch run
// either way, so a refusal must leave both the size and the pixel as they were.
TEST(BitmapLoad, MalformedFilesRaiseTheInvalidBitmapErrorAndKeepThePicture) {
    for (const auto& c : MalformedCases()) {
        TBitmap bmp(1, 1);
        bmp.SetPixel(0, 0, clBlue);
        try {
            bmp.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), kInvalidBitmapText) << c.what;
            EXPECT_EQ(e.FailedCheck(), c.check) << c.what << ": " << e.Cause();
            EXPECT_FALSE(e.Cause().empty()) << c.what;
        }
        EXPECT_EQ(bmp.Width(), 1) << c.what;
        EXPECT_EQ(bmp.Pixel(0, 0), clBlue) << c.what;
    }
}

// Oddities that real writers produce and that decode all the same.
TEST(BitmapLoad, ToleratedOdditiesStillGiveTheExactPicture) {
    const std::string rgb = MakeBmp(kW, kH, Picture(), Options(24));
    const std::string indexed = MakeBmp(kW, kH, Picture(), Options(8));
    const std::string rle = MakeBmp(kW, kH, Picture(), [] { auto o = Options(8); o.rle = true; return o; }());
    // Puts six bytes in front of the pixels and moves the offset past them, so the decoder has to
    // start at the stated offset rather than right after the palette.
    const auto gap = [](const std::string& base) {
        std::string b = base;
        const std::uint32_t offset = GetLe32(b, bmpfield::kPixelOffset);
        b.insert(offset, "junk!!");
        PutLe32(b, bmpfield::kPixelOffset, offset + 6);
        return b;
    };
    // Only what and bytes are used here; check keeps its default, because no error is expected.
    const MalformedCase cases[] = {
        {"pixel offset 0: pixels right after the palette",
         Mutated(indexed, [](std::string& b) { PutLe32(b, bmpfield::kPixelOffset, 0); })},
        {"gap before the pixels", gap(indexed)},
        {"bytes after the pixels", rgb + "trailing"},
        {"file size field wrong", Mutated(rgb, [](std::string& b) { PutLe32(b, bmpfield::kFileSize, 7); })},
        {"RLE ending with a line end instead of the end mark",
         Mutated(rle, [](std::string& b) { b.back() = '\0'; })},
    };
    for (const auto& c : cases) {
        TBitmap bmp;
        ASSERT_NO_THROW(bmp.LoadFromBytes(c.bytes)) << c.what;
        EXPECT_EQ(Hex(bmp.Data()), Stored(Picture())) << c.what;
    }
}

// A 16-bit (or 32-bit) bit-field file whose pixels are the given raw values, one row.
std::string RawPixelBmp(int bits, const std::vector<std::uint32_t>& raw, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                        bool bitfields = true) {
    // o keeps every other BmpOptions default; only the 32-bit path uses Options(32) with its
    // 40-byte header. Each path then rewrites the masks or the compression and writes the raw
    // pixels little-endian from the pixel offset, 2 or 4 bytes each, within the single row.
    BmpOptions o;
    o.bits = bits;
    std::string file = MakeBmp(static_cast<int>(raw.size()), 1, std::vector<TColor>(raw.size(), 0), bits == 32 ? Options(32) : o);
    const std::uint32_t offset = GetLe32(file, bmpfield::kPixelOffset);
    if (bits == 32) {
        // Make it a bit-field file: three masks after the 40-byte header.
        std::string m(12, '\0');
        PutLe32(m, 0, r);
        PutLe32(m, 4, g);
        PutLe32(m, 8, b);
        // The masks are inserted rather than overwritten, which shifts the pixels by 12 bytes, so
        // the offset must move with them and compression 3 must announce them.
        file.insert(54, m);
        PutLe32(file, bmpfield::kPixelOffset, offset + 12);
        PutLe32(file, bmpfield::kCompression, 3);
    } else if (bitfields) {
        // In the 16-bit file the three masks already occupy offsets 54 to 65, as the masks lambda
        // in MalformedCases also assumes, so they are overwritten in place.
        PutLe32(file, 54, r);
        PutLe32(file, 58, g);
        PutLe32(file, 62, b);
    } else {
        PutLe32(file, bmpfield::kCompression, 0);  // plain 16 bits: 5-5-5
    }
    const std::uint32_t start = GetLe32(file, bmpfield::kPixelOffset);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (bits == 32) PutLe32(file, start + 4 * i, raw[i]);
        else PutLe16(file, start + 2 * i, static_cast<std::uint16_t>(raw[i]));
    }
    return file;
}

// An n-bit value widened by repeating its bits, computed the slow way: bit k of the result is
// bit (n - 1 - (7 - k) % n) of v.
std::uint32_t Replicated(std::uint32_t v, int n) {
    std::uint32_t out = 0;
    // With n = 8 this is the identity, and with n = 1 the value 1 fills all eight bits (0xFF). For
    // n = 3 and v = 5 (101), bits 7 down to 0 read 1,0,1,1,0,1,1,0, which gives 0xB6.
    for (int k = 7; k >= 0; --k) out |= ((v >> (n - 1 - (7 - k) % n)) & 1u) << k;
    return out;
}

TEST(BitmapLoad, SixteenBitChannelsWidenEveryValueToFullScale) {
    struct Layout {
        const char* what;
        bool bitfields;
        std::uint32_t masks[3];  // red, green, blue
    };
    const Layout layouts[] = {
        {"5-5-5 without bit fields", false, {0x7C00, 0x03E0, 0x001F}},
        {"5-5-5 bit fields", true, {0x7C00, 0x03E0, 0x001F}},
        {"5-6-5 bit fields", true, {0xF800, 0x07E0, 0x001F}},
        {"4-4-4 bit fields", true, {0x0F00, 0x00F0, 0x000F}},
        {"blue on top: 5-6-5 reversed", true, {0x001F, 0x07E0, 0xF800}},
        {"1-bit red, 7-bit green, 8-bit blue", true, {0x8000, 0x7F00, 0x00FF}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        for (int ch = 0; ch < 3; ++ch) {
            const std::uint32_t mask = l.masks[ch];
            // The shift and the width come from the mask; this only works because every mask
            // listed is one contiguous run of bits.
            const int shift = std::countr_zero(mask);
            const int n = std::popcount(mask);
            std::vector<std::uint32_t> raw;
            // One pixel for each value the channel can hold, placed at the mask's position with
            // the other channels zero. 5-6-5 green, for example, gives 64 pixels, v << 5.
            for (std::uint32_t v = 0; v < (1u << n); ++v) raw.push_back(v << shift);
            TBitmap bmp;
            // In the layout without bit fields the masks only place the raw values; the file
            // itself declares plain 5-5-5.
            bmp.LoadFromBytes(RawPixelBmp(16, raw, l.masks[0], l.masks[1], l.masks[2], l.bitfields));
            ASSERT_EQ(bmp.Width(), static_cast<int>(raw.size()));
            for (std::uint32_t v = 0; v < (1u << n); ++v) {
                // The expected colour is the widened value moved into byte ch, because TColor
                // keeps red in the low byte, green next and blue above it.
                const TColor want = Replicated(v, n) << (8 * ch);
                ASSERT_EQ(bmp.Pixel(static_cast<int>(v), 0), want) << "channel " << ch << " value " << v;
            }
            EXPECT_EQ(bmp.Pixel(static_cast<int>((1u << n) - 1), 0), 0xFFu << (8 * ch)) << "full scale reads 255";
        }
    }
}

TEST(BitmapLoad, ThirtyTwoBitMasksOfAnyWidth) {
    struct Case {
        const char* what;
        std::uint32_t r, g, b;
        std::uint32_t raw;
        TColor want;
    };
    // Wider channels keep their top 8 bits. In the 10-10-10 case, red 0x3FE becomes 0xFF and blue
    // 0x3FB becomes 0xFE, which gives 0xFE00FF; a 16-bit red of 0x8000 becomes 0x80.
    const Case cases[] = {
        {"8-8-8 in the low bytes", 0xFF0000, 0xFF00, 0xFF, 0x00123456, 0x563412},
        {"8-8-8 in the high bytes", 0xFF000000, 0xFF0000, 0xFF00, 0x12345600, 0x563412},
        {"10-10-10: the top 8 bits", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x3FFFFC00, 0x00FFFF},
        {"10-10-10 keeps the top 8 bits of each", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x3FE00000 | 0x3FB, 0xFE00FF},
        {"5-6-5 in a 32-bit pixel", 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFFFFF},
        {"16-bit red", 0xFFFF0000, 0x0000FF00, 0x000000FF, 0x80000000, 0x000080},
    };
    for (const Case& c : cases) {
        TBitmap bmp;
        bmp.LoadFromBytes(RawPixelBmp(32, {c.raw}, c.r, c.g, c.b));
        EXPECT_EQ(bmp.Pixel(0, 0), c.want) << c.what;
    }
}

TEST(BitmapLoad, RleStreamsAreClippedAndUnsetPixelsTakePaletteColourZero) {
    // A 4 x 3 RLE8 picture whose palette holds red, green and blue; its stream is written by hand.
    BmpOptions o;
    o.bits = 8;
    o.rle = true;
    // Palette index 0 is red, so any pixel the stream never sets reads red.
    const std::string base = MakeBmp(4, 3, std::vector<TColor>(12, clRed), o);
    const auto withStream = [&](const std::string& stream) {
        // Keeps the headers and the palette up to the pixel offset and drops MakeBmp's own stream,
        // so the handwritten stream is the whole pixel data.
        std::string f = base.substr(0, GetLe32(base, bmpfield::kPixelOffset));
        PutLe32(f, 54 + 4, 0x00FF00);  // palette entry 1: green (B, G, R, 0)
        PutLe32(f, 54 + 8, 0x0000FF);  // palette entry 2: blue
        return f + stream;
    };
    struct Case {
        const char* what;
        std::string stream;
        const char* want;  // rows from the top: R red, G green, B blue
    };
    // The streams use RLE8 codes: count and index for a run; 0,0 for a line end; 0,1 for the end;
    // 0,2,dx,dy for a jump; and 0,n for n literal bytes padded to even length. Rows start at the
    // bottom. In the jump case, (0, bottom) moves by 1,1 to x 1 of the middle row, where two blues
    // follow. The last two cases stop without an end mark once past the top row and still load.
    const Case cases[] = {
        {"a run past the end of its row is cut there", std::string("\x06\x01\x00\x01", 4), "RRRR|RRRR|GGGG"},
        {"a literal past the end of its row is cut there", std::string("\x00\x05\x02\x02\x02\x02\x02\x00\x00\x01", 10),
         "RRRR|RRRR|BBBB"},
        {"a jump skips pixels, which keep colour 0", std::string("\x00\x02\x01\x01\x02\x02\x00\x01", 8), "RRRR|RBBR|RRRR"},
        {"a jump past the top row ends the picture", std::string("\x02\x01\x00\x02\x00\x09\x04\x02", 8), "RRRR|RRRR|GGRR"},
        {"line ends past the top row end the picture", std::string("\x00\x00\x00\x00\x00\x00\x04\x01", 8), "RRRR|RRRR|RRRR"},
    };
    for (const Case& c : cases) {
        TBitmap bmp;
        ASSERT_NO_THROW(bmp.LoadFromBytes(withStream(c.stream))) << c.what;
        std::string text;
        for (int y = 0; y < 3; ++y) {
            if (y > 0) text += '|';
            for (int x = 0; x < 4; ++x) {
                const TColor p = bmp.Pixel(x, y);
                // Any colour outside the three palette entries shows as '?', so a wrong colour is
                // visible in the compared text.
                text += p == clRed ? 'R' : p == 0x00FF00 ? 'G' : p == clBlue ? 'B' : '?';
            }
        }
        EXPECT_EQ(text, c.want) << c.what;
    }
}

TEST(BitmapLoad, LargestAllowedPictureDecodes) {
    const int w = kMaxBitmapSide;
    // The tallest picture whose width is the largest side and whose area stays within the pixel
    // limit.
    const int h = static_cast<int>(kMaxBitmapPixels / kMaxBitmapSide);
    const std::string file = CompleteBmp(w, h, 16);
    TBitmap bmp;
    bmp.LoadFromBytes(file);
    ASSERT_EQ(bmp.Width(), w);
    ASSERT_EQ(bmp.Height(), h);
    // The bottom-right pixel comes from the file's only coloured row, and the zero rows above it
    // decode as black at 16 bits.
    EXPECT_EQ(bmp.Pixel(w - 1, h - 1), 0x0000FFu);  // the file's first row is the bottom one
    EXPECT_EQ(bmp.Pixel(0, 0), 0x000000u);
}

TEST(BitmapLoad, FromFilesFoundAsWindowsWould) {
    TempDir dir(TempDir::Where::Elsewhere);
    std::filesystem::create_directory(dir.Path() / "Sub");
    WriteFile(dir.Path() / "Sub" / "Pic.BMP", MakeBmp(kW, kH, Picture(), Options(4)));
    WriteFile(dir.Path() / "empty.bmp", "");
    WriteFile(dir.Path() / "text.bmp", "not a bitmap");

    TBitmap bmp;
    // A lowercase name with a backslash still has to reach Sub/Pic.BMP on disk.
    bmp.LoadFromFile(dir.Name("sub\\pic.bmp"));
    EXPECT_EQ(Hex(bmp.Data()), Stored(Picture()));

    bmp.LoadFromFile(dir.Name("empty.bmp"));  // zero bytes: an empty picture, not an error
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_TRUE(bmp.IsEmpty());

    // Unlike the empty file, a non-empty file that is not a bitmap is refused.
    EXPECT_THROW(bmp.LoadFromFile(dir.Name("text.bmp")), EInvalidGraphic);
}

TEST(BitmapLoad, NamesThatCannotBeOpenedRaiseTheFileError) {
    TempDir dir(TempDir::Where::Elsewhere);
    std::filesystem::create_directory(dir.Path() / "folder.bmp");
    // A missing file, a folder, a device and an empty name. Each must raise EFOpenError whose text
    // embeds the name exactly as given; any other exception escapes and fails.
    const std::string names[] = {dir.Name("missing.bmp"), dir.Name("folder.bmp"), "/dev/zero", ""};
    for (const auto& name : names) {
        TBitmap bmp;
        try {
            bmp.LoadFromFile(name);
            ADD_FAILURE() << name << ": no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "ﾌｧｲﾙ " + name + " は開けません");
        }
    }
}

struct SizeCase {
    int w, h;
    // For the valid cases, wantW and wantH are the sizes expected after the call.
    int wantW, wantH;  // -1: the invalid-bitmap error
};

TEST(BitmapSize, SizesWithinTheLimitsGiveAWhitePictureOthersRaise) {
    const int side = kMaxBitmapSide;
    const int rowsAtLimit = static_cast<int>(kMaxBitmapPixels / kMaxBitmapSide);
    // Negative sides become 0 rather than raising ({-5, 4} gives 0 x 4). Each side is checked on
    // its own: INT_MAX x 0 is refused even though it holds no pixels.
    const SizeCase cases[] = {
        {3, 2, 3, 2},
        {2, 2, 2, 2},  // the same size: still a new, white picture
        {-5, 4, 0, 4},
        {4, -1, 4, 0},
        {0, 0, 0, 0},
        {side, rowsAtLimit, side, rowsAtLimit},
        {side + 1, 1, -1, -1},
        {1, side + 1, -1, -1},
        {side, rowsAtLimit + 1, -1, -1},
        {INT_MAX, INT_MAX, -1, -1},
        {INT_MAX, 0, -1, -1},
    };
    for (const auto& c : cases) {
        TBitmap bmp(2, 2);
        // Filling red first shows that a successful SetSize repaints white even at the same size,
        // and that a refused one keeps the red.
        TCanvas(bmp).FillRect(0, 0, 2, 2, clRed);
        if (c.wantW < 0) {
            EXPECT_THROW(bmp.SetSize(c.w, c.h), EInvalidGraphic) << c.w << " x " << c.h;
            EXPECT_EQ(bmp.Width(), 2);
            EXPECT_EQ(bmp.Pixel(1, 1), clRed);
            continue;
        }
        bmp.SetSize(c.w, c.h);
        EXPECT_EQ(bmp.Width(), c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(bmp.Height(), c.wantH) << c.w << " x " << c.h;
        ASSERT_EQ(bmp.Data().size(), static_cast<std::size_t>(c.wantW) * static_cast<std::size_t>(c.wantH));
        EXPECT_TRUE(std::all_of(bmp.Data().begin(), bmp.Data().end(),
                                [](std::uint32_t p) { return p == StoredPixel(clWhite); }))
            << c.w << " x " << c.h;
    }
}

// Pictures as text: one letter a pixel, rows separated by "|".
constexpr TColor clGreen = 0x00FF00;
// '.' is white, the colour of a newly sized picture, so untouched pixels print as dots.
const std::pair<char, TColor> kLetters[] = {{'.', clWhite}, {'R', clRed}, {'B', clBlue}, {'Y', clYellow}, {'G', clGreen}};

std::string Text(const TBitmap& bmp) {
    std::string out;
    for (int y = 0; y < bmp.Height(); ++y) {
        if (y > 0) out += '|';
        for (int x = 0; x < bmp.Width(); ++x) {
            char letter = '?';
            for (const auto& [l, c] : kLetters)
                if (bmp.Data()[static_cast<std::size_t>(y * bmp.Width() + x)] == StoredPixel(c)) letter = l;
            out += letter;
        }
    }
    return out;
}

TBitmap FromText(const std::string& text) {
    // The width is the length before the first '|' and the height is the number of '|' plus one.
    // Every row must be that wide, because y * (w + 1) + x skips one separator a row.
    const int w = static_cast<int>(text.find('|') == std::string::npos ? text.size() : text.find('|'));
    const int h = static_cast<int>(std::count(text.begin(), text.end(), '|')) + 1;
    TBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (const auto& [l, c] : kLetters)
                if (text[static_cast<std::size_t>(y * (w + 1) + x)] == l) bmp.SetPixel(x, y, c);
    return bmp;
}

struct FillCase {
    int left, top, right, bottom;
    const char* want;
};

TEST(Canvas, FillRectFillsTheHalfOpenRectangleClipped) {
    // Right and bottom are excluded: {1, 1, 3, 2} fills x 1 to 2 of row 1 only. A rectangle with
    // right <= left or bottom <= top fills nothing, and the INT_MIN to INT_MAX case tests clipping
    // at the extremes of int.
    const FillCase cases[] = {
        {1, 1, 3, 2, "....|.RR.|...."},
        {-1, 1, 2, 9, "....|RR..|RR.."},
        {3, -4, 99, 1, "...R|....|...."},
        {-5, -5, 99, 99, "RRRR|RRRR|RRRR"},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, "RRRR|RRRR|RRRR"},
        {2, 0, 2, 3, "....|....|...."},
        {3, 2, 1, 0, "....|....|...."},
        {4, 0, 9, 3, "....|....|...."},
        {0, -3, 4, 0, "....|....|...."},
    };
    for (const auto& c : cases) {
        TBitmap bmp(4, 3);
        TCanvas(bmp).FillRect(c.left, c.top, c.right, c.bottom, clRed);
        EXPECT_EQ(Text(bmp), c.want) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
}

struct DrawCase {
    int x, y;
    const char* want;
};

TEST(Canvas, DrawCopiesTheWholeSourceClipped) {
    const TBitmap src = FromText("RB|YG");
    // The source is 2 x 2. At (-1, -1) only its bottom-right G lands, on (0, 0); at (-1, 2) only
    // its top-right B lands, on (0, 2); a source wholly outside the canvas changes nothing.
    const DrawCase cases[] = {
        {1, 1, "....|.RB.|.YG."},
        {0, 0, "RB..|YG..|...."},
        {-1, -1, "G...|....|...."},
        {3, 2, "....|....|...R"},
        {-1, 2, "....|....|B..."},
        {4, 0, "....|....|...."},
        {0, 3, "....|....|...."},
        {-2, 0, "....|....|...."},
        {INT_MAX, INT_MAX, "....|....|...."},
        {INT_MIN, INT_MIN, "....|....|...."},
    };
    for (const auto& c : cases) {
        TBitmap bmp(4, 3);
        TCanvas(bmp).Draw(c.x, c.y, src);
        EXPECT_EQ(Text(bmp), c.want) << c.x << "," << c.y;
    }
}

TEST(Canvas, DrawHandlesLargerEmptyAndOwnSources) {
    TBitmap bmp = FromText("RBY|YYG|BGR");
    TCanvas canvas(bmp);
    // The copy reads the source as it was before any write. (2, 2) receives the old (1, 1), Y; a
    // copy that read pixels already overwritten would have put R there.
    canvas.Draw(1, 1, bmp);  // rows and columns overlap their own source
    EXPECT_EQ(Text(bmp), "RBY|YRB|BYY");

    canvas.Draw(0, 0, TBitmap());
    EXPECT_EQ(Text(bmp), "RBY|YRB|BYY");

    // A 4 x 4 source at x -1 loses its first column and its bottom row, leaving columns 1 to 3 of
    // rows 0 to 2.
    canvas.Draw(-1, 0, FromText("GGRB|YYYY|BBBB|RRRR"));
    EXPECT_EQ(Text(bmp), "GRB|YYY|BBB");

    TBitmap empty;
    TCanvas(empty).Draw(0, 0, bmp);
    // Drawing and filling on an empty picture both do nothing, and it stays empty.
    TCanvas(empty).FillRect(0, 0, 5, 5, clRed);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
