// Finding and reading the files that a stage names, as Windows would find them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds a file named by a stage: first as given; then decoded (UTF-8 if valid, else Shift-JIS),
// with "\" taken as a folder separator and every part of the path matched without regard to
// letter case. Returns the path on disk, or nothing.
std::optional<std::filesystem::path> FindStageFile(const std::string& name);

// Reads a whole regular file. A name that cannot be found, is not a regular file (a folder, a
// device, a pipe) or cannot be read raises EFOpenError naming the file as given, before
// anything is read. maxBytes bounds what is read; a larger file is read only up to it and
// *truncated is set. found, when given, gets the file's path on disk (from the current folder,
// unless the name was absolute).
std::string ReadStageFile(const std::string& name, std::size_t maxBytes = SIZE_MAX, bool* truncated = nullptr,
                          std::filesystem::path* found = nullptr);

// A file written whole or not at all. A new file or a regular one is written beside its place
// under a temporary name and moved there when finished, so a failure (a full disk, a folder that
// cannot be written) or a write never finished leaves the file as it was and nothing beside it; a
// device or a pipe is written directly. Errors are the system's reasons.
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();  // an unfinished write is dropped
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    std::optional<std::string> Open(const std::filesystem::path& file);
    // False once a write has failed; Finish then says why.
    bool Write(std::string_view bytes);
    std::optional<std::string> Finish();
    // Drops what was written: the file stays as it was.
    void Abandon();

private:
    std::filesystem::path FFile;
    std::string FTemp;  // empty when the file itself is written
    int FFd = -1;
    int FError = 0;     // the first write's failure
    unsigned FMode = 0;
};

// Writes bytes as the whole content of file, as WholeFile does.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// The folders made for a write, removed again (innermost first) when it gives up.
class MadeFolders {
public:
    // Makes path and the folders above it that do not exist yet. On failure, removes what it made
    // and returns the folder it could not make with the system's reason.
    std::optional<std::string> Make(const std::filesystem::path& path);
    void Remove();

private:
    std::vector<std::filesystem::path> FMade;  // outermost first
};

// Whether entry is a temporary file that WholeFile left beside file when the program was ended in
// the middle of a write.
bool IsLeftoverOfWrite(const std::filesystem::path& entry, const std::filesystem::path& file);
// Reads a whole regular file as ReadStageFile does, but refuses one of more than maxBytes with
// EFileTooLarge: before reading it when its size says so, else (a file that grows while it is
// read) once more than maxBytes have come.
std::string ReadFileAtMost(const std::string& name, std::size_t maxBytes);
