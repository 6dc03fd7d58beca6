// Fuzz target: the input is one script line, run against a small loaded stage with the player
// as its target and then with none (as the Start block runs), followed by a little play.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzGame.h"

namespace {

// Blocks of every kind for the line to reach: characters with handlers, event blocks that call
// each other and themselves, and sheets already cut.
constexpr const char* kStage =
    "/Start\n"
    "Data,map.bmp\n"
    "Back,b.bmp\n"
    "/Chr Player\n"
    "Image,a.bmp,16,16\n"
    "HotPt,0,1\n"
    "Radius,6\n"
    "Pos,20,20\n"
    "Motion,0,1,2\n"
    "OnShift,\"Length,12\",Hop\n"
    "OnNoShift,\"Length,8\"\n"
    "/Chr Dog\n"
    "Image,c.bmp,8,6\n"
    "Radius,5\n"
    "Type,Fall\n"
    "Length,3\n"
    "Motion,1,0\n"
    "Pos,24,18\n"
    "OnTouch,Hop,\"C,-1\"\n"
    "OnEnd,\"Dr,1\"\n"
    "OnOut,\"Pos,24,0\"\n"
    "/Chr Cat\n"
    "Image,b.bmp,10,10\n"
    "Type,Stop\n"
    "Pos,40,40\n"
    "/Evt Hop\n"
    "Pos,30,30\n"
    "Dr,2\n"
    "/Evt Loop\n"
    "Loop\n"
    "/Evt Twice\n"
    "Hop\n"
    "Hop\n"
    "/Evt Swap\n"
    "OnEnd,Swap\n"
    "C,0\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzgame::EnterStageFolder();
    WriteFile("Stage4.dat", kStage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzgame::Game game;
    game.Show();
    auto line = std::make_shared<TStringList>();
    line->Add(std::string(reinterpret_cast<const char*>(data), size), 1);
    TfmMain& f = *game.form;
    game.Guard([&] { f.RunScript(f.FPlayer, line); });
    // A command may have changed the list it ran from; run what it now holds.
    game.Guard([&] { f.RunScript(nullptr, line); });
    game.Play();
    game.Destroy();
    return 0;
}
