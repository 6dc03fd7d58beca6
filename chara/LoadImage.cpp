// LoadImage: a sprite sheet cut into cells, column by column, cached for the life of the form.
#include <memory>

#include "chara/Chara.h"
#include "game/Variable.h"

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
    sheet.LoadFromFile(file);
    list->SetWidth(w);
    list->SetHeight(h);
    // Cells in column order: index = column x rows + row. A partial cell at the right or
    // bottom edge is cut at full size; its part beyond the sheet is transparent.
    const std::int64_t sheetW = sheet.Width();
    const std::int64_t sheetH = sheet.Height();
    for (std::int64_t x = 0; x < sheetW; x += w)
        for (std::int64_t y = 0; y < sheetH; y += h)
            list->AddCellFrom(sheet, static_cast<int>(x), static_cast<int>(y), clYellow);

    chara->ImageList = list;
    chara->DrCount = static_cast<std::int32_t>(sheetH / h);
    FVariable->Put(key, static_cast<std::int32_t>(FImageLists.size() - 1), TVariable::TKind::Sheet);
    FVariable->Put(drKey, chara->DrCount, TVariable::TKind::Sheet);
}
