// The English side of error boxes.
#include "shell/host/Report.h"

#include <filesystem>
#include <new>

#include "shell/platform/Errors.h"
#include "shell/platform/Text.h"

std::string ErrorPlace(const std::exception& e, const std::string& stagePath) {
    const auto* game = dynamic_cast<const EGameError*>(&e);
    if (game != nullptr && game->Line() > 0) return stagePath + ":" + std::to_string(game->Line());
    return stagePath;
}

namespace {

// A path from the stage's folder as the author names it from where the program started.
std::string FromStart(const std::string& path, const std::string& stagePath) {
    // A relative disk path is joined to the stage's folder, so "img/a.bmp" with stagePath
    // "stages/Stage4.dat" becomes "stages/img/a.bmp". An absolute path is returned as it is.
    const std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    return (std::filesystem::path(stagePath).parent_path() / p).lexically_normal().string();
}

}  // namespace

// Running out of memory is reported first with a fixed sentence. Any exception that is not a game
// error gives its what() unchanged.
std::string ErrorCause(const std::exception& e, const std::string& stagePath) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "there is not enough memory for what the stage asks";
    const auto* game = dynamic_cast<const EGameError*>(&e);
    if (game == nullptr) return e.what();
    std::string cause = game->Cause().empty() ? std::string(e.what()) : game->Cause();
    if (game->FileName().empty() && game->DiskPath().empty()) return cause;
    const std::string file = DecodeForDisplay(game->FileName());
    // Where the file was looked for, when that says more than its name does (another folder, other
    // letter case, a Shift-JIS name shown decoded).
    const std::string disk = game->DiskPath().empty() ? "" : FromStart(game->DiskPath(), stagePath);
    // The "(looked for as …)" part is added only when a disk path exists and differs from the
    // decoded name.
    const std::string where = disk.empty() || disk == file ? "" : " (looked for as " + disk + ")";
    if (dynamic_cast<const EInvalidGraphic*>(&e) != nullptr)
        return file + where + " is not a bitmap the game can read: " + cause;
    if (dynamic_cast<const EFileTooLarge*>(&e) != nullptr) return file + " cannot be opened: " + cause + where;
    if (dynamic_cast<const EFOpenError*>(&e) != nullptr)
        return file + " cannot be opened: " + cause + where +
               "; check its name and that it lies in the stage's folder";
    return file + where + ": " + cause;
}

std::string ErrorLine(const std::exception& e, const std::string& stagePath) {
    return ErrorPlace(e, stagePath) + ": error: " + ErrorCause(e, stagePath);
}

// Gives two lines: where the failure happened, then the cause with a closing full stop.
std::string ErrorDetails(const std::exception& e, const std::string& stagePath) {
    const auto* game = dynamic_cast<const EGameError*>(&e);
    std::string where = game != nullptr && game->Line() > 0
                            ? "The command at line " + std::to_string(game->Line()) + " of " + stagePath + " failed."
                            : "While " + stagePath + " was being read.";
    return where + "\n" + ErrorCause(e, stagePath) + ".";
}

// Only the last error is remembered. For A, A, A, B the results are true, false, false, true, with
// FRepeats at 2 just before B resets it to 0.
bool RepeatedErrors::OpensBox(const std::string& text, int line) {
    if (FAny && text == FText && line == FLine) {
        ++FRepeats;
        return false;
    }
    FAny = true;
    FText = text;
    FLine = line;
    FRepeats = 0;
    return true;
}

// Clearing FAny is enough: FText and FLine are left as they were, but the next call no longer
// compares with them, so the same error opens its box again.
void RepeatedErrors::Reset() {
    FAny = false;
    FRepeats = 0;
}
