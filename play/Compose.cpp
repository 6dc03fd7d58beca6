// Frame composition: background, characters and player in their layers in the back buffer,
// then the finished frame into the window's picture in one copy.
#include <algorithm>
#include <cstring>

#include "chara/Chara.h"
#include "game/MainForm.h"

void TfmMain::ComposeFrame(const std::vector<TChara*>& drawList) {
    TBitmap& buffer = *FBuffer;
    TCanvas canvas(buffer);
    canvas.FillRect(0, 0, buffer.Width(), buffer.Height(), clWhite);
    const bool behind = FDataMap->Pixel(FPlayer->X, FPlayer->Y) == clBlue;
    if (behind) FPlayer->Draw(canvas);
    FMap.Draw(canvas, 0, 0, 0);
    for (const TChara* c : drawList) c->Draw(canvas);
    if (!behind) FPlayer->Draw(canvas);
    Present();
}

void TfmMain::Present() {
    // The picture always has the size of the current client area, so a larger map after a
    // restart is never cut off.
    TBitmap& picture = imgMain.Picture;
    ++FrameCount;
    if (!imgMain.HasPicture || picture.Width() != ClientWidth() || picture.Height() != ClientHeight()) {
        picture.SetSize(ClientWidth(), ClientHeight());
        imgMain.HasPicture = true;
    }
    const TBitmap& buffer = *FBuffer;
    if (buffer.IsEmpty()) return;
    if (buffer.Width() == picture.Width() && buffer.Height() <= picture.Height()) {
        std::memcpy(picture.ScanLine(0), buffer.ScanLine(0),
                    buffer.Data().size() * sizeof(std::uint32_t));
        return;
    }
    TCanvas(picture).Draw(0, 0, buffer);
}
