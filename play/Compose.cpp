// Frame composition: the tick's sprites in their layers, drawn into FBuffer, which is then the
// picture in view.
#include <optional>

#include "chara/Chara.h"
#include "game/MainForm.h"

void TfmMain::ComposeFrame() {
    if (DrawFrames) DrawFrame();
    FFrameStale = !DrawFrames;
    // The frame is finished: it is the one in view from now on.
    FFrameShown = true;
    ++FrameCount;
    FHeldFrame.reset();
}

void TfmMain::DrawFrame() {
    // The player stands behind the scenery on a blue point of the attribute map, and is drawn
    // whatever its Visible flag holds.
    const bool behind = FDataMap->Pixel(FPlayer->X, FPlayer->Y) == clBlue;
    const std::optional<PlacedImage> player = FPlayer->Sprite();
    FLayers.clear();
    for (const TChara* c : FDrawList)
        if (const std::optional<PlacedImage> s = c->Sprite()) FLayers.push_back(*s);
    if (!behind && player) FLayers.push_back(*player);
    FLastOrder = FComposer.Compose(*FBuffer, FMap, behind && player ? &*player : nullptr, FLayers, ComposeOrder);
}

const TBitmap* TfmMain::ShownPicture() const {
    const TBitmap* shown = FHeldFrame ? FHeldFrame.get() : FFrameShown ? FBuffer.get() : nullptr;
    return shown != nullptr && !shown->IsEmpty() ? shown : nullptr;
}

void TfmMain::SizeBuffer(int width, int height) {
    auto sized = std::make_unique<TBitmap>(width, height);
    // The frame in view stays in view, in memory of its own, until the next frame is finished.
    if (FFrameShown) {
        FHeldFrame = std::move(FBuffer);
        FFrameShown = false;
    }
    FBuffer = std::move(sized);
}
