// TfmMain's lifecycle: construction, show, restart, destruction, and the position probe.
#include "game/MainForm.h"

#include "chara/Chara.h"
#include "game/Variable.h"
#include "game/Limits.h"
#include "script/Tokens.h"

// The limits start at the Limits.h bounds; tests may lower them after construction.
TfmMain::TfmMain(TApplication& app)
    : TForm(app), CallWorkLimit(kMaxCallWork), SheetByteBudget(kMaxSheetBytes), BlockLimit(kMaxBlocks) {
    // The form resource.
    Caption = "Quenwick";
    KeyPreview = true;
    SetClientWidth(640);
    SetClientHeight(480);
    // The clock stays off until LoadStage enables it as its last step, so no tick runs on an empty
    // stage.
    Timer.SetEnabled(false);
    Timer.Interval = 125;
    mnpStart.Caption = "さいしょから(&S)";
    PopMenu.Item = &mnpStart;
    // The game state; nothing is loaded until the form is shown.
    FDataMap = std::make_unique<TBitmap>();
    FBuffer = std::make_unique<TBitmap>();
    // FVariable exists from here on because LoadStage registers the Start and Player names in it
    // first thing.
    FVariable = std::make_unique<TVariable>();
}

TfmMain::~TfmMain() {
    // FormDestroy may already have run from the host; the flag keeps the state from being torn
    // down twice.
    if (!FDestroyed) FormDestroy();
}

void TfmMain::FormShow() { LoadStage(kStageName); }

// Restarting from the menu is a whole new load, which starts a fresh call and clears the old
// characters.
void TfmMain::mnpStartClick() { LoadStage(kStageName); }

void TfmMain::FormDestroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    FDataMap.reset();
    FBuffer.reset();
    FHeldFrame.reset();
    FFrameShown = false;
    ClearCharas(FCharas);
    // The two pointers point into FCharas, so they are nulled once it is emptied.
    FPlayer = nullptr;
    FStart = nullptr;
    FVariable.reset();
}

void TfmMain::ClearCharas(std::vector<std::unique_ptr<TChara>>& list) {
    // Destroy in index order, then empty the list.
    for (auto& c : list) c.reset();
    list.clear();
    // FVisible holds the bits of FCharas's indices only, so it is cleared just when that list is.
    if (&list == &FCharas) FVisible.Clear();
}

TfmMain::TChara* TfmMain::AppendChara() {
    FCharas.push_back(std::make_unique<TChara>(*this));
    TChara* c = FCharas.back().get();
    // From now on its Visible flag keeps its bit in FVisible, which has room for it already.
    FVisible.Reserve(FCharas.size());
    c->Visible.FSet = &FVisible;
    c->Visible.FIndex = FCharas.size() - 1;
    // Written back after its place is set, the flag's current value lands in its bit of FVisible.
    c->Visible = static_cast<bool>(c->Visible);
    return c;
}

std::optional<std::size_t> TfmMain::IndexOf(const TChara& c) const {
    // A character's Visible flag knows its place in FCharas.
    if (c.Visible.FSet != &FVisible || c.Visible.FIndex >= FCharas.size()) return std::nullopt;
    // A record that carries the same flag place but is not the entry at that index, such as a
    // copy, gets none.
    if (FCharas[c.Visible.FIndex].get() != &c) return std::nullopt;
    return c.Visible.FIndex;
}

std::optional<std::size_t> TfmMain::SheetIndexOf(const TImageList* list) const {
    const auto it = FSheetIndex.find(list);
    if (it == FSheetIndex.end()) return std::nullopt;
    return it->second;
}

void TfmMain::BeginCall() {
    // Each host call counts its work from zero toward CallWorkLimit.
    FCallWork = 0;
    FRunningBlock = {};
}

TfmMain::TChara* TfmMain::CharaAt(std::int64_t i) const {
    // Names stay in FVariable across a restart, so a name from a stage of 5 blocks reloaded with 3
    // may hold 4 and reach here.
    if (i < 0 || i >= static_cast<std::int64_t>(FCharas.size()))
        throw EListError("a name stands for block " + std::to_string(i) + ", and the stage has " +
                         std::to_string(FCharas.size()) + " blocks (names of blocks that an earlier load of the stage had "
                         "stay known after a restart)");
    return FCharas[static_cast<std::size_t>(i)].get();
}

void TfmMain::LoadBitmap(TBitmap& bmp, const std::string& file) {
    StageFileBytes read;
    if (ReadBitmapBytes) {
        read = ReadBitmapBytes(file);
    } else {
        BitmapFileBytes disk = ReadBitmapFile(file);
        // The disk's bytes are wrapped in a shared string, the same shape a host's reader returns.
        read = {std::make_shared<const std::string>(std::move(disk.bytes)), std::move(disk.found)};
    }
    bmp.LoadFromFileBytes(*read.bytes, file, read.found);
    BitmapFileRead(file, read.bytes->size(), bmp);
}

void TfmMain::imgMainMouseDown(TMouseButton button, TShiftState /*shift*/, int x, int y) {
    if (button != TMouseButton::mbLeft) return;
    const bool wasEnabled = Timer.Enabled();
    // The clock is held while the box is open and put back as it was, even when the box throws, so
    // a stage not yet loaded stays stopped.
    Timer.SetEnabled(false);
    const std::string text = std::to_string(x) + "," + std::to_string(y);
    try {
        Application.MessageBox(text, "Position", MB_OK);
    } catch (...) {
        Timer.SetEnabled(wasEnabled);
        throw;
    }
    Timer.SetEnabled(wasEnabled);
}
