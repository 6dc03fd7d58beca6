// Random scenes for the property tests: a map of walkable, behind and wall colours, a background
// and sprite sheets with transparent parts, and a stage whose blocks show them.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "tests/TempDir.h"

namespace randomstage {

struct Sheet {
    int w = 0, h = 0, cellW = 1, cellH = 1;
    std::vector<TColor> px;
    TColor At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

struct Scene {
    int w = 1, h = 1;
    std::vector<TColor> map;
    std::optional<Sheet> background;  // cell size = its size
    std::vector<Sheet> sheets;
    std::vector<int> sheetOf;  // per index of FCharas from 1 on (the player first): a sheet, or -1
};

class Random {
public:
    explicit Random(unsigned seed) : FGen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FGen); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(FGen) < p; }
    TColor Colour() {
        const auto c = static_cast<TColor>(Int(0, 0xFFFFFF));
        return c == clYellow ? 0x123456 : c;
    }

private:
    std::mt19937 FGen;
};

// Pixels with transparent (yellow) parts: scattered, or in long horizontal stretches.
inline std::vector<TColor> Pixels(Random& r, int w, int h) {
    const double yellow = std::vector<double>{0.0, 0.2, 0.5, 0.9}[static_cast<std::size_t>(r.Int(0, 3))];
    const bool stretches = r.Chance(0.5);
    std::vector<TColor> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        bool clear = r.Chance(yellow);
        for (int x = 0; x < w; ++x) {
            if (!stretches || r.Chance(0.1)) clear = r.Chance(yellow);
            px[static_cast<std::size_t>(y) * w + x] = clear ? clYellow : r.Colour();
        }
    }
    return px;
}

inline Sheet RandomSheet(Random& r) {
    Sheet s;
    // Cells narrower and wider than a 64-pixel word, sheets with partial cells at their edges.
    s.cellW = r.Chance(0.3) ? r.Int(60, 140) : r.Int(1, 40);
    s.cellH = r.Int(1, 12);
    s.w = s.cellW * r.Int(1, 3) + (r.Chance(0.3) ? r.Int(1, s.cellW) - 1 : 0);
    s.h = s.cellH * r.Int(1, 2) + (r.Chance(0.3) ? r.Int(1, s.cellH) - 1 : 0);
    s.px = Pixels(r, s.w, s.h);
    return s;
}

// Writes the scene's files and a stage whose blocks show its sheets; returns the stage text. more,
// when given, adds lines to every block (name: the block's name, "Player" for the player).
inline std::string WriteScene(const TempDir& dir, Random& r, Scene& s,
                              const std::function<std::string(const std::string& name)>& more = {}) {
    // Some scenes are crowded: many sprites over a small map, each pixel covered many times.
    const bool crowded = r.Chance(0.25);
    s.w = crowded ? r.Int(1, 100) : r.Chance(0.5) ? r.Int(1, 200) : r.Int(60, 135);
    s.h = crowded ? r.Int(1, 20) : r.Int(1, 40);
    s.map.resize(static_cast<std::size_t>(s.w) * s.h);
    for (TColor& c : s.map) c = std::vector<TColor>{clRed, clBlue, 0x00FF00}[static_cast<std::size_t>(r.Int(0, 2))];
    dir.WriteBmp("map.bmp", s.w, s.h, s.map);
    if (r.Chance(0.7)) {
        Sheet bg;
        bg.w = bg.cellW = r.Int(1, s.w + 40);
        bg.h = bg.cellH = r.Int(1, s.h + 10);
        bg.px = Pixels(r, bg.w, bg.h);
        dir.WriteBmp("bg.bmp", bg.w, bg.h, bg.px);
        s.background = bg;
    }
    const int sheets = r.Int(1, 4);
    for (int k = 0; k < sheets; ++k) {
        s.sheets.push_back(RandomSheet(r));
        dir.WriteBmp("s" + std::to_string(k) + ".bmp", s.sheets.back().w, s.sheets.back().h, s.sheets.back().px);
    }
    const auto block = [&](const std::string& tag, const std::string& name) {
        const int k = r.Chance(0.9) ? r.Int(0, sheets - 1) : -1;
        s.sheetOf.push_back(k);
        std::string b = tag + "\nType,Stop\n";
        if (k >= 0) {
            const Sheet& sh = s.sheets[static_cast<std::size_t>(k)];
            b += "Image,s" + std::to_string(k) + ".bmp," + std::to_string(sh.cellW) + "," + std::to_string(sh.cellH) + "\n";
        }
        if (more) b += more(name);
        return b;
    };
    std::string stage = block("/Player", "Player");
    const int charas = crowded ? r.Int(40, 150) : r.Int(0, 12);
    for (int i = 0; i < charas; ++i) stage += block("/Chr C" + std::to_string(i), "C" + std::to_string(i));
    stage += std::string("/Start\n") + (s.background ? "Back,bg.bmp\n" : "") + "Data,map.bmp\n";
    dir.WriteStage(stage);
    return stage;
}

}  // namespace randomstage
