// TBitmap sizing and BMP loading (a header check of our own, then Qt's reader), and the two
// canvas operations the game draws with.
#include "shell/platform/Bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "shell/platform/Errors.h"
#include "shell/platform/Files.h"

namespace {

// Header layout and the variants Qt's reader takes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;   // OS/2 1.x: 16-bit sides, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 64;    // OS/2 2.x: read as the 40-byte header
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kBitFieldMasksSize = 12;  // three masks after a 40-byte header
constexpr std::uint32_t kMaxPaletteColors = 256;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

// Qt's own allocation limit, in MiB, set to what our largest picture takes at 32 bits a pixel.
constexpr int kDecodeLimitMiB = static_cast<int>((kMaxBitmapPixels * 4) >> 20);

// What a file read for LoadFromFile can usefully hold: the largest pixel array (32 bits, or
// RLE8 at its worst of two bytes a pixel plus line ends) and the headers. The rest is never read.
constexpr std::size_t kMaxBitmapFileBytes = static_cast<std::size_t>(kMaxBitmapPixels) * 4 + (1u << 20);

// Bounds-checked little-endian reads: every read names its offset and length, and the check
// is written so that it cannot wrap.
class ByteView {
public:
    explicit ByteView(std::string_view bytes) : FBytes(bytes) {}
    std::size_t Size() const { return FBytes.size(); }
    bool Holds(std::size_t offset, std::size_t length) const {
        return offset <= FBytes.size() && length <= FBytes.size() - offset;
    }
    std::uint8_t U8(std::size_t offset) const { return static_cast<std::uint8_t>(FBytes[offset]); }
    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(U8(offset) | (U8(offset + 1) << 8));
    }
    std::uint32_t U32(std::size_t offset) const {
        return static_cast<std::uint32_t>(U16(offset)) | (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
    }

private:
    std::string_view FBytes;
};

[[noreturn]] void Invalid() { throw EInvalidGraphic(); }

void Require(bool ok) {
    if (!ok) Invalid();
}

// Walks an RLE stream without drawing it: it must reach an end of bitmap, or leave the last row
// by a line end or a jump, before the file ends. Qt quietly draws a cut stream as far as it goes.
bool RleStreamComplete(const ByteView& data, std::size_t pos, std::int64_t rows, bool rle4) {
    std::int64_t row = 0;
    while (data.Holds(pos, 2)) {
        const std::uint8_t count = data.U8(pos);
        const std::uint8_t code = data.U8(pos + 1);
        pos += 2;
        if (count != 0) continue;  // a run of count pixels
        switch (code) {
        case 0:  // end of line
            if (++row >= rows) return true;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // jump right and up
            if (!data.Holds(pos, 2)) return false;
            row += data.U8(pos + 1);
            pos += 2;
            if (row >= rows) return true;
            break;
        default: {  // code literal pixels, padded to an even byte count
            std::size_t bytes = rle4 ? (code + 1u) / 2u : code;
            bytes += bytes % 2;
            if (!data.Holds(pos, bytes)) return false;
            pos += bytes;
        }
        }
    }
    return false;
}

// Checks everything Qt would otherwise trust: the claimed size before anything is allocated,
// and that the palette and pixel data lie within the file.
void ValidateHeader(const ByteView& data) {
    Require(data.Holds(0, kFileHeaderSize + 4) && data.U8(0) == 'B' && data.U8(1) == 'M');
    const std::uint32_t pixelOffset = data.U32(10);
    const std::uint32_t headerSize = data.U32(kFileHeaderSize);
    Require(headerSize == kCoreHeaderSize || headerSize == kInfoHeaderSize || headerSize == kOs2HeaderSize ||
            headerSize == kV4HeaderSize || headerSize == kV5HeaderSize);
    Require(data.Holds(kFileHeaderSize, headerSize));

    const bool core = headerSize == kCoreHeaderSize;
    const std::size_t h = kFileHeaderSize;
    const std::int64_t width = core ? static_cast<std::int16_t>(data.U16(h + 4)) : static_cast<std::int32_t>(data.U32(h + 4));
    const std::int64_t height = core ? static_cast<std::int16_t>(data.U16(h + 6)) : static_cast<std::int32_t>(data.U32(h + 8));
    const std::uint16_t planes = core ? data.U16(h + 8) : data.U16(h + 12);
    const std::uint16_t bits = core ? data.U16(h + 10) : data.U16(h + 14);
    const std::uint32_t compression = core ? kCompressionNone : data.U32(h + 16);
    const std::uint32_t colorsUsed = core ? 0 : data.U32(h + 32);

    const std::int64_t rows = height < 0 ? -height : height;
    Require(width > 0 && height != 0 && width <= kMaxBitmapSide && rows <= kMaxBitmapSide &&
            width * rows <= kMaxBitmapPixels);
    Require(planes == 1);
    Require(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool rle = compression == kCompressionRle8 || compression == kCompressionRle4;
    Require(compression == kCompressionNone || (compression == kCompressionRle8 && bits == 8) ||
            (compression == kCompressionRle4 && bits == 4) ||
            (compression == kCompressionBitFields && (bits == 16 || bits == 32)));

    std::size_t pos = kFileHeaderSize + headerSize;
    if (compression == kCompressionBitFields && headerSize < kV4HeaderSize) {
        Require(data.Holds(pos, kBitFieldMasksSize));
        pos += kBitFieldMasksSize;
    }
    if (bits <= 8) {
        const std::uint32_t colors = colorsUsed != 0 ? colorsUsed : 1u << bits;
        Require(colors <= kMaxPaletteColors);
        const std::size_t paletteBytes = std::size_t{colors} * (core ? 3u : 4u);
        Require(data.Holds(pos, paletteBytes));
        pos += paletteBytes;
    }
    // Like Qt, a pixel offset that points into the headers means "right after them". One past
    // the end fails the checks below, which need at least one byte of pixel data.
    const std::size_t pixelStart = std::max<std::size_t>(pos, pixelOffset);

    if (rle) {
        Require(RleStreamComplete(data, pixelStart, rows, compression == kCompressionRle4));
    } else {
        const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
        Require(data.Holds(pixelStart, stride * static_cast<std::uint64_t>(rows)));
    }
}

void SetDecodeLimit() {
    static const bool once = [] {
        QImageReader::setAllocationLimit(kDecodeLimitMiB);
        return true;
    }();
    (void)once;
}

}  // namespace

void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w > kMaxBitmapSide || h > kMaxBitmapSide ||
        static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h) > kMaxBitmapPixels)
        Invalid();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                      StoredPixel(clWhite));
    FPixels.swap(pixels);
    FWidth = w;
    FHeight = h;
}

