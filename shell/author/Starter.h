// The starter stage that quenwick --new writes: a small playable stage, its Stage4.dat commented
// for a beginner, with a background, an attribute map with red and blue areas, and a two-row
// sprite sheet, all made by code.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The starter stage's files, by name: Stage4.dat, back.bmp, map.bmp, hero.bmp.
std::vector<std::pair<std::string, std::string>> StarterFiles();

// Writes the starter stage into dir, which must not exist or must be empty. Returns the exit
// status: 0, or 2 after a one-line message on stderr.
int WriteStarterStage(const std::filesystem::path& dir);
