// Saving the whole game state between two host calls and going back to it.
#include "game/SavedState.h"

#include <bit>
#include <optional>
#include <stdexcept>

#include "chara/Chara.h"

namespace {

// A character's scripts, in the order of SavedChara::scripts.
constexpr Script TfmMain::TChara::* kScriptFields[SavedChara::kScripts] = {
    &TfmMain::TChara::Lines,   &TfmMain::TChara::OnTouch, &TfmMain::TChara::OnEnd,
    &TfmMain::TChara::OnOut,   &TfmMain::TChara::OnShift, &TfmMain::TChara::OnNoShift,
};

// The memory a bitmap takes, roughly: the object itself plus its pixels counted as 32-bit values,
// so a 10 x 10 bitmap gives sizeof(TBitmap) + 400.
std::size_t PictureBytes(const TBitmap& b) { return sizeof(b) + b.Data().size() * sizeof(std::uint32_t); }

// The script h of a saved character, or none.
const TStringList::Frozen* ScriptOf(const SavedState& s, const SavedChara& c, std::size_t h) {
    // Bit h of c.scripts clear means the character had no script h when saved.
    if ((c.scripts >> h & 1u) == 0) return nullptr;
    // A character's scripts sit one after the other from scriptFirst, in order of h, with absent
    // ones skipped. So script h is at scriptFirst plus the number of set bits below h. For scripts
    // = 0b101101 and h = 3, the bits below are 0b101, popcount 2, giving scripts[scriptFirst + 2].
    return &s.scripts[c.scriptFirst + static_cast<std::size_t>(std::popcount(static_cast<unsigned>(c.scripts & ((1u << h) - 1))))];
}

}  // namespace

