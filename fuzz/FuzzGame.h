// What the fuzz targets share: a stage folder made once per process with a fixed set of good
// and broken bitmaps, and a game whose boxes are only logged.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "shell/platform/Keys.h"
#include "shell/host/Session.h"
#include "tests/TempDir.h"

namespace fuzzgame {

constexpr std::int64_t kFuzzCallWorkLimit = 2'000'000;

// A pattern of red (walkable), blue (walkable, behind scenery) and yellow (transparent in a
// sheet), so one file works as map, background and sprite sheet.
inline std::vector<TColor> Pattern(int w, int h) {
    std::vector<TColor> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back((x / 4 + y / 4) % 3 == 0 ? clYellow : ((x * 7 + y) % 5 == 0 ? clBlue : clRed));
    return px;
}

// The bitmaps a fuzzed stage may name, by file name.
inline std::vector<std::pair<std::string, std::string>> StageBitmaps() {
    BmpOptions pal8;
    pal8.bits = 8;
    BmpOptions rle4;
    rle4.bits = 4;
    rle4.rle = true;
    const std::string a = MakeBmp24(48, 32, Pattern(48, 32));
    std::string huge = a;
    PutLe32(huge, bmpfield::kWidth, 0x7FFFFFF0u);
    PutLe32(huge, bmpfield::kHeight, 0x7FFFFFF0u);
    return {
        {"a.bmp", a},
        {"b.bmp", MakeBmp(40, 30, Pattern(40, 30), pal8)},
        {"c.bmp", MakeBmp(16, 12, Pattern(16, 12), rle4)},
        {"map.bmp", MakeBmp24(80, 60, Pattern(80, 60))},
        {"broken.bmp", a.substr(0, a.size() / 2)},
        {"empty.bmp", ""},
        {"huge.bmp", huge},
    };
}

// fuzz_script's stage: blocks of every kind for the line to reach (characters with handlers,
// event blocks that call each other and themselves) and sheets already cut.
inline constexpr const char* kScriptStage =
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

// Makes a fresh folder under the temp folder, fills it and makes it current for the rest of the
// process (libFuzzer never changes it); it is removed when the process ends.
inline void EnterStageFolder() {
    static const TempDir dir;
    for (const auto& [name, bytes] : StageBitmaps()) dir.Write(name, bytes);
    std::filesystem::create_directory(dir.Path() / "dir.bmp");  // a name that is not a regular file
}

// A game whose boxes are logged, never shown, with a work bound a call small enough that a runaway
// run ends well within the fuzzer's hang limit.
struct Game : GameSession {
    Game() { form->CallWorkLimit = kFuzzCallWorkLimit; }
    void Restart() { Menu(); }

    // A few periods with the arrows and Shift pressed and released, so that movement, both
    // Shift handlers and the facing all run.
    void Play() {
        KeyDown(VK_RIGHT, false);
        Period();
        KeyDown(VK_SHIFT, true);
        KeyDown(VK_DOWN, true);
        Period();
        KeyUp(VK_SHIFT, false);
        KeyUp(VK_RIGHT, false);
        KeyDown(VK_LEFT, false);
        Period();
        KeyDown(VK_UP, false);
        KeyUp(VK_DOWN, false);
        Period();
        KeyUp(VK_LEFT, false);
        KeyUp(VK_UP, false);
        Period();
        Click(3, 4);
    }
};

}  // namespace fuzzgame
