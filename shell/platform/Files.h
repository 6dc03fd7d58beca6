// Finding and reading the files that a stage names, as Windows would find them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Reads a whole regular file as ReadStageFile does, but refuses one of more than maxBytes with
// EFileTooLarge: before reading it when its size says so, else (a file that grows while it is
// read) once more than maxBytes have come.
std::string ReadFileAtMost(const std::string& name, std::size_t maxBytes);
