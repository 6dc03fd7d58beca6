// TfmMain::TChara: the record of one stage block, character or callable event block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/MainForm.h"

// Whether a character after the player takes part in the tick. It reads like a bool; setting it
// also keeps the form's set of visible characters, which the tick walks, in step.
class VisibleFlag {
public:
    VisibleFlag() = default;
    VisibleFlag(const VisibleFlag&) = delete;
    VisibleFlag& operator=(const VisibleFlag& other) { return *this = static_cast<bool>(other); }
    VisibleFlag& operator=(bool on) {
        FOn = on;
        if (FSet != nullptr) FSet->Set(FIndex, on);
        return *this;
    }
    operator bool() const { return FOn; }

private:
    friend class TfmMain;
    bool FOn = false;
    IndexSet* FSet = nullptr;  // the form's, once the character is an entry of FCharas
    std::size_t FIndex = 0;    // its index there
};

class TfmMain::TChara {
public:
    explicit TChara(TfmMain& owner);
    TChara(const TChara&) = delete;
    TChara& operator=(const TChara&) = delete;

    TfmMain& Owner;
    TImageList* ImageList = nullptr;  // not owned: the form's sprite sheets own every image list
    // The record owns its script lines and its five handlers; a run that goes through one of them
    // holds it too (see Script). Lines is a new empty list until the loader releases it.
    Script Lines;
    Script OnTouch;
    Script OnEnd;
    Script OnOut;
    Script OnShift;
    Script OnNoShift;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t CellWidth = 64;
    std::int32_t CellHeight = 64;
    std::int32_t InLeft = 0;
    std::int32_t InTop = 0;
    std::int32_t InRight = 730;
    std::int32_t InBottom = 480;
    VisibleFlag Visible;
    bool IsChr = false;
    bool IsEvt = false;
    std::vector<std::int32_t> Motion;  // the frame table
    std::int32_t Dr = 0;
    std::int32_t C = 0;
    std::int32_t DrCount = 1;
    std::int32_t HotX = 0;
    std::int32_t HotY = 0;
    std::int32_t Radius = 0;
    TMoveType Type = TMoveType::Key;
    std::int32_t Length = 8;

    std::int32_t MotionCount() const { return static_cast<std::int32_t>(Motion.size()); }
    std::int32_t CurrentFrame() const;
    void NextFrame();
    std::int32_t DrawLeft() const;
    std::int32_t DrawTop() const;
    // Lower edge of the sprite, for the leaving test: Y - half((HotY - 1) x CellHeight).
    std::int32_t DrawBottom() const;
    void Draw(TCanvas& canvas) const;
    // What Draw draws: the cell of ImageList and where it goes; none when nothing is drawn.
    std::optional<PlacedImage> Sprite() const;
};

// Releases a script list: the list is emptied first, so a run still going through it (a handler
// that removed itself) finds no further line and ends, and the field becomes none.
void ReleaseScript(Script& script);
