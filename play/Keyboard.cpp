// Keyboard input: the four arrow flags, the player's facing, and the Shift latch.
#include "chara/Chara.h"
#include "game/MainForm.h"
#include "shell/platform/Keys.h"

void TfmMain::FormKeyDown(std::uint16_t& Key, TShiftState Shift) {
    if (FPlayer == nullptr) return;  // no stage has begun loading yet
    switch (Key) {
        case VK_LEFT:
            FKeyLeft = true;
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
    if (FPlayer->OnShift && !FShiftOn && Shift.Shift) {
        RunScript(FPlayer, FPlayer->OnShift);
        FShiftOn = true;  // only after the handler returned
    }
}

void TfmMain::FormKeyUp(std::uint16_t& Key, TShiftState Shift) {
    if (FPlayer == nullptr) return;
    switch (Key) {
        case VK_LEFT: FKeyLeft = false; break;
        case VK_UP: FKeyUp = false; break;
        case VK_RIGHT: FKeyRight = false; break;
        case VK_DOWN: FKeyDown = false; break;
        default: break;
    }
    if (FPlayer->OnNoShift && FShiftOn && !Shift.Shift) {
        RunScript(FPlayer, FPlayer->OnNoShift);
        FShiftOn = false;
    }
}
