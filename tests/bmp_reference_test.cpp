// Our BMP reader against Qt's, an independent decoder, on many generated pictures: every depth,
// header and compression, random sizes and colours. They must give the same pixels, except where
// ours is meant to differ: 16-bit channels widen to full scale (Qt reads 5-bit full scale as 248).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <random>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "tests/BmpWriter.h"

namespace {

// Qt's pixels as 0xFFBBGGRR, or nothing when Qt refuses the file.
std::optional<std::vector<std::uint32_t>> QtPixels(const std::string& bytes, int& w, int& h) {
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    image.convertTo(QImage::Format_ARGB32);
    w = image.width();
    h = image.height();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = row[x];
            out.push_back(kOpaque | ((argb & 0xFFu) << 16) | (argb & 0xFF00u) | ((argb >> 16) & 0xFFu));
        }
    }
    return out;
}

struct Layout {
    const char* what;
    int bits;
    std::uint32_t header;
    bool rle;
    bool topDown;
};

TEST(BmpReference, SamePixelsAsAnIndependentDecoder) {
    const Layout layouts[] = {
        {"1 bit", 1, 40, false, false},       {"1 bit, OS/2 1.x", 1, 12, false, false},
        {"4 bits", 4, 40, false, false},      {"4 bits, OS/2 2.x", 4, 64, false, false},
        {"4 bits RLE", 4, 40, true, false},   {"8 bits", 8, 40, false, false},
        {"8 bits top-down", 8, 40, false, true}, {"8 bits RLE", 8, 40, true, false},
        {"8 bits, V5 header", 8, 124, false, false}, {"24 bits", 24, 40, false, false},
        {"24 bits top-down", 24, 40, false, true}, {"24 bits, OS/2 1.x", 24, 12, false, false},
        {"24 bits, V4 header", 24, 108, false, false}, {"32 bits", 32, 40, false, false},
    };
    std::mt19937 random(20261212);
    for (const Layout& l : layouts) {
        for (int round = 0; round < 40; ++round) {
            const int w = 1 + static_cast<int>(random() % 37);
            const int h = 1 + static_cast<int>(random() % 23);
            // Few colours for the palette depths, so the picture fits its palette and has runs.
            const int colours = l.bits == 1 ? 2 : l.bits == 4 ? 16 : l.bits == 8 ? 200 : 1 << 24;
            std::vector<TColor> palette;
            for (int i = 0; i < std::min(colours, 64); ++i) palette.push_back(random() & 0xFFFFFF);
            std::vector<TColor> pixels;
            for (int i = 0; i < w * h; ++i)
                pixels.push_back(random() % 3 == 0 && !pixels.empty() ? pixels.back() : palette[random() % palette.size()]);
            BmpOptions o;
            o.bits = l.bits;
            o.headerSize = l.header;
            o.rle = l.rle;
            o.topDown = l.topDown;
            const std::string file = MakeBmp(w, h, pixels, o);

            TBitmap ours;
            ASSERT_NO_THROW(ours.LoadFromBytes(file)) << l.what;
            int qw = 0, qh = 0;
            const auto qt = QtPixels(file, qw, qh);
            ASSERT_TRUE(qt.has_value()) << l.what;
            ASSERT_EQ(ours.Width(), qw) << l.what;
            ASSERT_EQ(ours.Height(), qh) << l.what;
            ASSERT_EQ(ours.Data(), *qt) << l.what << ", " << w << " x " << h;
        }
    }
}

}  // namespace