// since, when given, is an earlier state: parts that did not change after it are shared with it,
// and bytes counts only what is new.
std::shared_ptr<const SavedState> TfmMain::SaveState(const SavedState* since, bool frameFromState) const {
    if (FFrameStale) throw std::logic_error("a state is saved only with its frame drawn");
    auto s = std::make_shared<SavedState>();
    std::size_t bytes = sizeof(SavedState);

    // The sheets are known by their index: a restore may cut them again as new objects.
    const auto sheetIndex = [&](const TImageList* list) -> std::int32_t {
        // A character without an image list is saved as -1, which RestoreState turns back into
        // nullptr.
        if (list == nullptr) return -1;
        if (const std::optional<std::size_t> i = SheetIndexOf(list)) return static_cast<std::int32_t>(*i);
        throw std::logic_error("a character shows an image list that is no sprite sheet of the form");
    };
    // Characters in a row often show the same list, so the last lookup is kept. The starting pair
    // nullptr/-1 matches what sheetIndex gives for nullptr.
    const TImageList* lastList = nullptr;
    std::int32_t lastIndex = -1;

    s->charas.resize(FCharas.size());
    bytes += FCharas.size() * sizeof(SavedChara);
    for (std::size_t i = 0; i < FCharas.size(); ++i) {
        const TChara& c = *FCharas[i];
        SavedChara& k = s->charas[i];
        // Characters are matched to the earlier state by position only; indices past its end have
        // nothing to share.
        const SavedChara* before = since != nullptr && i < since->charas.size() ? &since->charas[i] : nullptr;
        // Set before this character's scripts are appended, so ScriptOf can count from it.
        k.scriptFirst = static_cast<std::uint32_t>(s->scripts.size());
        for (std::size_t h = 0; h < SavedChara::kScripts; ++h) {
            const Script& script = c.*kScriptFields[h];
            if (!script) continue;
            // The bit is set only for a script that exists, keeping the bits and the appended
            // records in step.
            k.scripts = static_cast<std::uint8_t>(k.scripts | 1u << h);
            // Lines whose stamp did not change since the earlier state are its lines.
            const TStringList::Frozen* earlier = before != nullptr ? ScriptOf(*since, *before, h) : nullptr;
            if (earlier != nullptr && earlier->stamp == script->Stamp()) {
                s->scripts.push_back(*earlier);
            } else {
                s->scripts.push_back(script->Freeze());
                const TStringList::Frozen& f = s->scripts.back();
                // Counted only when this state holds the sole reference to the frozen content, so
                // content held elsewhere is not counted again.
                if (f.shared.use_count() == 1) bytes += f.shared->content.size() + f.shared->items.size() * sizeof(StringItem);
            }
        }
        if (c.ImageList != lastList) {
            lastList = c.ImageList;
            lastIndex = sheetIndex(c.ImageList);
        }
        k.imageList = lastIndex;
        k.X = c.X;
        k.Y = c.Y;
        k.CellWidth = c.CellWidth;
        k.CellHeight = c.CellHeight;
        k.InLeft = c.InLeft;
        k.InTop = c.InTop;
        k.InRight = c.InRight;
        k.InBottom = c.InBottom;
        k.Dr = c.Dr;
        k.C = c.C;
        k.DrCount = c.DrCount;
        k.HotX = c.HotX;
        k.HotY = c.HotY;
        k.Radius = c.Radius;
        k.Length = c.Length;
        k.Type = c.Type;
        k.Visible = c.Visible;
        k.IsChr = c.IsChr;
        k.IsEvt = c.IsEvt;
        // Frame tables go into one flat vector; each character keeps its slice as first and count.
        k.motionFirst = static_cast<std::uint32_t>(s->motions.size());
        k.motionCount = static_cast<std::uint32_t>(c.Motion.size());
        s->motions.insert(s->motions.end(), c.Motion.begin(), c.Motion.end());
    }
    bytes += s->motions.size() * sizeof(std::int32_t) + s->scripts.size() * sizeof(TStringList::Frozen);
    // Only the number of sheets is kept; a restore drops any sheet added later.
    s->imageLists = FImageLists.size();

    s->registryPuts = FVariable->Puts();
    // Puts counts every write, so an equal count means the registry was not written since and the
    // earlier copy still holds.
    if (since != nullptr && since->registryPuts == s->registryPuts) {
        s->registry = since->registry;
    } else {
        s->registry = std::make_shared<const TVariable>(*FVariable);
        bytes += s->registry->Bytes();
    }
    s->sceneVersion = SceneVersion;
    // An equal scene version means the map and data map are unchanged, so both are shared.
    if (since != nullptr && since->sceneVersion == SceneVersion) {
        s->map = since->map;
        s->dataMap = since->dataMap;
    } else {
        s->map = std::make_shared<const TImageList>(FMap);
        s->dataMap = std::make_shared<const TBitmap>(*FDataMap);
        bytes += s->map->Bytes() + PictureBytes(*s->dataMap);
    }

    s->keyLeft = FKeyLeft;
    s->keyRight = FKeyRight;
    s->keyUp = FKeyUp;
    s->keyDown = FKeyDown;
    s->shiftOn = FShiftOn;
    s->timer = Timer.Enabled();
    s->clientWidth = ClientWidth();
    s->clientHeight = ClientHeight();
    s->tickCount = TickCount;
    s->frameCount = FrameCount;

    s->frameShown = FFrameShown;
    s->frameHeld = FHeldFrame != nullptr;
    s->bufferWidth = FBuffer->Width();
    s->bufferHeight = FBuffer->Height();
    // A held frame was drawn before a resize, so it is always kept as pixels instead of being
    // drawn again.
    s->frameFromState = frameFromState && FFrameShown && !FHeldFrame;
    if (s->frameFromState) {
        // The draw list holds the characters the tick visited, which may since have been hidden.
        s->drawList.reserve(FDrawList.size());
        // Each drawn character is stored as its index, and the restore looks it up in FCharas
        // again.
        for (const TChara* c : FDrawList) s->drawList.push_back(static_cast<std::uint32_t>(c->Visible.FIndex));
        bytes += s->drawList.size() * sizeof(std::uint32_t);
    } else if (const TBitmap* shown = FHeldFrame ? FHeldFrame.get() : FFrameShown ? FBuffer.get() : nullptr) {
        // The pixels of a frame that was drawn before: shared while no frame was drawn since.
        if (since != nullptr && since->picture && since->frameCount == FrameCount) {
            s->picture = since->picture;
        } else {
            s->picture = std::make_shared<const TBitmap>(*shown);
            bytes += PictureBytes(*s->picture);
        }
    }
    s->bytes = bytes;
    return s;
}

