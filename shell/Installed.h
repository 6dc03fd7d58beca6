// Where an installed program finds its own files (PREFIX/share/quenwick beside PREFIX/bin), and
// what the program tells a player who started it in a folder without a stage.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The folder of the running program's file; empty when the system does not tell.
std::filesystem::path ProgramFolder();

// The data folder of the installation the program at programFolder belongs to
// (PREFIX/share/quenwick for PREFIX/bin), whether or not it exists. Found relative to the
// program, so an installation under any prefix finds its own.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder = ProgramFolder());

// The installed demo stage's folder, when it holds a stage file.
std::optional<std::filesystem::path> InstalledDemoFolder(const std::filesystem::path& programFolder = ProgramFolder());

// True when a file's name is the stage file's ("Stage4.dat", letter case ignored as the game
// ignores it when it looks for the file).
bool IsStageFileName(const std::filesystem::path& file);

// True when folder holds the stage file, as the game would find it there.
bool HasStageFile(const std::filesystem::path& folder);

// One line for stderr when folder holds no stage file: says so and names the installed demo
// stage (when there is one) as a folder to play. Empty when the folder has a stage file.
std::string MissingStageHint(const std::filesystem::path& folder,
                             const std::filesystem::path& programFolder = ProgramFolder());
