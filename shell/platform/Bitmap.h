// TBitmap: our own 32-bit picture, and TCanvas, its drawing surface. Pixels are stored as
// 0xFFBBGGRR (red in the low byte, an opaque alpha byte on top) so that the memory layout is
// R, G, B, 255: a picture goes to the window without conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TColor = std::uint32_t;  // 24-bit colour, red in the low byte

constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clInvalid = 0xFFFFFFFF;  // what a pixel read outside the picture gives

constexpr std::uint32_t kOpaque = 0xFF000000u;
inline std::uint32_t StoredPixel(TColor c) { return kOpaque | (c & 0xFFFFFFu); }

// Limits that keep a hostile bitmap from exhausting memory.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;  // 16 Mi pixels
constexpr int kMaxBitmapSide = 32768;
// What a bitmap file can usefully hold: the largest pixel array (32 bits, or RLE8 at its worst of
// two bytes a pixel plus line ends) and the headers. The rest of a larger file is never read.
constexpr std::size_t kMaxBitmapFileBytes = static_cast<std::size_t>(kMaxBitmapPixels) * 4 + (1u << 20);

// A bitmap file as read: its bytes, and where it was found on disk.
struct BitmapFileBytes {
    std::string bytes;
    std::string found;
};
// Reads a bitmap file named as a stage names it (at most kMaxBitmapFileBytes); a name that
// cannot be opened raises EFOpenError.
BitmapFileBytes ReadBitmapFile(const std::string& fileName);

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height) { SetSize(width, height); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }

    // Resizing gives a white picture; the content after a resize does not survive. A size
    // beyond the limits raises the invalid-bitmap error; a negative side counts as 0.
    void SetWidth(int w) { SetSize(w, FHeight); }
    void SetHeight(int h) { SetSize(FWidth, h); }
    void SetSize(int w, int h);

    // Loads a Windows bitmap file and returns the bytes read. A name that cannot be opened
    // (missing, a folder, a device) raises EFOpenError; content that is not a valid bitmap raises
    // EInvalidGraphic. A file of zero bytes gives an empty picture.
    std::size_t LoadFromFile(const std::string& fileName);
    // Decodes BMP bytes held in memory (what LoadFromFile does after reading the file).
    void LoadFromBytes(const std::string& bytes);
    // Decodes the bytes of the file fileName, found on disk at found, which an invalid-bitmap
    // error then names.
    void LoadFromFileBytes(const std::string& bytes, const std::string& fileName, const std::string& found);

    // The stored colour, exactly; clInvalid outside the picture.
    TColor Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clInvalid;
        return FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
                       static_cast<std::size_t>(x)] & 0xFFFFFFu;
    }
    void SetPixel(int x, int y, TColor c) {
        if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
        FPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
                static_cast<std::size_t>(x)] = StoredPixel(c);
    }

    std::uint32_t* ScanLine(int y) { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
    const std::uint32_t* ScanLine(int y) const {
        return FPixels.data() + static_cast<std::size_t>(y) * FWidth;
    }
    const std::vector<std::uint32_t>& Data() const { return FPixels; }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint32_t> FPixels;
};

// The drawing surface of a bitmap: a view that refers to the bitmap, never owns it.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : FBitmap(&bitmap) {}

    TBitmap& Bitmap() const { return *FBitmap; }
    TColor Pixel(int x, int y) const { return FBitmap->Pixel(x, y); }

    // Fills [left, right) x [top, bottom), clipped to the bitmap.
    void FillRect(int left, int top, int right, int bottom, TColor c);
    // Copies the whole of src with its top-left corner at (x, y), clipped; nothing for an empty src.
    void Draw(int x, int y, const TBitmap& src);

private:
    TBitmap* FBitmap;
};
