// The scene, character and handler commands that dispatch reaches; the table in Language.cpp
// names each with its word, its arguments and their defaults.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/MainForm.h"
#include "script/Language.h"
#include "script/Tokens.h"

// One line on its way to a command: the form, the command's table entry, the line target, the
// tokens (token 0 is the command token), and the stage file line it came from.
struct CommandLine {
    TfmMain& form;
    const CommandDef& command;
    TfmMain::TChara* target;
    const TokenList& tokens;
    int line;

    int Count() const { return tokens.count; }
    // The table's entry for argument k (token k); the last entry stands for all that follow it.
    const ArgDef& Arg(int k) const {
        const auto last = static_cast<int>(command.args.size()) - 1;
        return command.args[static_cast<std::size_t>(k - 1 < last ? (k > 1 ? k - 1 : 0) : last)];
    }
    // Token k by the number rule; a token that is not a number gives the argument's default.
    // Always inline: every number of every line that runs is read here.
    [[gnu::always_inline]] std::int32_t Number(int k) const {
        std::int32_t value;
        return ReadNumber(tokens[k], value) ? value : Arg(k).def;
    }
};

void CmdBack(const CommandLine& l);
void CmdData(const CommandLine& l);
void CmdImage(const CommandLine& l);
void CmdPos(const CommandLine& l);
void CmdHide(const CommandLine& l);
void CmdIn(const CommandLine& l);
void CmdMotion(const CommandLine& l);
void CmdType(const CommandLine& l);
void CmdLength(const CommandLine& l);
void CmdHotPt(const CommandLine& l);
void CmdRadius(const CommandLine& l);
void CmdDr(const CommandLine& l);
void CmdC(const CommandLine& l);

// A handler command: sets, replaces or removes the target's handler of that kind. tokens and
// line as for a command.
void CmdHandler(TfmMain::TChara& target, const HandlerDef& handler, const TokenList& tokens, int line);