void TfmMain::RestoreState(const SavedState& s) {
    // Sheets are only ever cut back to the saved count, never rebuilt, so a state naming more
    // sheets than remain cannot be restored.
    if (s.imageLists > FImageLists.size()) throw std::logic_error("a saved state names sprite sheets that are gone");
    FImageLists.resize(s.imageLists);
    // The index of the sheets and the memory they take count only the sheets that remain.
    std::erase_if(FSheetIndex, [&](const auto& entry) { return entry.second >= s.imageLists; });
    FSheetBytes = 0;
    for (const auto& sheet : FImageLists) FSheetBytes += sheet->bytes;

    // Both pointers and the draw list point into FCharas, so they are cleared before the
    // characters are.
    FPlayer = nullptr;
    FStart = nullptr;
    FDrawList.clear();
    ClearCharas(FCharas);
    for (const SavedChara& k : s.charas) {
        TChara& c = *AppendChara();
        for (std::size_t h = 0; h < SavedChara::kScripts; ++h) {
            Script& script = c.*kScriptFields[h];
            const TStringList::Frozen* saved = ScriptOf(s, k, h);
            if (saved == nullptr) {
                script.reset();
                continue;
            }
            // An existing list is reused and thawed in place; a new one is made only where there
            // was none.
            if (!script) script = std::make_shared<TStringList>();
            script->Thaw(*saved);
        }
        c.ImageList = k.imageList >= 0 ? &FImageLists[static_cast<std::size_t>(k.imageList)]->list : nullptr;
        c.X = k.X;
        c.Y = k.Y;
        c.CellWidth = k.CellWidth;
        c.CellHeight = k.CellHeight;
        c.InLeft = k.InLeft;
        c.InTop = k.InTop;
        c.InRight = k.InRight;
        c.InBottom = k.InBottom;
        c.Dr = k.Dr;
        c.C = k.C;
        c.DrCount = k.DrCount;
        c.HotX = k.HotX;
        c.HotY = k.HotY;
        c.Radius = k.Radius;
        c.Length = k.Length;
        c.Type = k.Type;
        c.Visible = k.Visible;
        c.IsChr = k.IsChr;
        c.IsEvt = k.IsEvt;
        const auto first = s.motions.begin() + k.motionFirst;
        c.Motion.assign(first, first + k.motionCount);
    }
    // Characters 0 and 1 are the Start and Player blocks; with fewer than two, both stay null.
    if (FCharas.size() >= 2) {
        FStart = FCharas[0].get();
        FPlayer = FCharas[1].get();
    }

    *FVariable = *s.registry;
    SceneVersion = s.sceneVersion;
    FMap = *s.map;
    *FDataMap = *s.dataMap;
    FKeyLeft = s.keyLeft;
    FKeyRight = s.keyRight;
    FKeyUp = s.keyUp;
    FKeyDown = s.keyDown;
    FShiftOn = s.shiftOn;
    Timer.SetEnabled(s.timer);
    SetClientWidth(s.clientWidth);
    SetClientHeight(s.clientHeight);
    TickCount = s.tickCount;
    FrameCount = s.frameCount;

    // The buffer starts blank at the saved size. Any held frame is dropped and comes back only
    // from the picture.
    FBuffer = std::make_unique<TBitmap>(s.bufferWidth, s.bufferHeight);
    FHeldFrame.reset();
    FFrameShown = s.frameShown;
    // The frame is treated as drawn, so this state can be saved again at once.
    FFrameStale = false;
    if (s.frameFromState) {
        // The draw list is rebuilt from the saved indices before DrawFrame repaints it.
        for (std::uint32_t i : s.drawList) FDrawList.push_back(FCharas[i].get());
        DrawFrame();
    } else if (s.picture) {
        // A held frame goes back beside the buffer; otherwise the pixels are copied into FBuffer.
        if (s.frameHeld) FHeldFrame = std::make_unique<TBitmap>(*s.picture);
        else *FBuffer = *s.picture;
    }
}
