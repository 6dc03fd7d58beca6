// Fuzz target: the input is a bitmap file, decoded as the game decodes it, cut into an image
// list as a sprite sheet is, and drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Errors.h"
#include "shell/platform/ImageList.h"

namespace {

// Cuts sheet into w x h cells in column order, as LoadImage does, and draws a few of them.
void CutAndDraw(const TBitmap& sheet, int w, int h, TCanvas& canvas) {
    TImageList list;
    list.SetWidth(w);
    list.SetHeight(h);
    for (std::int64_t x = 0; x < sheet.Width(); x += w)
        for (std::int64_t y = 0; y < sheet.Height(); y += h)
            list.AddCellFrom(sheet, static_cast<int>(x), static_cast<int>(y), clYellow);
    const int last = list.Count() - 1;
    list.Draw(canvas, 0, 0, 0);
    list.Draw(canvas, -w / 2, 5, last);
    list.Draw(canvas, canvas.Bitmap().Width() - 3, -h + 2, last / 2);
    list.Draw(canvas, 7, 7, list.Count());  // beyond the list: nothing
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmap bmp;
    try {
        bmp.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const EGameError&) {
        return 0;
    }
    TBitmap target(64, 48);
    TCanvas canvas(target);
    // A handful of cells per sheet whatever its size, so a large picture stays cheap to cut.
    CutAndDraw(bmp, std::max(1, bmp.Width() / 3 + 1), std::max(1, bmp.Height() / 2 + 1), canvas);
    CutAndDraw(bmp, std::max(1, bmp.Width()), std::max(1, bmp.Height() / 4 + 1), canvas);
    // As a background: the image list's one masked image.
    TImageList back;
    back.SetWidth(bmp.Width());
    back.SetHeight(bmp.Height());
    try {
        back.AddMasked(bmp, clYellow);
    } catch (const EGameError&) {
    }
    back.Draw(canvas, 0, 0, 0);
    canvas.Draw(-1, -1, bmp);
    return 0;
}
