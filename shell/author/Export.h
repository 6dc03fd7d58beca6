// Exporting a stage as one web page that plays it: the engine (WebAssembly), the page and the
// stage's files in a single index.html. The native program's side of the web host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Above this size a page may be too large for a phone's browser: the export warns.
constexpr std::uintmax_t kPhonePageBytes = std::uintmax_t{32} << 20;

// gzip at the best compression, which the browser's DecompressionStream reads; empty when zlib fails.
std::string Gzip(const std::string& bytes);

// Where the built engine and the page's template are: beside the program in the build tree
// (web/), or installed under share/quenwick/web; none when neither holds them.
std::optional<std::filesystem::path> FindWebEngine();

// Writes outDir/index.html for the stage in the current folder, with the engine in engineDir: the
// stage file and the files its lines can load (CarriedFiles.h). title is the page's title (none:
// the stage folder's name); replay, an input file's text (checked by the caller) that the page
// plays from the start until the player takes over. Prints each file with its size, the total and
// the page's size.
// Returns the exit status: 0, or 2 after a one-line message on stderr; then nothing is left
// behind, no half-written page and no folder the export made.
int ExportWeb(const std::filesystem::path& outDir, const std::filesystem::path& engineDir,
              const std::optional<std::string>& title = std::nullopt, const std::optional<std::string>& replay = std::nullopt);
