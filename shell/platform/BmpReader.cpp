// The BMP decoder: headers, masks and palette checked first, then the pixel rows (plain or
// RLE) turned into 0xFFBBGGRR pixels. Each refusal names its check and says why in words.
#include "shell/platform/BmpReader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Errors.h"

namespace {

using Fault = EInvalidGraphic::Check;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;   // OS/2 1.x: 16-bit sides, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;    // OS/2 2.x: read as the 40-byte header
constexpr std::uint32_t kV4HeaderSize = 108;    // V4 and V5 hold the bit-field masks themselves
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::size_t kMasksInHeader = kFileHeaderSize + 40;
constexpr std::uint32_t kBitFieldMasksSize = 12;  // three masks after a 40- or 64-byte header
constexpr std::uint32_t kMaxPaletteColors = 256;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;  // the pixels are a whole JPEG file (bit count 0)
constexpr std::uint32_t kCompressionPng = 5;   // likewise a PNG file

[[noreturn]] void Refuse(Fault fault, std::string cause) { throw EInvalidGraphic(fault, std::move(cause)); }

// Little-endian reads that check their own bounds, written so that the check cannot wrap.
class ByteView {
public:
    explicit ByteView(std::string_view bytes) : FBytes(bytes) {}
    std::size_t Size() const { return FBytes.size(); }
    bool Holds(std::size_t offset, std::size_t length) const {
        return offset <= FBytes.size() && length <= FBytes.size() - offset;
    }
    // Refuses the file as cut short, saying what the missing bytes were to hold.
    void Need(std::size_t offset, std::size_t length, const char* what) const {
        if (!Holds(offset, length)) Refuse(Fault::Truncated, std::string("the file ends inside ") + what);
    }
    std::uint8_t U8(std::size_t offset) const {
        Need(offset, 1, "its headers");
        return static_cast<std::uint8_t>(FBytes[offset]);
    }
    std::uint16_t U16(std::size_t offset) const {
        Need(offset, 2, "its headers");
        return static_cast<std::uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
    }
    std::uint32_t U32(std::size_t offset) const {
        Need(offset, 4, "its headers");
        return static_cast<std::uint32_t>(Byte(offset)) | (static_cast<std::uint32_t>(Byte(offset + 1)) << 8) |
               (static_cast<std::uint32_t>(Byte(offset + 2)) << 16) | (static_cast<std::uint32_t>(Byte(offset + 3)) << 24);
    }
    // Unchecked: for pixel rows whose whole extent was checked once.
    const std::uint8_t* At(std::size_t offset) const { return reinterpret_cast<const std::uint8_t*>(FBytes.data()) + offset; }

private:
    unsigned Byte(std::size_t offset) const { return static_cast<std::uint8_t>(FBytes[offset]); }
    std::string_view FBytes;
};

// What a file that is no bitmap is, for the author.
std::string NotABitmapCause(std::string_view bytes) {
    const auto starts = [&](std::string_view sig) { return bytes.substr(0, sig.size()) == sig; };
    const char* format = nullptr;
    if (starts("\x89PNG")) format = "PNG";
    else if (starts("\xFF\xD8\xFF")) format = "JPEG";
    else if (starts("GIF8")) format = "GIF";
    else if (starts("II*") || starts("MM\0*")) format = "TIFF";
    else if (starts("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") format = "WebP";
    if (format != nullptr) return std::string("this file is a ") + format + " picture: save it as BMP";
    return "this file is not a BMP picture (a BMP file begins with the letters BM)";
}

std::uint32_t Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kOpaque | (b << 16) | (g << 8) | r; }

// One colour channel of a 16- or 32-bit pixel: where its bits are, and how they widen to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}

    // An n-bit value widened by repeating its bits below itself, so that full scale reads 255:
    // 5 bits give (v << 3) | (v >> 2), 6 bits (v << 2) | (v >> 4). Wider values keep their top 8 bits.
    std::uint32_t Of(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
        std::uint32_t r = v << (8 - bits);
        for (int s = 8 - 2 * bits; s > -bits; s -= bits) r |= s >= 0 ? v << s : v >> -s;
        return r & 0xFF;
    }
};

