// Keyboard input: the four arrow flags, the player's facing, and the Shift latch.
#include "chara/Chara.h"
#include "game/MainForm.h"
#include "shell/platform/Keys.h"

void TfmMain::FormKeyDown(std::uint16_t& Key, TShiftState Shift) {
    if (FPlayer == nullptr) return;  // no stage has begun loading yet
    BeginCall();
    switch (Key) {
        case VK_LEFT:
            FKeyLeft = true;
            // Left faces 1 and right faces 0; up and down keep the facing. Key up never resets Dr,
            // so the player keeps its last horizontal facing.
            FPlayer->Dr = 1;
            break;
        case VK_UP: FKeyUp = true; break;
        case VK_RIGHT:
            FKeyRight = true;
            FPlayer->Dr = 0;
            break;
        case VK_DOWN: FKeyDown = true; break;
        default: break;
    }
    // Any key pressed with Shift held can get here. The latch lets OnShift run once until
    // OnNoShift clears it. If RunScript throws, the latch stays off and the next key down tries
    // again.
    if (Shift.Shift && ShiftHandlerWouldRun(true)) {
        RunScript(FPlayer, FPlayer->OnShift);
        FShiftOn = true;  // only after the handler returned
    }
}

// The order is always left, up, right, down, whatever the press order; the vector is empty when no
// arrow is held.
std::vector<std::uint16_t> TfmMain::HeldArrows() const {
    std::vector<std::uint16_t> held;
    if (FKeyLeft) held.push_back(VK_LEFT);
    if (FKeyUp) held.push_back(VK_UP);
    if (FKeyRight) held.push_back(VK_RIGHT);
    if (FKeyDown) held.push_back(VK_DOWN);
    return held;
}

void TfmMain::ReleaseHeldArrows() { FKeyLeft = FKeyRight = FKeyUp = FKeyDown = false; }

bool TfmMain::ShiftHandlerWouldRun(bool keyDown) const {
    if (FPlayer == nullptr) return false;
    // A player without OnShift never sets the latch, so its OnNoShift never runs either.
    return keyDown ? FPlayer->OnShift && !FShiftOn : FPlayer->OnNoShift && FShiftOn;
}

void TfmMain::FormKeyUp(std::uint16_t& Key, TShiftState Shift) {
    if (FPlayer == nullptr) return;
    BeginCall();
    switch (Key) {
        case VK_LEFT: FKeyLeft = false; break;
        case VK_UP: FKeyUp = false; break;
        case VK_RIGHT: FKeyRight = false; break;
        case VK_DOWN: FKeyDown = false; break;
        default: break;
    }
    if (!Shift.Shift && ShiftHandlerWouldRun(false)) {
        RunScript(FPlayer, FPlayer->OnNoShift);
        FShiftOn = false;
    }
}
