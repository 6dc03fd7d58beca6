// The headless host: a stage run without a window, its dump, picture and clip written to files.
#pragma once

#include <optional>
#include <string>

#include "shell/host/HeadlessRun.h"

// The native headless run: its lines on standard output and error, the dump and the shot written
// to their files ("-": standard output), every frame to the clip. Returns the exit status: 0, 1
// with an error box, 2 when a file could not be written (the clip's file: before the run).
int RunHeadless(const HeadlessOptions& given, const std::optional<std::string>& dumpFile,
                const std::optional<std::string>& shotFile, const std::optional<std::string>& gifFile);
