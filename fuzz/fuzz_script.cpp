// Fuzz target: the input is one script line, run against a small loaded stage with the player
// as its target and then with none (as the Start block runs), followed by a little play.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzGame.h"


extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzgame::EnterStageFolder();
    WriteFile("Stage4.dat", fuzzgame::kScriptStage);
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
