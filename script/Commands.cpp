// The thirteen scene and character commands.
#include "script/Commands.h"

#include <memory>
#include <utility>

#include "chara/Chara.h"
#include "script/ScriptObserver.h"

using Reason = ScriptObserver::Reason;

std::int32_t TCommandLine::Number(int k, std::int32_t def) const {
    const auto v = ParseNumber(tokens[k]);
    if (v) return *v;
    if (form.Observer) form.Observer->LineIgnored(line, Reason::NumberDefault, tokens[k]);
    return def;
}

void CmdBack(const TCommandLine& l) {
    if (l.dry) return;
    TfmMain& f = l.form;
    TBitmap bmp;
    const std::string file(l.tokens[1]);
    f.BitmapFileRead(file, bmp.LoadFromFile(file));  // fails before FMap is touched
    f.FMap.SetWidth(bmp.Width());
    f.FMap.SetHeight(bmp.Height());
    // A background of the same size replaces the one in view: FMap holds one image.
    f.FMap.Clear();
    f.FMap.AddMasked(bmp, clYellow);
}

void CmdData(const TCommandLine& l) {
    if (l.dry) return;
    TfmMain& f = l.form;
    TBitmap map;
    const std::string file(l.tokens[1]);
    f.BitmapFileRead(file, map.LoadFromFile(file));  // fails before any size changes
    *f.FDataMap = std::move(map);
    f.FBuffer->SetWidth(f.FDataMap->Width());
    f.FBuffer->SetHeight(f.FDataMap->Height());
    f.SetClientWidth(f.FDataMap->Width());
    f.SetClientHeight(f.FDataMap->Height());
}

void CmdImage(const TCommandLine& l) {
    const std::int32_t w = l.Number(2, 64);
    const std::int32_t h = l.Number(3, 64);
    if (w < 1 || h < 1) {
        // Cells below one pixel cannot be cut: the line does nothing.
        if (l.form.Observer) l.form.Observer->LineIgnored(l.line, Reason::CellBelowOne, l.tokens[0]);
        return;
    }
    if (l.dry) return;
    l.form.LoadImage(l.target, std::string(l.tokens[1]), w, h);
}

void CmdPos(const TCommandLine& l) {
    const std::int32_t x = l.Number(1, 0);
    const std::int32_t y = l.Number(2, 0);
    l.target->Visible = true;
    l.target->X = x;
    l.target->Y = y;
}

void CmdHide(const TCommandLine& l) { l.target->Visible = false; }

void CmdIn(const TCommandLine& l) {
    const std::int32_t left = l.Number(1, 0);
    const std::int32_t top = l.Number(2, 0);
    const std::int32_t right = l.Number(3, 730);
    const std::int32_t bottom = l.Number(4, 480);
    l.target->InLeft = left;
    l.target->InTop = top;
    l.target->InRight = right;
    l.target->InBottom = bottom;
}

void CmdMotion(const TCommandLine& l) {
    TfmMain::TChara* t = l.target;
    t->Motion.reset();
    t->MotionCount = l.Count() - 1;
    t->Motion = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(t->MotionCount));
    for (int k = 0; k < t->MotionCount; ++k) t->Motion[static_cast<std::size_t>(k)] = l.Number(k + 1, 0);
}

void CmdType(const TCommandLine& l) {
    using M = TfmMain::TMoveType;
    static constexpr std::pair<std::string_view, M> kTypes[] = {
        {"Key", M::Key},   {"Stop", M::Stop}, {"Fall", M::Fall},
        {"Horz", M::Horz}, {"Vert", M::Vert}, {"Random", M::Random},
    };
    for (const auto& [word, type] : kTypes) {
        if (l.tokens[1] == word) {
            l.target->Type = type;
            return;
        }
    }
    if (l.form.Observer) l.form.Observer->LineIgnored(l.line, Reason::UnknownType, l.tokens[1]);
}

void CmdLength(const TCommandLine& l) { l.target->Length = l.Number(1, 8); }

void CmdHotPt(const TCommandLine& l) {
    const std::int32_t hx = l.Number(1, 64);
    const std::int32_t hy = l.Number(2, 64);
    l.target->HotX = hx;
    l.target->HotY = hy;
}

void CmdRadius(const TCommandLine& l) { l.target->Radius = l.Number(1, 0); }

void CmdDr(const TCommandLine& l) { l.target->Dr = l.Number(1, 0); }

void CmdC(const TCommandLine& l) { l.target->C = l.Number(1, 0); }
