// The table of silence: every way a stage goes wrong without a message, as the checker's own
// list (rows in Silence.def), and the same table as the authors' guide shows it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/author/Check.h"

// Where the mistake lies: within a line, within a block, across blocks, between lines and
// pictures, or in the text itself.
enum class SilenceLevel : std::uint8_t { Line, Block, Blocks, Pictures, Text };
// Who finds it: a plain --check, --check --run N, or nobody (the row says why).
enum class SilenceReach : std::uint8_t { Check, Run, None };

struct SilenceRow {
    Finding::Kind kind;
    std::string_view id;
    SilenceLevel level;
    SilenceReach reach;
    std::string_view wrote;  // what the author wrote
    std::string_view game;   // what the game does
    std::string_view says;   // what --check says, or why it says nothing
};

std::span<const SilenceRow> SilenceTable();
const SilenceRow& SilenceRowOf(Finding::Kind kind);

// The table as the guide shows it, between its two marker lines (which it does not include).
std::string SilenceTableMarkdown();
inline constexpr std::string_view kSilenceTableBegin = "<!-- silence table: made from shell/author/Silence.def -->";
inline constexpr std::string_view kSilenceTableEnd = "<!-- end of the silence table -->";
// The guide's text with the part between the markers made from the table; the text unchanged
// when a marker is missing.
std::string WithSilenceTable(std::string_view guide);
