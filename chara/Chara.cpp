// The character record: construction, animation steps, sprite placement and contact distance.
#include "chara/Chara.h"

#include "shell/platform/Arith.h"

using namespace arith;

TfmMain::TChara::TChara(TfmMain& owner) : Owner(owner), Lines(std::make_shared<TStringList>()) {}

void ReleaseScript(Script& script) {
    if (script) script->Clear();
    script.reset();
}

std::int32_t TfmMain::TChara::CurrentFrame() const {
    if (C >= 0 && C < MotionCount()) return Motion[static_cast<std::size_t>(C)];
    return 0;
}

void TfmMain::TChara::NextFrame() {
    C = Add(C, 1);
    if (C < MotionCount()) return;
    if (OnEnd) Owner.RunScript(this, OnEnd);
    // The handler may have removed itself: only a record still holding OnEnd keeps its C.
    if (!OnEnd) C = 0;
}

std::int32_t TfmMain::TChara::DrawLeft() const { return Sub(X, Half(Mul(Add(HotX, 1), CellWidth))); }

std::int32_t TfmMain::TChara::DrawTop() const { return Sub(Y, Half(Mul(Add(HotY, 1), CellHeight))); }

std::int32_t TfmMain::TChara::DrawBottom() const {
    return Sub(Y, Half(Mul(Sub(HotY, 1), CellHeight)));
}

std::optional<PlacedImage> TfmMain::TChara::Sprite() const {
    if (ImageList == nullptr) return std::nullopt;
    // A sheet lower than one cell has no rows: such a record shows nothing.
    if (DrCount == 0) return std::nullopt;
    const std::int32_t index = Add(Mul(CurrentFrame(), DrCount), Rem(Dr, DrCount));
    if (index < 0 || index >= ImageList->Count()) return std::nullopt;
    return PlacedImage{ImageList, index, DrawLeft(), DrawTop()};
}

void TfmMain::TChara::Draw(TCanvas& canvas) const {
    if (const std::optional<PlacedImage> s = Sprite()) s->list->Draw(canvas, s->x, s->y, s->index);
}

TfmMain::TPoint TfmMain::CentreOf(const TChara& c) {
    return {Sub(c.X, Half(Mul(c.HotX, c.CellWidth))), Sub(c.Y, Half(Mul(c.HotY, c.CellHeight)))};
}

std::int32_t TfmMain::CentreDistance2(const TChara& a, const TChara& b) const {
    const TPoint ca = CentreOf(a);
    const TPoint cb = CentreOf(b);
    const std::int32_t dx = Sub(ca.X, cb.X);
    const std::int32_t dy = Sub(ca.Y, cb.Y);
    return Add(Mul(dx, dx), Mul(dy, dy));
}
