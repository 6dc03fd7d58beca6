// LoadImage: a sprite sheet cut into cells, column by column, cached for the life of the form.
#include <memory>
#include <vector>

#include "chara/Chara.h"
#include "game/Variable.h"

namespace {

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

void TfmMain::LoadImage(TChara* chara, const std::string& file, std::int32_t w, std::int32_t h) {
    chara->CellWidth = w;
    chara->CellHeight = h;
    const std::string key = "il:" + file + "," + std::to_string(w) + "," + std::to_string(h);
    const std::string drKey = key + ",DrCount";

    const std::int32_t cached = FVariable->Get(key);
    if (cached >= 0) {
        // A block named like the key may have overwritten it: check before reading the list.
        if (static_cast<std::size_t>(cached) >= FImageLists.size()) throw EListError();
        chara->ImageList = FImageLists[static_cast<std::size_t>(cached)];
        chara->DrCount = FVariable->Get(drKey);
        return;
    }

    // A new list, owned by the form, kept even if the sheet then fails to load.
    FOwnedImageLists.push_back(std::make_unique<TImageList>());
    TImageList* list = FOwnedImageLists.back().get();
    FImageLists.push_back(list);

    TBitmap sheet;
    BitmapFileRead(file, sheet.LoadFromFile(file));
    list->SetWidth(w);
    list->SetHeight(h);
    CutSheet(*list, sheet, w, h);

    chara->ImageList = list;
    chara->DrCount = static_cast<std::int32_t>(sheet.Height() / h);
    FVariable->Put(key, static_cast<std::int32_t>(FImageLists.size() - 1), TVariable::TKind::Sheet);
    FVariable->Put(drKey, chara->DrCount, TVariable::TKind::Sheet);
}

void TfmMain::RecutSheets(const std::function<bool(const std::string& file)>& changed) {
    struct TSheet {
        std::string drKey;
        TImageList* list;
        std::int32_t w, h;
        TBitmap bitmap;
    };
    std::vector<TSheet> sheets;
    for (int i = 0; i < FVariable->Count(); ++i) {
        // A sheet key is "il:FILE,W,H=INDEX", written by LoadImage; FILE may hold commas.
        const std::string entry = FVariable->Entry(i);
        const std::size_t eq = entry.rfind('=');
        if (entry.compare(0, 3, "il:") != 0 || eq == std::string::npos) continue;
        const std::string key = entry.substr(0, eq);
        const std::int32_t index = FVariable->Get(key);
        if (index < 0 || FVariable->GetBlock(key) >= 0) continue;  // a block took the name over
        const std::size_t c2 = key.rfind(',');
        const std::size_t c1 = c2 == std::string::npos || c2 == 0 ? std::string::npos : key.rfind(',', c2 - 1);
        if (c1 == std::string::npos || c1 < 3) continue;
        const std::string file = key.substr(3, c1 - 3);
        std::int32_t w = 0, h = 0;
        try {
            w = std::stoi(key.substr(c1 + 1, c2 - c1 - 1));
            h = std::stoi(key.substr(c2 + 1));
        } catch (const std::exception&) {
            continue;  // ",DrCount" entries and names that only look like keys
        }
        if (w < 1 || h < 1 || static_cast<std::size_t>(index) >= FImageLists.size() || !changed(file)) continue;
        TSheet s{key + ",DrCount", FImageLists[static_cast<std::size_t>(index)], w, h, TBitmap()};
        BitmapFileRead(file, s.bitmap.LoadFromFile(file));
        sheets.push_back(std::move(s));
    }
    for (TSheet& s : sheets) {
        s.list->Clear();
        CutSheet(*s.list, s.bitmap, s.w, s.h);
        FVariable->Put(s.drKey, static_cast<std::int32_t>(s.bitmap.Height() / s.h), TVariable::TKind::Sheet);
    }
}
