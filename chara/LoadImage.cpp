// LoadImage: a sprite sheet cut into cells, column by column, cached for the life of the form.
#include <memory>
#include <vector>

#include "chara/Chara.h"
#include "game/Limits.h"
#include "game/Variable.h"

namespace {

// The registry key of a sheet's row count is the sheet's key with this after it.
constexpr const char* kDrCountSuffix = ",DrCount";

// Cells in column order: index = column x rows + row. A partial cell at the right or bottom edge
// is cut at full size; its part beyond the sheet is transparent. The list has room for them.
void CutSheet(TImageList& list, const TBitmap& sheet, std::int32_t w, std::int32_t h) {
    const std::int64_t sheetW = sheet.Width();
    const std::int64_t sheetH = sheet.Height();
    for (std::int64_t x = 0; x < sheetW; x += w)
        for (std::int64_t y = 0; y < sheetH; y += h)
            list.AddCellFrom(sheet, static_cast<int>(x), static_cast<int>(y), clYellow);
}

std::string Megabytes(std::int64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000) + " MB"; }

// The refusal of a cut that would take the sheets past their budget.
EOutOfMemory OverBudget(const std::string& file, std::int32_t w, std::int32_t h, std::int64_t need, std::int64_t held,
                        std::int64_t budget) {
    EOutOfMemory e("cutting it into cells of " + std::to_string(w) + " x " + std::to_string(h) + " would take " +
                   Megabytes(need) + ", and the sprite sheets cut so far take " + Megabytes(held) + " of the " +
                   Megabytes(budget) + " that all sheets may take together; use larger cells, or fewer sheets and cell sizes");
    e.SetFile(file, {});
    return e;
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
    FImageLists.push_back(std::make_unique<SpriteSheet>(SpriteSheet{file, w, h, {}, 0}));
    TImageList& list = FImageLists.back()->list;
    FSheetIndex.emplace(&list, FImageLists.size() - 1);

    TBitmap sheet;
    LoadBitmap(sheet, file);
    list.SetWidth(w);
    list.SetHeight(h);
    // What the cells will take is known before any is made: a cut past the budget makes none.
    const TImageList::CutSize size = list.SizeOfCut(sheet, clYellow);
    const std::int64_t bytes = size.Bytes();
    if (bytes > SheetByteBudget - FSheetBytes) throw OverBudget(file, w, h, bytes, FSheetBytes, SheetByteBudget);
    AddWork(1 + bytes / kFileBytesPerWork);
    list.Reserve(size);
    CutSheet(list, sheet, w, h);
    FImageLists.back()->bytes = bytes;
    FSheetBytes += bytes;

    chara->ImageList = &list;
    chara->DrCount = static_cast<std::int32_t>(sheet.Height() / h);
    FVariable->Put(key, static_cast<std::int32_t>(FImageLists.size() - 1), TVariable::Kind::Sheet);
    FVariable->Put(drKey, chara->DrCount, TVariable::Kind::Sheet);
}

void TfmMain::RecutSheets(const std::function<bool(const std::string& file)>& changed) {
    struct Recut {
        SpriteSheet& sheet;
        TBitmap bitmap;
        TImageList::CutSize size;
    };
    BeginCall();
    std::vector<Recut> recuts;
    std::int64_t held = FSheetBytes;
    for (std::size_t i = 0; i < FImageLists.size(); ++i) {
        SpriteSheet& sheet = *FImageLists[i];
        // Only the sheets the registry still maps to this list: a block may have taken a key over.
        const std::string key = SheetKey(sheet.file, sheet.cellWidth, sheet.cellHeight);
        if (FVariable->Get(key) != static_cast<std::int32_t>(i) || FVariable->GetBlock(key) >= 0) continue;
        if (!changed(sheet.file)) continue;
        Recut r{sheet, TBitmap(), {}};
        LoadBitmap(r.bitmap, sheet.file);
        r.size = sheet.list.SizeOfCut(r.bitmap, clYellow);
        held += r.size.Bytes() - sheet.bytes;
        if (held > SheetByteBudget)
            throw OverBudget(sheet.file, sheet.cellWidth, sheet.cellHeight, r.size.Bytes(), held - r.size.Bytes(), SheetByteBudget);
        recuts.push_back(std::move(r));
    }
    for (Recut& r : recuts) {
        r.sheet.list.Clear();
        r.sheet.list.Reserve(r.size);
        CutSheet(r.sheet.list, r.bitmap, r.sheet.cellWidth, r.sheet.cellHeight);
        FSheetBytes += r.size.Bytes() - r.sheet.bytes;
        r.sheet.bytes = r.size.Bytes();
        FVariable->Put(SheetKey(r.sheet.file, r.sheet.cellWidth, r.sheet.cellHeight) + kDrCountSuffix,
                       static_cast<std::int32_t>(r.bitmap.Height() / r.sheet.cellHeight), TVariable::Kind::Sheet);
    }
}
