// The studio's own entry points into its engine (WebAssembly, in the studio's worker): the
// authoring tools of the native program (the checker, the starter stage, the files a player page
// carries and the page itself, code page 932), run on the stage folder that the worker keeps in
// its current folder. Nothing here is written again in JavaScript.
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "game/MainForm.h"
#include "game/StageFile.h"
#include "shell/author/CarriedFiles.h"
#include "shell/author/Check.h"
#include "shell/author/PlayerPage.h"
#include "shell/author/Starter.h"
#include "shell/host/Dump.h"
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

namespace {

std::string result;  // what the last call returned; valid until the next call

const char* Hold(std::string s) {
    result = std::move(s);
    return result.c_str();
}

const std::uint8_t* HoldBytes(std::string s, int* length) {
    result = std::move(s);
    *length = static_cast<int>(result.size());
    return reinterpret_cast<const std::uint8_t*>(result.data());
}

std::string_view View(const char* data, int length) { return {data, static_cast<std::size_t>(length)}; }

}  // namespace

extern "C" {

// The stage file as the engine finds it in the current folder (letter case ignored), or "".
EMSCRIPTEN_KEEPALIVE const char* qw_stage_file() {
    const std::optional<std::filesystem::path> found = FindStageFile(StageFileName(kStageName));
    return Hold(found ? found->filename().string() : std::string());
}

// The checker's findings on the stage in the current folder, as quenwick --check --format=json
// prints them when started in the stage's folder.
EMSCRIPTEN_KEEPALIVE const char* qw_check() {
    const std::optional<std::filesystem::path> found = FindStageFile(StageFileName(kStageName));
    const std::string path = found ? found->filename().string() : StageFileName(kStageName);
    return Hold(FindingsJson(CheckStage(), path));
}

// The starter stage of quenwick --new, as an archive of the player page's format.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_starter(int* length) {
    std::string archive;
    for (const auto& [name, bytes] : StarterFiles()) AddToArchive(archive, name, bytes);
    return HoldBytes(std::move(archive), length);
}

// The files a player page of the stage in the current folder carries, as its archive; a
// negative length means refused, and the bytes are then the reason (UTF-8).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_carried(int* length) {
    const CarriedFiles carried = FindCarriedFiles();
    std::string archive;
    std::optional<std::string> problem;
    if (!carried.refusal.empty()) problem = carried.refusal;
    else problem = PackCarriedFiles(carried.files, archive);
    if (problem) {
        const std::uint8_t* at = HoldBytes(*problem, length);
        *length = -*length - 1;
        return at;
    }
    return HoldBytes(std::move(archive), length);
}

// The player page from its template, the player engine's script and the gzip-compressed engine
// and archive, with an input file's text that it replays (null or empty: none); "" when the
// template is damaged.
EMSCRIPTEN_KEEPALIVE const char* qw_player_page(const char* page, int pageLength, const char* engineJs, int engineJsLength,
                                                const char* wasmGzip, int wasmLength, const char* stageGzip, int stageLength,
                                                const char* title, const char* replay) {
    std::optional<std::string> replayText;
    if (replay != nullptr && *replay != '\0') replayText = replay;
    const std::optional<std::string> filled = FillPlayerPage(std::string(View(page, pageLength)), std::string(View(engineJs, engineJsLength)),
                                                             View(wasmGzip, wasmLength), View(stageGzip, stageLength), title, replayText);
    return Hold(filled ? *filled : std::string());
}

// Stage bytes as the studio's editor shows them: {"text": UTF-8, "utf8": whether they were}.
EMSCRIPTEN_KEEPALIVE const char* qw_decode_text(const char* bytes, int length) {
    const std::string_view b = View(bytes, length);
    return Hold("{\"text\": " + JsonString(DecodeForDisplay(b)) + ", \"utf8\": " + (IsValidUtf8(b) ? "true" : "false") + "}");
}

// UTF-8 text as code page 932. length: the text's length in, the bytes' length out; a negative
// length out means a character has no encoding, -length - 1 being the offset of its first byte.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qw_encode_cp932(const char* utf8, int* length) {
    std::size_t bad = 0;
    std::optional<std::string> bytes = EncodeCp932(View(utf8, *length), &bad);
    if (!bytes) {
        *length = -static_cast<int>(bad) - 1;
        return nullptr;
    }
    return HoldBytes(std::move(*bytes), length);
}

}  // extern "C"
