// Tiny Windows bitmap files written in memory for tests: every depth, compression and header
// the loader reads, plus little-endian field helpers for corrupting one field at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "shell/platform/BmpWriter.h"

// Where the fields of a file with a 40-byte (or larger) info header sit.
namespace bmpfield {
constexpr std::size_t kFileSize = 2;
constexpr std::size_t kPixelOffset = 10;
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kWidth = 18;
constexpr std::size_t kHeight = 22;
constexpr std::size_t kPlanes = 26;
constexpr std::size_t kBitCount = 28;
constexpr std::size_t kCompression = 30;
constexpr std::size_t kColorsUsed = 46;
}  // namespace bmpfield

inline void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t v) {
    bytes.at(offset) = static_cast<char>(v & 0xFF);
    bytes.at(offset + 1) = static_cast<char>(v >> 8);
}
inline void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t v) {
    PutLe16(bytes, offset, static_cast<std::uint16_t>(v & 0xFFFF));
    PutLe16(bytes, offset + 2, static_cast<std::uint16_t>(v >> 16));
}
inline std::uint32_t GetLe32(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return v;
}

struct BmpOptions {
    int bits = 24;                  // 1, 4, 8 (palette), 16 (5-6-5 bit fields), 24, 32
    bool rle = false;               // RLE4 / RLE8 with bits 4 / 8, bottom-up only
    bool topDown = false;           // negative height, first row first
    std::uint32_t headerSize = 40;  // 12 (OS/2 1.x), 16..64 (OS/2 2.x), 40, 52, 56, 108, 124
    std::uint8_t alpha = 0;         // fourth byte of every 32-bit pixel
    bool alphaMask = false;         // 32-bit with bit fields naming that fourth byte as alpha
};

namespace bmpwriter_detail {

inline void Append16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Append32(std::string& s, std::uint32_t v) {
    Append16(s, v & 0xFFFF);
    Append16(s, v >> 16);
}
inline unsigned char Red(TColor c) { return c & 0xFF; }
inline unsigned char Green(TColor c) { return (c >> 8) & 0xFF; }
inline unsigned char Blue(TColor c) { return (c >> 16) & 0xFF; }

// Palette indices of pixels; the palette lists colours in order of first appearance.
inline std::vector<int> Index(const std::vector<TColor>& pixels, int bits, std::vector<TColor>& palette) {
    std::vector<int> indices;
    for (TColor c : pixels) {
        std::size_t i = 0;
        while (i < palette.size() && palette[i] != c) ++i;
        if (i == palette.size()) palette.push_back(c);
        indices.push_back(static_cast<int>(i));
    }
    if (palette.size() > (std::size_t{1} << bits)) throw std::invalid_argument("too many colours");
    palette.resize(std::size_t{1} << bits, 0);
    return indices;
}

// One row of indices as RLE8/RLE4: runs of equal pixels as counted runs, stretches of three or
// more differing pixels in absolute mode (padded to an even byte count).
inline void AppendRleRow(std::string& out, const int* row, int w, int bits) {
    auto put = [&out](int v) { out += static_cast<char>(v); };
    auto pack = [bits](int a, int b) { return bits == 8 ? a : (a << 4) | b; };
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
        int literal = 0;
        while (x + literal < w && literal < 255 &&
               (x + literal + 1 >= w || row[x + literal + 1] != row[x + literal]))
            ++literal;
        if (run == 1 && literal >= 3) {
            put(0);
            put(literal);
            int bytes = 0;
            for (int i = 0; i < literal; i += (bits == 8 ? 1 : 2), ++bytes)
                put(bits == 8 ? row[x + i] : pack(row[x + i], i + 1 < literal ? row[x + i + 1] : 0));
            if (bytes % 2 != 0) put(0);
            x += literal;
        } else {
            put(run);
            put(pack(row[x], row[x]));
            x += run;
        }
    }
}

}  // namespace bmpwriter_detail

