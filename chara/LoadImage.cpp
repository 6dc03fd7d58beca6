// LoadImage: a sprite sheet cut into cells, column by column, cached for the life of the form.
#include <memory>
#include <vector>

#include "chara/Chara.h"
#include "game/Variable.h"

namespace {

// The registry key of a sheet's row count is the sheet's key with this after it.
constexpr const char* kDrCountSuffix = ",DrCount";

// Cells in column order: index = column x rows + row. A partial cell at the right or bottom edge
// is cut at full size; its part beyond the sheet is transparent.
void CutSheet(TImageList& list, const TBitmap& sheet, std::int32_t w, std::int32_t h) {
    const std::int64_t sheetW = sheet.Width();
    const std::int64_t sheetH = sheet.Height();
    for (std::int64_t x = 0; x < sheetW; x += w)
        for (std::int64_t y = 0; y < sheetH; y += h)
            list.AddCellFrom(sheet, static_cast<int>(x), static_cast<int>(y), clYellow);
}

}  // namespace

std::string TfmMain::SheetKey(const std::string& file, std::int32_t w, std::int32_t h) {
    return "il:" + file + "," + std::to_string(w) + "," + std::to_string(h);
}

void TfmMain::LoadImage(TChara* chara, const std::string& file, std::int32_t w, std::int32_t h) {
    chara->CellWidth = w;
    chara->CellHeight = h;
    const std::string key = SheetKey(file, w, h);
    const std::string drKey = key + kDrCountSuffix;

    const std::int32_t cached = FVariable->Get(key);
    if (cached >= 0) {
        // A block named like the key may have overwritten it: check before reading the list.
        if (static_cast<std::size_t>(cached) >= FImageLists.size())
            throw EListError("the sheet's registry entry " + key + " was overwritten by a block's name");
        chara->ImageList = &FImageLists[static_cast<std::size_t>(cached)]->list;
        chara->DrCount = FVariable->Get(drKey);
        return;
    }

    // A new sheet, kept even if its file then fails to load: an empty list, not registered.
    FImageLists.push_back(std::make_unique<SpriteSheet>(SpriteSheet{file, w, h, {}}));
    TImageList& list = FImageLists.back()->list;

    TBitmap sheet;
    LoadBitmap(sheet, file);
    list.SetWidth(w);
    list.SetHeight(h);
    CutSheet(list, sheet, w, h);

    chara->ImageList = &list;
    chara->DrCount = static_cast<std::int32_t>(sheet.Height() / h);
    FVariable->Put(key, static_cast<std::int32_t>(FImageLists.size() - 1), TVariable::Kind::Sheet);
    FVariable->Put(drKey, chara->DrCount, TVariable::Kind::Sheet);
}

void TfmMain::RecutSheets(const std::function<bool(const std::string& file)>& changed) {
    struct Recut {
        SpriteSheet& sheet;
        TBitmap bitmap;
    };
    std::vector<Recut> recuts;
    for (std::size_t i = 0; i < FImageLists.size(); ++i) {
        SpriteSheet& sheet = *FImageLists[i];
        // Only the sheets the registry still maps to this list: a block may have taken a key over.
        const std::string key = SheetKey(sheet.file, sheet.cellWidth, sheet.cellHeight);
        if (FVariable->Get(key) != static_cast<std::int32_t>(i) || FVariable->GetBlock(key) >= 0) continue;
        if (!changed(sheet.file)) continue;
        Recut r{sheet, TBitmap()};
        BitmapFileRead(sheet.file, r.bitmap.LoadFromFile(sheet.file));
        recuts.push_back(std::move(r));
    }
    for (Recut& r : recuts) {
        r.sheet.list.Clear();
        CutSheet(r.sheet.list, r.bitmap, r.sheet.cellWidth, r.sheet.cellHeight);
        FVariable->Put(SheetKey(r.sheet.file, r.sheet.cellWidth, r.sheet.cellHeight) + kDrCountSuffix,
                       static_cast<std::int32_t>(r.bitmap.Height() / r.sheet.cellHeight), TVariable::Kind::Sheet);
    }
}