// A mask must be one contiguous run of bits within the pixel.
bool OneRun(std::uint32_t mask, int pixelBits) {
    if (mask == 0) return false;
    if (pixelBits < 32 && (mask >> pixelBits) != 0) return false;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

void CheckMasks(const std::uint32_t (&masks)[3], int bits) {
    static const char* const kNames[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        if (masks[i] == 0) Refuse(Fault::Masks, std::string("the ") + kNames[i] + " bit-field mask is zero");
        if (!OneRun(masks[i], bits))
            Refuse(Fault::Masks, std::string("the ") + kNames[i] + " bit-field mask " + Hex(masks[i]) +
                                     " is not one run of bits within a " + std::to_string(bits) + "-bit pixel");
    }
    if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0)
        Refuse(Fault::Masks, "the bit-field masks " + Hex(masks[0]) + ", " + Hex(masks[1]) + " and " + Hex(masks[2]) +
                                 " overlap");
}

struct Header {
    std::int64_t width = 0;
    std::int64_t rows = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t masks[3] = {};
    std::vector<std::uint32_t> palette;
    std::size_t pixelStart = 0;
};

Header ReadHeaders(const ByteView& data, std::string_view bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Refuse(Fault::NotABitmap, NotABitmapCause(bytes));
    data.Need(0, kFileHeaderSize + 4, "its headers");
    const std::uint32_t pixelOffset = data.U32(10);
    const std::uint32_t headerSize = data.U32(kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize && headerSize != kOs2HeaderSize &&
        headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        Refuse(Fault::HeaderSize, "its info header has " + std::to_string(headerSize) +
                                      " bytes; a BMP has 12, 40, 64, 108 or 124");
    data.Need(kFileHeaderSize, headerSize, "its info header");

    const bool core = headerSize == kCoreHeaderSize;
    const std::size_t h = kFileHeaderSize;
    Header hd;
    hd.width = core ? static_cast<std::int16_t>(data.U16(h + 4)) : static_cast<std::int32_t>(data.U32(h + 4));
    const std::int64_t height = core ? static_cast<std::int16_t>(data.U16(h + 6)) : static_cast<std::int32_t>(data.U32(h + 8));
    const std::uint16_t planes = core ? data.U16(h + 8) : data.U16(h + 12);
    hd.bits = core ? data.U16(h + 10) : data.U16(h + 14);
    hd.compression = core ? kCompressionNone : data.U32(h + 16);
    const std::uint32_t colorsUsed = core ? 0 : data.U32(h + 32);

    // A BMP that wraps a JPEG or PNG file (for printers) says so by its compression; its bit
    // count is 0, and that is not what is wrong with it.
    if (hd.compression == kCompressionJpeg || hd.compression == kCompressionPng)
        Refuse(Fault::Compression, std::string("this BMP holds a ") + (hd.compression == kCompressionJpeg ? "JPEG" : "PNG") +
                                       " picture: save it as a plain BMP");
    hd.rows = height < 0 ? -height : height;
    hd.topDown = height < 0;
    if (hd.width <= 0 || height == 0)
        Refuse(Fault::Size, "its size is " + std::to_string(hd.width) + " x " + std::to_string(height) + " pixels");
    if (hd.width > kMaxBitmapSide || hd.rows > kMaxBitmapSide || hd.width * hd.rows > kMaxBitmapPixels)
        Refuse(Fault::Size, "its size, " + std::to_string(hd.width) + " x " + std::to_string(hd.rows) +
                                " pixels, is beyond what the game loads (" + std::to_string(kMaxBitmapSide) +
                                " a side, " + std::to_string(kMaxBitmapPixels) + " pixels)");
    if (planes != 1) Refuse(Fault::Planes, "it has " + std::to_string(planes) + " colour planes; a BMP has 1");
    if (hd.bits != 1 && hd.bits != 4 && hd.bits != 8 && hd.bits != 16 && hd.bits != 24 && hd.bits != 32)
        Refuse(Fault::BitCount, "it has " + std::to_string(hd.bits) + " bits a pixel; a BMP has 1, 4, 8, 16, 24 or 32");
    const std::uint32_t c = hd.compression;
    if (c != kCompressionNone && c != kCompressionRle8 && c != kCompressionRle4 && c != kCompressionBitFields)
        Refuse(Fault::Compression, "its compression " + std::to_string(c) + " is none that BMP files use");
    if ((c == kCompressionRle8 && hd.bits != 8) || (c == kCompressionRle4 && hd.bits != 4) ||
        (c == kCompressionBitFields && hd.bits != 16 && hd.bits != 32))
        Refuse(Fault::Compression, std::string(c == kCompressionRle8 ? "RLE8 compression" : c == kCompressionRle4 ? "RLE4 compression" : "bit fields") +
                                       " cannot go with " + std::to_string(hd.bits) + " bits a pixel");
    const bool rle = c == kCompressionRle8 || c == kCompressionRle4;
    if (rle && hd.topDown) Refuse(Fault::RleTopDown, "a compressed (RLE) bitmap cannot be stored top-down (negative height)");

    std::size_t pos = kFileHeaderSize + headerSize;
    if (c == kCompressionBitFields) {
        std::size_t at = kMasksInHeader;
        if (headerSize < kV4HeaderSize) {
            data.Need(pos, kBitFieldMasksSize, "its bit-field masks");
            at = pos;
            pos += kBitFieldMasksSize;
        }
        for (int i = 0; i < 3; ++i) hd.masks[i] = data.U32(at + 4u * static_cast<unsigned>(i));
        CheckMasks(hd.masks, hd.bits);
    } else if (hd.bits == 16) {
        hd.masks[0] = 0x7C00, hd.masks[1] = 0x03E0, hd.masks[2] = 0x001F;  // 5-5-5
    } else {
        hd.masks[0] = 0xFF0000, hd.masks[1] = 0xFF00, hd.masks[2] = 0xFF;
    }
    if (hd.bits <= 8) {
        const std::uint32_t colors = colorsUsed != 0 ? colorsUsed : 1u << hd.bits;
        if (colors > kMaxPaletteColors)
            Refuse(Fault::Palette, "its palette claims " + std::to_string(colors) + " colours; a BMP has at most 256");
        const std::size_t entry = core ? 3 : 4;
        data.Need(pos, std::size_t{colors} * entry, "its palette");
        for (std::uint32_t i = 0; i < colors; ++i) {
            const std::uint8_t* e = data.At(pos + i * entry);
            hd.palette.push_back(Opaque(e[2], e[1], e[0]));
        }
        pos += std::size_t{colors} * entry;
    }
    // A pixel offset that points into the headers means "right after them".
    hd.pixelStart = std::max<std::size_t>(pos, pixelOffset);
    return hd;
}

// Palette colour of an index; an index beyond the palette is black.
std::uint32_t PaletteColour(const std::vector<std::uint32_t>& palette, unsigned index) {
    return index < palette.size() ? palette[index] : Opaque(0, 0, 0);
}

std::uint64_t Stride(const Header& hd) {
    return ((static_cast<std::uint64_t>(hd.width) * static_cast<unsigned>(hd.bits) + 31) / 32) * 4;
}

void CheckRowsPresent(const ByteView& data, const Header& hd) {
    const std::uint64_t need = Stride(hd) * static_cast<std::uint64_t>(hd.rows);
    if (!data.Holds(hd.pixelStart, need))
        Refuse(Fault::PixelsCutShort, "its pixels need " + std::to_string(need) + " bytes, and the file holds " +
                                          std::to_string(hd.pixelStart < data.Size() ? data.Size() - hd.pixelStart : 0));
}

// One row: a function of its own, called row by row, so that a WebAssembly engine, which starts
// on quickly compiled code and optimises a function only for its later calls, decodes most rows
// of the first picture with optimised code.
[[gnu::noinline]] void DecodeRow(const std::uint8_t* src, std::uint32_t* dst, int w, const Header& hd, const Channel& red,
                                 const Channel& green, const Channel& blue, bool plain8) {
    switch (hd.bits) {
        case 1:
            for (int x = 0; x < w; ++x) dst[x] = PaletteColour(hd.palette, (src[x >> 3] >> (7 - (x & 7))) & 1u);
            break;
        case 4:
            for (int x = 0; x < w; ++x) dst[x] = PaletteColour(hd.palette, (x & 1) ? src[x >> 1] & 0x0Fu : src[x >> 1] >> 4);
            break;
        case 8:
            for (int x = 0; x < w; ++x) dst[x] = PaletteColour(hd.palette, src[x]);
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = src[2 * x] | (static_cast<std::uint32_t>(src[2 * x + 1]) << 8);
                dst[x] = Opaque(red.Of(v), green.Of(v), blue.Of(v));
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) dst[x] = Opaque(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        default:  // 32
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = src + 4 * x;
                if (plain8) {
                    dst[x] = Opaque(p[2], p[1], p[0]);
                    continue;
                }
                const std::uint32_t v = p[0] | (static_cast<std::uint32_t>(p[1]) << 8) |
                                        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                dst[x] = Opaque(red.Of(v), green.Of(v), blue.Of(v));
            }
    }
}

