// The thirteen scene and character commands, and the handler command.
#include "script/Commands.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "chara/Chara.h"

void CmdBack(const CommandLine& l) {
    TfmMain& f = l.form;
    TBitmap bmp;
    const std::string file(l.tokens[1]);
    f.LoadBitmap(bmp, file);  // fails before FMap is touched
    ++f.SceneVersion;
    f.FMap.SetWidth(bmp.Width());
    f.FMap.SetHeight(bmp.Height());
    // A background of the same size replaces the one in view: FMap holds one image.
    f.FMap.Clear();
    f.FMap.AddMasked(bmp, clYellow);
}

void CmdData(const CommandLine& l) {
    TfmMain& f = l.form;
    TBitmap map;
    const std::string file(l.tokens[1]);
    f.LoadBitmap(map, file);  // fails before any size changes
    ++f.SceneVersion;
    *f.FDataMap = std::move(map);
    f.SizeBuffer(f.FDataMap->Width(), f.FDataMap->Height());
    f.SetClientWidth(f.FDataMap->Width());
    f.SetClientHeight(f.FDataMap->Height());
}

void CmdImage(const CommandLine& l) {
    const std::int32_t w = l.Number(2);
    const std::int32_t h = l.Number(3);
    if (w < 1 || h < 1) return;  // cells below one pixel cannot be cut: the line does nothing
    l.form.LoadImage(l.target, std::string(l.tokens[1]), w, h);
}

void CmdPos(const CommandLine& l) {
    const std::int32_t x = l.Number(1);
    const std::int32_t y = l.Number(2);
    l.target->Visible = true;
    l.target->X = x;
    l.target->Y = y;
}

void CmdHide(const CommandLine& l) { l.target->Visible = false; }

void CmdIn(const CommandLine& l) {
    const std::int32_t left = l.Number(1);
    const std::int32_t top = l.Number(2);
    const std::int32_t right = l.Number(3);
    const std::int32_t bottom = l.Number(4);
    l.target->InLeft = left;
    l.target->InTop = top;
    l.target->InRight = right;
    l.target->InBottom = bottom;
}

void CmdMotion(const CommandLine& l) {
    std::vector<std::int32_t>& motion = l.target->Motion;
    motion.clear();
    for (int k = 1; k < l.Count(); ++k) motion.push_back(l.Number(k));
}

void CmdType(const CommandLine& l) {
    // A word that is not in the table leaves the type as it was.
    if (const MoveTypeDef* t = FindMoveType(l.tokens[1])) l.target->Type = t->type;
}

void CmdLength(const CommandLine& l) { l.target->Length = l.Number(1); }

void CmdHotPt(const CommandLine& l) {
    const std::int32_t hx = l.Number(1);
    const std::int32_t hy = l.Number(2);
    l.target->HotX = hx;
    l.target->HotY = hy;
}

void CmdRadius(const CommandLine& l) { l.target->Radius = l.Number(1); }

void CmdDr(const CommandLine& l) { l.target->Dr = l.Number(1); }

void CmdC(const CommandLine& l) { l.target->C = l.Number(1); }

void CmdHandler(TfmMain::TChara& target, const HandlerDef& handler, const TokenList& tokens, int line) {
    Script& field = target.*handler.field;
    if (tokens.count == 1) {
        ReleaseScript(field);
        return;
    }
    // The same list is refilled, so a run going through it goes on over the new lines.
    if (!field) field = std::make_shared<TStringList>();
    TStringList& list = *field;
    list.Clear();
    for (int k = 1; k < tokens.count; ++k) list.Add(tokens[k], line);
}