// A BMP file of w x h pixels; pixels run row by row from the top-left, red in the low byte.
// The plain layout (24 bits, bottom-up, a 40-byte header) is the program's own writer's; the others
// are written here.
inline std::string MakeBmp(int w, int h, const std::vector<TColor>& pixels, const BmpOptions& opt = {}) {
    using namespace bmpwriter_detail;
    if (pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        throw std::invalid_argument("pixel count does not match the size");
    if (opt.bits == 24 && !opt.rle && !opt.topDown && opt.headerSize == 40 && w > 0 && h > 0) {
        TBitmap bmp(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x]);
        return EncodeBmp(bmp);
    }
    const bool core = opt.headerSize == 12;
    const bool bitfields = opt.bits == 16 || opt.alphaMask;
    const std::uint32_t compression =
        opt.rle ? (opt.bits == 8 ? 1u : 2u) : (bitfields ? 3u : 0u);

    std::vector<TColor> palette;
    std::vector<int> indices;
    if (opt.bits <= 8) indices = Index(pixels, opt.bits, palette);

    // Info header: the 40-byte layout cut to headerSize, masks and colour space where they fit.
    std::string info;
    Append32(info, opt.headerSize);
    if (core) {
        Append16(info, static_cast<std::uint32_t>(w));
        Append16(info, static_cast<std::uint32_t>(h));
        Append16(info, 1);
        Append16(info, static_cast<std::uint32_t>(opt.bits));
    } else {
        Append32(info, static_cast<std::uint32_t>(w));
        Append32(info, static_cast<std::uint32_t>(opt.topDown ? -h : h));
        Append16(info, 1);
        Append16(info, static_cast<std::uint32_t>(opt.bits));
        Append32(info, compression);
        Append32(info, 0);  // image size, filled in below
        Append32(info, 2835);
        Append32(info, 2835);
        Append32(info, 0);  // colours used: all 2^bits
        Append32(info, 0);
    }
    info.resize(opt.headerSize, '\0');
    std::string masks;
    if (bitfields) {
        if (opt.bits == 16) {
            Append32(masks, 0xF800);
            Append32(masks, 0x07E0);
            Append32(masks, 0x001F);
        } else {
            Append32(masks, 0x00FF0000);
            Append32(masks, 0x0000FF00);
            Append32(masks, 0x000000FF);
        }
        Append32(masks, opt.alphaMask ? 0xFF000000u : 0u);
        if (opt.headerSize >= 52) {
            info.replace(40, 12, masks, 0, 12);
            if (opt.headerSize >= 56) info.replace(52, 4, masks, 12, 4);
            masks.clear();
        } else {
            masks.resize(12);  // after a 40-byte header come three masks
        }
    }
    if (opt.headerSize >= 108) PutLe32(info, 56, 0x73524742);  // colour space 'sRGB'

    std::string colours;
    for (TColor c : palette) {
        colours += static_cast<char>(Blue(c));
        colours += static_cast<char>(Green(c));
        colours += static_cast<char>(Red(c));
        if (!core) colours += '\0';
    }

    std::string data;
    const int stride = ((w * opt.bits + 31) / 32) * 4;
    for (int r = 0; r < h; ++r) {
        const int y = opt.topDown ? r : h - 1 - r;
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (opt.rle) {
            AppendRleRow(data, indices.data() + first, w, opt.bits);
            data += '\0';
            data += (r == h - 1) ? '\1' : '\0';  // end of bitmap after the last row
            continue;
        }
        std::string row;
        for (int x = 0; x < w; ++x) {
            const TColor c = pixels[first + x];
            switch (opt.bits) {
            case 1:
                if (x % 8 == 0) row += '\0';
                row.back() = static_cast<char>(row.back() | (indices[first + x] << (7 - x % 8)));
                break;
            case 4:
                if (x % 2 == 0) row += '\0';
                row.back() = static_cast<char>(row.back() | (indices[first + x] << (x % 2 == 0 ? 4 : 0)));
                break;
            case 8:
                row += static_cast<char>(indices[first + x]);
                break;
            case 16:
                Append16(row, ((Red(c) >> 3) << 11) | ((Green(c) >> 2) << 5) | (Blue(c) >> 3));
                break;
            default:
                row += static_cast<char>(Blue(c));
                row += static_cast<char>(Green(c));
                row += static_cast<char>(Red(c));
                if (opt.bits == 32) row += static_cast<char>(opt.alpha);
            }
        }
        row.resize(static_cast<std::size_t>(stride), '\0');
        data += row;
    }
    if (!core && opt.headerSize >= 24) PutLe32(info, 20, static_cast<std::uint32_t>(data.size()));

    const std::size_t offset = 14 + info.size() + masks.size() + colours.size();
    std::string file = "BM";
    Append32(file, static_cast<std::uint32_t>(offset + data.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(offset));
    return file + info + masks + colours + data;
}

inline std::string MakeBmp24(int w, int h, const std::vector<TColor>& pixels) {
    return MakeBmp(w, h, pixels);
}

inline std::string MakeBmp32(int w, int h, const std::vector<TColor>& pixels, std::uint8_t alpha = 0) {
    BmpOptions opt;
    opt.bits = 32;
    opt.alpha = alpha;
    return MakeBmp(w, h, pixels, opt);
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}
