// Test helper: an animated GIF decoded with giflib into the pictures a viewer shows, frame by
// frame, with each frame's delay and the loop count.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<TBitmap> frames;      // the whole picture after each image
    std::vector<int> delays;          // hundredths of a second
    std::vector<bool> transparency;   // whether each image has a transparent index
    std::vector<std::pair<int, int>> imageSizes;  // each image's rectangle, width and height
    std::optional<int> loops;         // the NETSCAPE2.0 loop count (0: for ever)
    std::string error;                // empty when the file decoded
};

inline DecodedGif DecodeGif(const std::string& path) {
    DecodedGif out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        out.error = GifErrorString(code);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    TBitmap canvas(out.width, out.height);  // white until an image covers it
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0" && e + 1 < image.ExtensionBlockCount &&
                image.ExtensionBlocks[e + 1].ByteCount >= 3)
                out.loops = image.ExtensionBlocks[e + 1].Bytes[1] | (image.ExtensionBlocks[e + 1].Bytes[2] << 8);
        }
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        const TBitmap before = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor || map == nullptr || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                canvas.SetPixel(d.Left + x, d.Top + y, TColor{c.Red} | (TColor{c.Green} << 8) | (TColor{c.Blue} << 16));
            }
        out.frames.push_back(canvas);
        out.delays.push_back(gcb.DelayTime);
        out.transparency.push_back(gcb.TransparentColor != NO_TRANSPARENT_COLOR);
        out.imageSizes.emplace_back(d.Width, d.Height);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) canvas.SetPixel(d.Left + x, d.Top + y, clWhite);
    }
    DGifCloseFile(gif, &code);
    return out;
}
