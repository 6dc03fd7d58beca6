// The table of silence, made from its rows, and its form in the authors' guide.
#include "shell/author/Silence.h"

#include <array>

namespace {

// Each QW_SILENCE entry of Silence.def becomes one row here, and #id turns the entry's id into its
// string.
constexpr SilenceRow kRows[] = {
#define QW_SILENCE(id, level, reach, wrote, game, says) \
    {Finding::Kind::id, #id, SilenceLevel::level, SilenceReach::reach, wrote, game, says},
#include "shell/author/Silence.def"
#undef QW_SILENCE
};

// Indexed by the numeric value of SilenceLevel, from Line = 0 to Text = 4, so its five titles must
// match the enum's order.
constexpr std::array<std::string_view, 5> kLevelTitles = {
    "Within a line", "Within a block", "Across blocks", "Between lines and pictures", "The text itself"};

// A cell of a Markdown table: a "|" would end it.
std::string Cell(std::string_view text) {
    std::string s;
    for (const char ch : text) s += ch == '|' ? std::string("\\|") : std::string(1, ch);
    return s;
}

}  // namespace

std::span<const SilenceRow> SilenceTable() { return kRows; }

// Linear search: when two rows share a kind, the first one wins.
const SilenceRow& SilenceRowOf(Finding::Kind kind) {
    for (const SilenceRow& r : kRows)
        if (r.kind == kind) return r;
    return kRows[0];  // every kind has its row: the kinds are made from the rows
}

std::string SilenceTableMarkdown() {
    std::string s;
    for (std::size_t level = 0; level < kLevelTitles.size(); ++level) {
        s += "\n**" + std::string(kLevelTitles[level]) + "**\n\n";
        s += "| You wrote | The game | `--check` | Found by |\n|---|---|---|---|\n";
        for (const SilenceRow& r : kRows) {
            // Within a level, rows keep their order in Silence.def.
            if (static_cast<std::size_t>(r.level) != level) continue;
            const char* by = r.reach == SilenceReach::Check ? "`--check`"
                             : r.reach == SilenceReach::Run ? "`--check --run N`"
                                                            : "nothing";
            s += "| " + Cell(r.wrote) + " | " + Cell(r.game) + " | " + Cell(r.says) + " | " + by + " |\n";
        }
    }
    return s + "\n";
}

std::string WithSilenceTable(std::string_view guide) {
    const std::size_t begin = guide.find(kSilenceTableBegin);
    if (begin == std::string_view::npos) return std::string(guide);
    // The replaced text starts after the newline that ends the begin marker's line.
    const std::size_t from = guide.find('\n', begin);
    const std::size_t end = guide.find(kSilenceTableEnd, begin);
    // When the end marker sits on the begin marker's line, the guide is left as it was.
    if (from == std::string_view::npos || end == std::string_view::npos || end < from) return std::string(guide);
    // The table's leading newline is dropped, so it follows the marker line directly; the end
    // marker and everything after it stay.
    return std::string(guide.substr(0, from + 1)) + SilenceTableMarkdown().substr(1) + std::string(guide.substr(end));
}
