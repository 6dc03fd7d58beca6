// 24-bit BMP files: a 14-byte file header, a 40-byte info header, rows bottom-up padded to 4 bytes.
#include "shell/platform/BmpWriter.h"

#include <cstdint>

namespace {

// Little-endian, as every BMP header field: low byte first.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string EncodeBmp(const TBitmap& bmp) {
    if (bmp.IsEmpty()) return {};
    const auto w = static_cast<std::uint32_t>(bmp.Width());
    const auto h = static_cast<std::uint32_t>(bmp.Height());
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 pixel bytes, rounded up to
    // 16.
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    std::string out;
    out.reserve(54 + static_cast<std::size_t>(stride) * h);
    out += "BM";
    // The whole file: 54 header bytes (14 + 40), then the padded rows.
    Put32(out, 54 + stride * h);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, w);
    // A positive height marks the rows as bottom-up, which is why row h - 1 is written first
    // below.
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, stride * h);
    Put32(out, 2835);  // 72 dots an inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t r = 0; r < h; ++r) {
        const std::uint32_t* row = bmp.ScanLine(static_cast<int>(h - 1 - r));
        for (std::uint32_t x = 0; x < w; ++x) {
            out += static_cast<char>((row[x] >> 16) & 0xFF);  // blue, green, red
            out += static_cast<char>((row[x] >> 8) & 0xFF);
            out += static_cast<char>(row[x] & 0xFF);
        }
        // Zero bytes up to the stride: one for a width of 5.
        out.append(stride - w * 3, '\0');
    }
    return out;
}
