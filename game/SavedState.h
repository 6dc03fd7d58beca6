// SavedState: the whole game state of a TfmMain between two host calls, kept for stepping back in
// time. Whatever does not change from one state to the next (scripts, the registry, the pictures)
// is shared between the states instead of copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/MainForm.h"
#include "game/Variable.h"

// One character's fields. Its image list is an index into FImageLists, since a restore may cut
// the sheets again; its scripts are frozen lines in SavedState::scripts.
struct SavedChara {
    static constexpr std::size_t kScripts = 6;  // Lines and the five handlers
    std::uint32_t scriptFirst = 0;  // its first script in SavedState::scripts
    std::uint8_t scripts = 0;       // bit h: the record has script h, the next one there
    std::int32_t imageList = -1;
    std::int32_t X = 0, Y = 0, CellWidth = 0, CellHeight = 0;
    std::int32_t InLeft = 0, InTop = 0, InRight = 0, InBottom = 0;
    std::int32_t Dr = 0, C = 0, DrCount = 0, HotX = 0, HotY = 0, Radius = 0, Length = 0;
    TfmMain::TMoveType Type = TfmMain::TMoveType::Key;
    bool Visible = false, IsChr = false, IsEvt = false;
    std::uint32_t motionFirst = 0;  // its frame table in SavedState::motions
    std::uint32_t motionCount = 0;
};

struct SavedState {
    std::vector<SavedChara> charas;
    std::vector<TStringList::Frozen> scripts;  // every character's scripts, one after the other
    std::vector<std::int32_t> motions;  // every character's frame table, one after the other
    std::size_t imageLists = 0;         // FImageLists held that many sheets
    std::shared_ptr<const TfmMain::TVariable> registry;
    std::uint64_t registryPuts = 0;     // the registry's count of writes when it was saved
    std::shared_ptr<const TImageList> map;     // FMap
    std::shared_ptr<const TBitmap> dataMap;    // FDataMap
    std::uint64_t sceneVersion = 0;
    bool keyLeft = false, keyRight = false, keyUp = false, keyDown = false, shiftOn = false;
    bool timer = false;
    int clientWidth = 0, clientHeight = 0;
    std::int64_t tickCount = 0;
    std::int64_t frameCount = 0;

    // The frame in view. Either drawn again from this state (frameFromState: the tick's draw list
    // by indices), or kept as pixels (picture; none when no frame is in view). The frame is in
    // FBuffer, of bufferWidth x bufferHeight, unless a Data command resized FBuffer after it was
    // drawn: then it is held beside it.
    bool frameFromState = false;
    std::vector<std::uint32_t> drawList;
    std::shared_ptr<const TBitmap> picture;
    bool frameShown = false;
    bool frameHeld = false;
    int bufferWidth = 0, bufferHeight = 0;

    // About how many bytes this state holds that the state it was saved since does not share.
    std::size_t bytes = 0;
};
