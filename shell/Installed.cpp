// The installation's folders, found from the running program, and the missing-stage hint.
#include "shell/Installed.h"

#include <system_error>

#include "game/MainForm.h"
#include "game/StageFile.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

#ifndef QUENWICK_DATA_FROM_BIN
// The data folder relative to the program's folder, unless the build defines it; e.g. a program in
// /usr/bin gives /usr/bin/../share/quenwick, which normalises to /usr/share/quenwick.
#define QUENWICK_DATA_FROM_BIN "../share/quenwick"
#endif

fs::path ProgramFolder() {
    std::error_code ec;
    // Any error reading the running executable's /proc link gives an empty path, which callers
    // take as "unknown".
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

fs::path InstalledDataFolder(const fs::path& programFolder) {
    // An unknown program folder gives no data folder, not one relative to the current folder.
    if (programFolder.empty()) return {};
    return (programFolder / QUENWICK_DATA_FROM_BIN).lexically_normal();
}

std::optional<fs::path> InstalledDemoFolder(const fs::path& programFolder) {
    const fs::path data = InstalledDataFolder(programFolder);
    if (data.empty()) return std::nullopt;
    const fs::path demo = data / "stage4";
    if (!HasStageFile(demo)) return std::nullopt;
    return demo;
}

bool IsStageFileName(const fs::path& file) {
    return FoldName(file.filename().string()) == FoldName(StageFileName(kStageName));
}

bool HasStageFile(const fs::path& folder) {
    std::error_code ec;
    const fs::path exact = folder / StageFileName(kStageName);
    // The exact name is tried first, so a folder listing is only read when it is missing.
    if (fs::is_regular_file(exact, ec)) return true;
    // Another letter case: as the game finds it on a case-sensitive disk.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsStageFileName(it->path()) && it->is_regular_file(ec)) return true;
    // Also reached when the folder cannot be listed, since an error ends the loop.
    return false;
}

std::string MissingStageHint(const fs::path& folder, const fs::path& programFolder) {
    if (HasStageFile(folder)) return {};
    std::string hint = "quenwick: no " + StageFileName(kStageName) + " in " + folder.string() +
                       "; give a stage folder or file (quenwick path/to/stage)";
    // The demo is offered only when its folder exists and holds a stage file.
    if (const auto demo = InstalledDemoFolder(programFolder)) hint += ", or play the demo: quenwick " + demo->string();
    return hint;
}
