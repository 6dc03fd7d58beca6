// Where the window saves pictures and clips (F12 and the tools that write files on a key).
#pragma once

#include <filesystem>
#include <string>

// The start folder when a new file can be made there; else the user's pictures folder (as
// `xdg-user-dir PICTURES` names it) when one can be made there; else the home folder. A program
// started from the desktop menu runs in the installed demo's folder, which the user cannot write.
std::filesystem::path SaveFolder(const std::filesystem::path& startFolder);

// True when a new file can be made in folder. Tried, not read from the permission bits: root
// may write anywhere by the bits, yet not on a read-only disk or in /proc.
bool CanMakeFilesIn(const std::filesystem::path& folder);

// A new file name in folder for a picture or clip saved now: quenwick-YYYYMMDD-HHMMSS.extension,
// with -2, -3 ... before the extension when saves within one second would share a name.
std::filesystem::path StampedFile(const std::filesystem::path& folder, const std::string& extension);
