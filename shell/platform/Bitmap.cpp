// TBitmap sizing and loading (through the BMP reader), and the two canvas operations the game
// draws with.
#include "shell/platform/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "shell/platform/BmpReader.h"
#include "shell/platform/Errors.h"
#include "shell/platform/Files.h"

// Negative sides become 0 before the limits are checked, and the pixel product is taken in 64 bits
// so it cannot wrap: 32768 x 32768 passes the side check, but its 2^30 pixels exceed 2^24 and
// throw, while 4096 x 4096 is exactly 2^24 and is allowed.
void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w > kMaxBitmapSide || h > kMaxBitmapSide ||
        static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h) > kMaxBitmapPixels)
        throw EInvalidGraphic(EInvalidGraphic::Check::Size, "a picture of " + std::to_string(w) + " x " +
                                                                 std::to_string(h) + " pixels is beyond the game's limits");
    // The new white buffer is built before anything changes, so a throw leaves the old picture and
    // size untouched.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                      StoredPixel(clWhite));
    FPixels.swap(pixels);
    FWidth = w;
    FHeight = h;
}

BitmapFileBytes ReadBitmapFile(const std::string& fileName) {
    std::filesystem::path found;
    std::string bytes = ReadStageFile(fileName, kMaxBitmapFileBytes, nullptr, &found);
    return {std::move(bytes), found.string()};
}

std::size_t TBitmap::LoadFromFile(const std::string& fileName) {
    const BitmapFileBytes file = ReadBitmapFile(fileName);
    LoadFromFileBytes(file.bytes, fileName, file.found);
    // The count is the file's full size, returned even though decoding used the bytes in place.
    return file.bytes.size();
}

void TBitmap::LoadFromFileBytes(const std::string& bytes, const std::string& fileName, const std::string& found) {
    try {
        LoadFromBytes(bytes);
    } catch (EInvalidGraphic& e) {
        e.SetFile(fileName, found);
        throw;
    }
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
    // A zero-byte file is an empty picture rather than a decoding error.
    if (bytes.empty()) {
        FPixels.clear();
        FWidth = FHeight = 0;
        return;
    }
    DecodedBmp decoded = DecodeBmp(bytes);
    // The fields change only after DecodeBmp returns, so a failed decode keeps the previous
    // picture.
    FPixels.swap(decoded.pixels);
    FWidth = decoded.width;
    FHeight = decoded.height;
}

void TCanvas::FillRect(int left, int top, int right, int bottom, TColor c) {
    TBitmap& bmp = *FBitmap;
    // Clipping to the half-open bitmap area: FillRect(-5, 2, 10, 4) on an 8 x 8 bitmap fills
    // columns 0..7 of rows 2 and 3.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, bmp.Width());
    bottom = std::min(bottom, bmp.Height());
    if (left >= right || top >= bottom) return;
    const std::uint32_t pixel = StoredPixel(c);
    for (int y = top; y < bottom; ++y) std::fill(bmp.ScanLine(y) + left, bmp.ScanLine(y) + right, pixel);
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
    TBitmap& dst = *FBitmap;
    if (&src == &dst) {
        // Drawing a bitmap onto itself reads rows that the copy overwrites: copy it first.
        const TBitmap copy = src;
        Draw(x, y, copy);
        return;
    }
    if (src.IsEmpty() || dst.IsEmpty()) return;
    // In 64 bits: x + width must not wrap for a far-off position.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    // For x = -3, a source 10 wide and a destination 5 wide, left is 0, right is min(7, 5) = 5,
    // and copying starts at source column left - x = 3.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + src.Width(), dst.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + src.Height(), dst.Height());
    if (left >= right || top >= bottom) return;
    const auto bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
    for (std::int64_t row = top; row < bottom; ++row)
        std::memcpy(dst.ScanLine(static_cast<int>(row)) + left, src.ScanLine(static_cast<int>(row - y)) + (left - x),
                    bytes);
}
