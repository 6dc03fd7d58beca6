// Decoding Windows bitmap files: every depth (1, 4, 8, 16, 24, 32 bits), palette, bit-field and
// RLE variant, and the OS/2, V4 and V5 headers. Plain C++, so that every build of the engine (the
// window, headless, the web page) gets the same pixels and the same errors from the same bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct DecodedBmp {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFBBGGRR, row by row from the top-left
};

// Decodes a whole BMP file. Every field is checked before it is used and every read is
// bounds-checked; nothing is allocated for a claimed size beyond the limits of Bitmap.h. A file
// that is not a valid bitmap raises EInvalidGraphic naming the check that refused it.
DecodedBmp DecodeBmp(std::string_view bytes);
