// The stage file at the level of bytes and lines: its name, and its split into lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/Language.h"

// The stage name with its extension replaced by ".dat" ("Stage4" -> "Stage4.dat"): a "." after
// the last "\" and ":" (neither the trail byte of a double-byte character) starts the extension.
std::string StageFileName(const std::string& stage);

// Calls f(line, number) for each line of content, numbered from 1: a line ends at CR, LF or
// CR LF; LF CR is two line ends; a NUL ends the content; a line end at the very end adds no
// empty line. The views point into content.
template <class F>
void ForEachStageLine(std::string_view content, F&& f) {
    if (const auto nul = content.find('\0'); nul != std::string_view::npos) content = content.substr(0, nul);
    std::size_t start = 0;
    std::size_t number = 0;
    std::size_t i = 0;
    while (i < content.size()) {
        const char ch = content[i];
        if (ch == '\r' || ch == '\n') {
            f(std::string_view(content.data() + start, i - start), ++number);
            i += (ch == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < content.size()) f(std::string_view(content.data() + start, content.size() - start), ++number);
}

// The lines of content, as ForEachStageLine finds them.
std::vector<std::string_view> SplitStageLines(std::string_view content);

// What a tag line (a line whose first byte is "/") says: the flags it gives the block, and the
// block's name. A tag of the table (compared exactly) gives its flags and is cut off whole; any
// other tag gives both flags and loses only its "/". The name is what remains, trimmed.
struct TagLine {
    bool isChr = true;
    bool isEvt = true;
    std::string_view name;
};
TagLine ReadTagLine(std::string_view line);

// The block that a tag line makes current, by its name: none (a name that begins with "*": the
// body lines up to the next tag are dropped), the fixed Start or Player block (named exactly), the
// block that was current (a name that begins with "/"), or a new block.
enum class TagBlock : std::uint8_t { None, Start, Player, Same, New };
TagBlock BlockOfTag(std::string_view name);

// True when nothing but bytes 0x00..0x20 is left after trimming both ends.
bool IsBlankLine(std::string_view line);

// line with every byte of value 0x20 or less removed at both ends.
std::string_view TrimBlanks(std::string_view line);

// Whether a line is a tag line: its first byte is "/".
bool IsTagLine(std::string_view line);

// The split of a stage into blocks, as the loader reads it: in file order, blank lines skipped,
// onTag(tag, block, number, line, wasInBlock) for each tag line (line: its own text; wasInBlock:
// whether a block was current before it), and onBody(line, number) for each other line that goes
// to a block; the lines before the first tag, and those after a tag that leaves no block
// current, go nowhere and are skipped. Body lines are nearly all of a stage, so they are told by
// their first byte: a tag begins with "/", and only a line that begins with a blank can be blank.
template <class OnTag, class OnBody>
void ForEachBlockLine(std::string_view content, OnTag&& onTag, OnBody&& onBody) {
    static_assert(kTagMark.size() == 1, "a tag line is told by its first byte");
    bool inBlock = false;
    ForEachStageLine(content, [&](std::string_view line, std::size_t number) {
        if (line.empty()) return;
        if (line[0] == kTagMark[0]) {
            const TagLine tag = ReadTagLine(line);
            const TagBlock block = BlockOfTag(tag.name);
            const bool wasInBlock = inBlock;
            if (block != TagBlock::Same) inBlock = block != TagBlock::None;
            onTag(tag, block, number, line, wasInBlock);
            return;
        }
        if (static_cast<unsigned char>(line[0]) <= 0x20 && IsBlankLine(line)) return;
        if (inBlock) onBody(line, number);
    });
}
