// Fuzz target: the input is a whole Stage4.dat, loaded, played for a few periods with key
// events, restarted from the menu and played once more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzGame.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzgame::EnterStageFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile("Stage4.dat", std::string(reinterpret_cast<const char*>(data), size));
    fuzzgame::Game game;
    game.Show();
    game.Play();
    game.Restart();
    game.Period();
    game.Destroy();
    return 0;
}
