// The game's bounds on what a stage may take: work per call, block nesting, the memory of cut
// sprite sheets and the size of the stage file. No real stage meets them; they end what would
// otherwise stop the game for minutes or exhaust the machine with an error box. Each is named
// here, and the form keeps the ones tests set small.
#pragma once

#include <cstddef>
#include <cstdint>

// Block calls nest at most this deep; one more raises ECallDepthError.
constexpr int kMaxCallDepth = 1000;

// Work. Each call of the form from its host (a load, a tick, a key event; the menu's restart is a
// load) does at most kMaxCallWork units of script work, all the runs of that call together; more
// raises ERunLengthError at the line that passes it. Work is counted in units, never in time, so
// the window, the web page, a replay and a headless run stop on the same line.
// A script line weighs one unit, and one more for every kLineBytesPerWork bytes of it that are
// read (a long line costs more to cut, look up and store); a bitmap file read weighs one unit
// for every kFileBytesPerWork bytes of the file or of its pixels (four bytes a pixel), whichever
// is more; cutting a sprite sheet one for every kFileBytesPerWork bytes its cells take.
// The bound lets a load or a tick run 50 million short lines (3 units each), and ends any call
// within about 10 s of work on the machine where it was measured, whatever its lines (bench_load's
// BM_CallWorkBound rows); TfmMain::CallWorkLimit holds it, so tests can set it small.
constexpr std::int64_t kMaxCallWork = 200'000'000;
constexpr std::int64_t kLineBytesPerWork = 4;
constexpr std::int64_t kFileBytesPerWork = 16;

// Memory. All the sprite sheets the form has cut hold at most this many bytes together; the cut
// that would pass it raises EOutOfMemory, before anything is allocated for it. A 4096 x 4096 sheet
// of opaque pixels in 64 x 64 cells takes about 71 MB. TfmMain::SheetByteBudget holds it.
constexpr std::int64_t kMaxSheetBytes = std::int64_t{1} << 30;  // 1 GiB

// A stage file larger than this is refused before it is read: its lines would take several
// times its size.
constexpr std::size_t kMaxStageFileBytes = std::size_t{256} << 20;  // 256 MiB
// A stage has at most this many blocks (Start and Player included); the tag line that would open
// one more raises EOutOfMemory. A block takes about 600 bytes however short its tag line, so a
// stage file of tag lines alone would otherwise take a hundred times its size.
// TfmMain::BlockLimit holds it.
constexpr std::size_t kMaxBlocks = 2'000'000;
