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
    // In the order in which findings of one line are listed.
    enum class Kind : std::uint8_t {
        ErrorBox,          // the load shows an error box
        BadBitmap,         // a line that runs later names a bitmap that cannot be loaded
        EmptyWord,         // the command word is empty
        UnknownWord,       // neither a command nor a block
        TooFewTokens,      // a keyword with too few tokens, tried as a block name
        NoTarget,          // a command or block call in a line without a target
        PrefixNotBlock,    // the name before "." is no block
        UnknownHandler,    // a word beginning with "On" that is none of the five handlers
        UnknownType,       // a Type word outside the table
        NumberDefault,     // a token that is not a number, replaced by the default
        CellBelowOne,      // Image with a cell width or height below 1
        BlockWithoutLines, // a call of a /Chr block whose lines are gone
        SplitHandler,      // handler lines given as plain tokens where one quoted line was meant
        HandlerNeverRuns,  // a handler stored where it can never run
        TagMistake,        // a byte-order mark before the first tag, or a tag or fixed name mistyped
        DuplicateName,     // the same block name on two tag lines
        DoubleSlash,       // a line beginning with "//" inside a block: a tag line, not a comment
        CurlyQuote,        // a curly quote where a straight double quote was meant
        LineCut,           // a line longer than the 4,095 bytes the game reads of it
        NoMap,             // no Data line: no attribute map, a white picture, a player that never moves
        PlayerStuck,       // the player starts on a pixel that is not walkable
        NeverTouched,      // an OnTouch that can never run: a radius is missing
        NeverOut,          // an OnOut whose area bottom lies below the map, on a character that does not fall
        NothingShown,      // a frame, row or cell that the sprite sheet does not have: nothing is drawn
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

// Checks the stage in the current folder: its findings in file order, then by kind.
std::vector<Finding> CheckStage();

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
int RunCheck(std::FILE* out, const std::string& stagePath = "Stage4.dat", CheckFormat format = CheckFormat::Lines);
