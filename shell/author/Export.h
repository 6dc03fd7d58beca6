// Exporting a stage as one web page that plays it: the engine (WebAssembly), the page and the
// stage's files in a single index.html. The native program's side of the web host.
#pragma once

#include <filesystem>
#include <optional>

// Where the built engine and the page's template are: beside the program in the build tree
// (web/), or installed under share/quenwick/web; none when neither holds them.
std::optional<std::filesystem::path> FindWebEngine();

// Writes outDir/index.html for the stage in the current folder, with the engine in engineDir.
// Returns the exit status: 0, or 2 after a one-line message on stderr. Nothing half-written is
// left behind.
int ExportWeb(const std::filesystem::path& outDir, const std::filesystem::path& engineDir);
