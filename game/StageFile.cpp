// The stage file at the level of bytes and lines: its name, its lines and its blank bytes.
#include "game/StageFile.h"

#include "script/Language.h"
#include "shell/platform/Text.h"

// The last dot is reset by each later separator. "Maps\A.B\Stage4" loses its dot at the second "\"
// and gives "Maps\A.B\Stage4.dat".
std::string StageFileName(const std::string& stage) {
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < stage.size(); ++i) {
        const auto b = static_cast<unsigned char>(stage[i]);
        // A lead byte in the last position has no trail byte and is read as an ordinary byte.
        if (IsSjisLeadByte(b) && i + 1 < stage.size()) {
            ++i;  // the trail byte is never a separator or a dot
            continue;
        }
        if (b == '\\' || b == ':') dot = std::string::npos;
        else if (b == '.') dot = i;
    }
    return (dot == std::string::npos ? stage : stage.substr(0, dot)) + ".dat";
}

std::vector<std::string_view> SplitStageLines(std::string_view content) {
    std::vector<std::string_view> lines;
    ForEachStageLine(content, [&](std::string_view line, std::size_t) { lines.push_back(line); });
    return lines;
}

// For an empty or all-blank line, b reaches e and the result is empty.
std::string_view TrimBlanks(std::string_view line) {
    std::size_t b = 0;
    std::size_t e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 0x20) --e;
    return line.substr(b, e - b);
}

// An empty line counts as blank.
bool IsBlankLine(std::string_view line) {
    for (const char ch : line)
        if (static_cast<unsigned char>(ch) > 0x20) return false;
    return true;
}

// Tags are tried in table order, and the first one the line begins with wins. Without a match, the
// flags keep their default of true.
TagLine ReadTagLine(std::string_view line) {
    TagLine tag;
    std::string_view rest = line.substr(kTagMark.size());
    for (const TagDef& t : Tags()) {
        if (line.starts_with(t.tag)) {
            tag.isChr = t.isChr;
            tag.isEvt = t.isEvt;
            rest = line.substr(t.tag.size());
            break;
        }
    }
    tag.name = TrimBlanks(rest);
    return tag;
}

TagBlock BlockOfTag(std::string_view name) {
    // "*" is tested first, so a name beginning with it ends any block, whatever follows.
    if (name.starts_with("*")) return TagBlock::None;
    if (name == kStartName) return TagBlock::Start;
    if (name == kPlayerName) return TagBlock::Player;
    if (name.starts_with(kTagMark)) return TagBlock::Same;
    return TagBlock::New;
}

bool IsTagLine(std::string_view line) { return line.starts_with(kTagMark); }
