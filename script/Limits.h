// The interpreter's bounds on a script run, which no real stage meets: they end runs that would
// never end in practice with an error box instead.
#pragma once

#include <cstdint>

// Block calls nest at most this deep; one more raises ECallDepthError.
constexpr int kMaxCallDepth = 1000;
// One run, its block calls included, does at most this much work; more raises ERunLengthError.
// Depth alone does not bound a run: blocks that each call the next twice make a run that
// doubles with every block, and could go on for hours. A line is one unit, whatever it does
// without reading a file (an Image whose sheet is cut already is an ordinary line); a bitmap file
// actually read weighs one unit per kFileBytesPerWork of its bytes on top. The bound lies far
// beyond what a stage needs (runs of tens of millions of lines) and ends a runaway run within
// about a minute; TfmMain::RunWorkLimit holds it, so tests can set it small.
constexpr std::int64_t kMaxRunWork = 500'000'000;
constexpr std::int64_t kFileBytesPerWork = 16;
