// TimerTimer: one tick of the game: the player step, the character step, the frame.
#include "chara/Chara.h"
#include "game/MainForm.h"
#include "shell/platform/Arith.h"

using namespace arith;

void TfmMain::TimerTimer() {
    ++TickCount;
    if (FPlayer == nullptr) return;  // the clock never runs before a load has begun
    BeginCall();
    try {
        Tick();
    } catch (const ERunLengthError&) {
        // A stage that needs more work a tick than the bound cannot be played: the clock stops
        // until the stage is loaded again.
        Timer.SetEnabled(false);
        throw;
    }
}

void TfmMain::Tick() {
    // The player: a key-driven player moves by the arrow keys to a red or blue point of the
    // attribute map and animates while it moves or until it rests on frame 0; any other type
    // only animates.
    TChara* p = FPlayer;
    if (p->Type != TMoveType::Key) {
        p->NextFrame();
    } else {
        std::int32_t cx = p->X;
        std::int32_t cy = p->Y;
        if (FKeyLeft) cx = Sub(cx, p->Length);
        if (FKeyRight) cx = Add(cx, p->Length);
        if (FKeyUp) cy = Sub(cy, p->Length);
        if (FKeyDown) cy = Add(cy, p->Length);
        bool accepted;
        if (cx < 0 || cx > FDataMap->Width() || cy < 0 || cy > FDataMap->Height()) {
            accepted = false;
        } else {
            const TColor at = FDataMap->Pixel(cx, cy);
            accepted = at == clRed || at == clBlue;
        }
        if (!accepted) {
            if (p->CurrentFrame() != 0) p->NextFrame();
        } else {
            if (cx != p->X || cy != p->Y || p->CurrentFrame() != 0) p->NextFrame();
            p->X = cx;  // after NextFrame: the candidate overrides what OnEnd set
            p->Y = cy;
        }
    }

    // The visible characters after the player, in list order (the count is read again before
    // every pass, and Visible once): each animates, falls if its type says so, and runs its OnOut
    // and OnTouch handlers when their conditions hold. They are collected for the frame.
    // The walk skips from one visible character to the next through the set of Visible flags:
    // the flags it skips are read when it skips them, with no handler running in between, so a
    // character that a handler shows or hides is visited exactly as a step through every index
    // would visit it, and hidden characters cost nothing.
    FDrawList.clear();
    for (std::size_t i = FVisible.Next(2); i < FCharas.size(); i = FVisible.Next(i + 1)) {
        TChara* c = FCharas[i].get();
        FDrawList.push_back(c);
        c->NextFrame();
        if (c->Type == TMoveType::Fall) c->Y = Add(c->Y, c->Length);
        if (c->OnOut && c->DrawBottom() >= c->InBottom) RunScript(c, c->OnOut);
        if (c->OnTouch && FPlayer->Radius != 0 && c->Radius != 0) {
            const std::int32_t reach = Add(FPlayer->Radius, c->Radius);
            if (CentreDistance2(*c, *FPlayer) < Mul(reach, reach)) RunScript(c, c->OnTouch);
        }
    }

    // The frame, composed from what this tick collected.
    ComposeFrame();
}