void DecodeRows(const ByteView& data, const Header& hd, DecodedBmp& out) {
    const std::uint64_t stride = Stride(hd);
    const int w = static_cast<int>(hd.width);
    const Channel red(hd.masks[0]), green(hd.masks[1]), blue(hd.masks[2]);
    const bool plain8 = hd.masks[0] == 0xFF0000 && hd.masks[1] == 0xFF00 && hd.masks[2] == 0xFF;
    for (std::int64_t r = 0; r < hd.rows; ++r) {
        const std::uint8_t* src = data.At(hd.pixelStart + static_cast<std::size_t>(stride) * static_cast<std::size_t>(r));
        const std::int64_t y = hd.topDown ? r : hd.rows - 1 - r;
        DecodeRow(src, out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w, hd, red, green, blue,
                  plain8);
    }
}

// RLE8 and RLE4. Pixels that the stream does not set keep palette colour 0; runs and literals
// that reach past the end of a row are cut there, and a line end or a jump that leaves the last
// row ends the picture. The stream must reach its end before the file does. Without out, the
// stream is only walked: that is done first, so that nothing is allocated for a cut stream.
void WalkRle(const ByteView& data, const Header& hd, DecodedBmp* out) {
    const bool rle4 = hd.compression == kCompressionRle4;
    if (out) std::fill(out->pixels.begin(), out->pixels.end(), PaletteColour(hd.palette, 0));
    const std::int64_t w = hd.width;
    std::int64_t x = 0;
    std::int64_t y = 0;  // from the bottom row up
    const auto put = [&](unsigned index) {
        if (out && x < w) out->pixels[static_cast<std::size_t>((hd.rows - 1 - y) * w + x)] = PaletteColour(hd.palette, index);
        ++x;
    };
    const auto cutShort = [] { Refuse(Fault::RleCutShort, "its compressed (RLE) pixel data ends before its end mark"); };
    std::size_t pos = hd.pixelStart;
    for (;;) {
        if (!data.Holds(pos, 2)) cutShort();
        const std::uint8_t count = *data.At(pos);
        const std::uint8_t code = *data.At(pos + 1);
        pos += 2;
        if (count != 0) {  // a run of count pixels
            if (!out) {
                x += count;
                continue;
            }
            for (unsigned i = 0; i < count; ++i) put(rle4 ? ((i & 1) ? code & 0x0Fu : code >> 4) : code);
            continue;
        }
        switch (code) {
            case 0:  // end of line
                x = 0;
                if (++y >= hd.rows) return;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // jump right and up
                if (!data.Holds(pos, 2)) cutShort();
                x += *data.At(pos);
                y += *data.At(pos + 1);
                pos += 2;
                if (y >= hd.rows) return;
                break;
            default: {  // code literal pixels, padded to an even byte count
                const std::size_t bytes = rle4 ? (code + 1u) / 2u : code;
                if (!data.Holds(pos, bytes + bytes % 2)) cutShort();
                const std::uint8_t* src = data.At(pos);
                for (unsigned i = 0; i < code; ++i) put(rle4 ? ((i & 1) ? src[i / 2] & 0x0Fu : src[i / 2] >> 4) : src[i]);
                pos += bytes + bytes % 2;
            }
        }
    }
}

}  // namespace

DecodedBmp DecodeBmp(std::string_view bytes) {
    const ByteView data(bytes);
    const Header hd = ReadHeaders(data, bytes);
    const bool rle = hd.compression == kCompressionRle8 || hd.compression == kCompressionRle4;
    // The data is known to be there before the picture is allocated.
    if (rle) WalkRle(data, hd, nullptr);
    else CheckRowsPresent(data, hd);
    DecodedBmp out;
    out.width = static_cast<int>(hd.width);
    out.height = static_cast<int>(hd.rows);
    out.pixels.resize(static_cast<std::size_t>(hd.width * hd.rows));
    if (rle) WalkRle(data, hd, &out);
    else DecodeRows(data, hd, out);
    return out;
}
