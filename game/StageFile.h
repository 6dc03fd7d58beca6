// The stage file at the level of bytes and lines: its name, and its split into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// True when nothing but bytes 0x00..0x20 is left after trimming both ends.
bool IsBlankLine(std::string_view line);

// line with every byte of value 0x20 or less removed at both ends.
std::string_view TrimBlanks(std::string_view line);
