// An optional observer that the interpreter tells why a line did nothing, without changing what
// the line does. The game runs without one; the stage checker and tests use it.
#pragma once

#include <string_view>

#include "game/MainForm.h"

class ScriptObserver {
public:
    enum class Reason {
        EmptyCommand,      // the command word is empty
        NoTarget,          // the line needs a target and has none
        PrefixNotBlock,    // a "." prefix names no block; the default target is used
        TooFewTokens,      // a keyword with too few tokens fell through to an unregistered block call
        UnknownWord,       // neither a command nor a registered block
        UnknownHandler,    // a word beginning with "On" that is none of the five handlers
        UnknownType,       // a Type word outside the table
        NumberDefault,     // a number token fell back to its default (detail: the token)
        BlockWithoutLines, // a block call whose block has no lines (left after its definition)
        CellBelowOne,      // an Image with a cell width or height below 1
    };
    virtual ~ScriptObserver() = default;
    // line: the stage file line that the script line came from (0 if unknown).
    virtual void LineIgnored(int line, Reason reason, std::string_view detail) = 0;
    // Called before each script line runs, so that an error escaping it can be placed (the
    // window's watch). Most observers need not care.
    virtual void LineStarting(int /*line*/) {}
    // A handler command gave target's handler `word` these lines (the stage checker looks at
    // them, since a handler's lines only run later).
    virtual void HandlerSet(int /*line*/, TfmMain::TChara& /*target*/, std::string_view /*word*/,
                            const TStringList& /*lines*/) {}
};
