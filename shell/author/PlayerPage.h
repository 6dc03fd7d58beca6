// A player page made from its template: the stage's files packed as the page reads them, the
// page's policy, and the template filled in. The native export and the studio (in the browser)
// both make pages this way; each compresses the engine and the stage with its own gzip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/author/CarriedFiles.h"

// Marks a page this program wrote, so that exporting again may replace it.
inline constexpr const char* kGeneratorMark = "<meta name=\"generator\" content=\"quenwick --export-web\">";

// Reads at most limit bytes of a file; false when it cannot be read or holds more.
bool ReadFileUpTo(const std::filesystem::path& file, std::string& bytes, std::uintmax_t limit = UINTMAX_MAX);

std::string Base64(std::string_view bytes);

// Text for an HTML element or attribute.
std::string EscapeHtml(std::string_view text);

// One file added to an archive of the page's stage: "QWS1" (written first for an empty archive),
// then for each file its name and its bytes, each after its length (32 bits, little-endian). A
// name that ends with "/" is a folder.
void AddToArchive(std::string& archive, std::string_view name, std::string_view bytes);

// The carried files read from disk into an archive; the reason when one cannot be read or they
// come to more than kMaxCarriedBytes while they are read.
std::optional<std::string> PackCarriedFiles(const std::vector<CarriedFile>& files, std::string& archive);

// Replaces the first placeholder in text; false when text has none.
bool ReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view with);

// Text made fit to stand inside a script element: no "</script" may end it early.
std::string InScriptElement(std::string text);

// The text of the first script element of page that opens with openTag (as "<script>"); none when
// page has no such element, or it is not closed.
std::optional<std::string_view> ScriptElementText(std::string_view page, std::string_view openTag);

// The policy the page runs under: only its own script (by its hash), its WebAssembly and its
// worker (made from a blob: URL); nothing loaded from anywhere. The template's one script element
// without attributes is the page's script. Empty when the template has no such script.
std::string ContentSecurityPolicy(const std::string& page);

// The page: the template with its policy, its title, the engine's script, the gzip-compressed
// engine and stage archive, and the input the page replays from the start (none: the player
// plays); none when the template lacks a placeholder.
std::optional<std::string> FillPlayerPage(std::string page, std::string engineJs, std::string_view wasmGzip,
                                          std::string_view stageGzip, const std::string& title,
                                          const std::optional<std::string>& replay = std::nullopt);