std::function<void(const std::string& fileName)> OnBitmapFileLoaded;

void TBitmap::LoadFromFile(const std::string& fileName) {
    LoadFromBytes(ReadStageFile(fileName, kMaxBitmapFileBytes));
    if (OnBitmapFileLoaded) OnBitmapFileLoaded(fileName);
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
    if (bytes.empty()) {
        FPixels.clear();
        FWidth = FHeight = 0;
        return;
    }
    ValidateHeader(ByteView(bytes));

    SetDecodeLimit();
    QByteArray raw = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    Require(!image.isNull() && image.width() > 0 && image.height() > 0 &&
            static_cast<std::int64_t>(image.width()) * image.height() <= kMaxBitmapPixels);
    // Not premultiplied: a pixel with alpha 0 must keep its colour.
    image.convertTo(QImage::Format_ARGB32);
    Require(!image.isNull());

    const int w = image.width();
    const int h = image.height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* dst = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = src[x];  // 0xAARRGGBB
            dst[x] = kOpaque | ((argb & 0xFFu) << 16) | (argb & 0xFF00u) | ((argb >> 16) & 0xFFu);
        }
    }
    FPixels.swap(pixels);
    FWidth = w;
    FHeight = h;
}

void TCanvas::FillRect(int left, int top, int right, int bottom, TColor c) {
    TBitmap& bmp = *FBitmap;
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
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + src.Width(), dst.Width());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + src.Height(), dst.Height());
    if (left >= right || top >= bottom) return;
    const auto bytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
    for (std::int64_t row = top; row < bottom; ++row)
        std::memcpy(dst.ScanLine(static_cast<int>(row)) + left, src.ScanLine(static_cast<int>(row - y)) + (left - x),
                    bytes);
}
