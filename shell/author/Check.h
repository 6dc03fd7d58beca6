// The stage checker (quenwick --check): loads the stage as the window's show would, then looks
// at every handler line and every callable block's lines without running them, and lists the
// lines that will not do what their author meant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

struct Finding {
    // One kind a row of the table of silence, in the order in which findings of one line are listed.
    enum class Kind : std::uint8_t {
#define QW_SILENCE(id, level, reach, wrote, game, says) id,
#include "shell/author/Silence.def"
#undef QW_SILENCE
    };
    int line = 0;  // the stage file's line; 0 for the stage file as a whole
    Kind kind = Kind::ErrorBox;
    std::string text;  // UTF-8: what happens and how to fix it
    int column = 0;    // where in the line, counted in characters from 1; 0: the line as a whole
    std::optional<std::string> suggestion;  // UTF-8: a line to paste in place of the line, if there is one

    friend bool operator<(const Finding& a, const Finding& b) {
        return std::tie(a.line, a.kind, a.text) < std::tie(b.line, b.kind, b.text);
    }
    friend bool operator==(const Finding& a, const Finding& b) {
        return std::tie(a.line, a.kind, a.text) == std::tie(b.line, b.kind, b.text);
    }
};

// Checks the stage in the current folder: its findings in file order, then by kind. With
// runTicks, the stage also plays that many ticks headless, without keys, and what only shows then
// is added; without, nothing of the stage runs but its load.
std::vector<Finding> CheckStage(std::int64_t runTicks = 0);

// The most ticks --check --run plays: about 35 hours of play, each tick within the game's work bound.
constexpr std::int64_t kMaxCheckRunTicks = 1'000'000;

// One finding as the checker prints it: "PATH:LINE: warning: TEXT", "error:" for an error box that
// stops the load; stagePath: the stage file as named from where the program started.
std::string FormatFinding(const Finding& f, const std::string& stagePath = "Stage4.dat");

// The findings as one JSON array, one object a finding in their order: path, line, column and
// suggestion (null where there is none), severity ("warning" or "error") and text.
std::string FindingsJson(const std::vector<Finding>& findings, const std::string& stagePath = "Stage4.dat");

// How the checker prints its findings: a line each, or one JSON array.
enum class CheckFormat { Lines, Json };

// Checks the stage in the current folder and prints its findings to out. Returns the exit
// status: 0 without findings, 1 with.
int RunCheck(std::FILE* out, const std::string& stagePath = "Stage4.dat", CheckFormat format = CheckFormat::Lines,
             std::int64_t runTicks = 0);
