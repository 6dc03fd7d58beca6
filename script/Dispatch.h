// What a script line reaches: the "=" and "." rules and the dispatch order, decided without
// running anything. RunScript runs what DispatchLine decides; the stage checker looks at the
// lines that run only later with the same decision, and takes its reasons for lines that do
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/MainForm.h"
#include "script/Language.h"
#include "script/Tokens.h"

struct Dispatch {
    enum class Kind : std::uint8_t {
        Command,    // command takes the line
        Handler,    // handler: a handler command sets the target's handler
        BlockCall,  // block's lines run with target as their default target
        Nothing,    // reason says why
    };
    enum class Reason : std::uint8_t {
        None,
        EmptyWord,          // the command word is empty
        NoTarget,           // a command or handler word in a line that has no target
        NoTargetForBlock,   // a block call in a line that has no target
        TooFewTokens,       // a keyword with too few tokens, tried as a block name: none is registered
        UnknownWord,        // neither a command nor a registered block
        UnknownHandler,     // a word that begins with "On" and is none of the handlers
        BlockWithoutLines,  // a block whose lines the loader released after its definition ran
    };
    Kind kind = Kind::Nothing;
    Reason reason = Reason::None;
    std::string_view word;              // the command word after both rules
    TfmMain::TChara* target = nullptr;  // the line target
    const CommandDef* command = nullptr;  // Command: the entry; NoTarget, TooFewTokens: the keyword named
    const HandlerDef* handler = nullptr;  // Handler, NoTarget: the handler named
    TfmMain::TChara* block = nullptr;     // BlockCall, BlockWithoutLines: the block called
    std::string_view badPrefix;           // a "." prefix that named no block: the default target stays
};

// Applies the "=" rule (which inserts its token into tokens) and the "." rule to a tokenised
// line, then the dispatch order. target is the run's default target, or nullptr. Raises the
// list-index error where the run would (a registered index outside FCharas).
Dispatch DispatchLineInFull(const TfmMain& form, TfmMain::TChara* target, TokenList& tokens);

// The same. Most lines are a command word with a target and enough tokens; those are decided here,
// inline, and every other line by DispatchLineInFull.
inline Dispatch DispatchLine(const TfmMain& form, TfmMain::TChara* target, TokenList& tokens) {
    const std::string_view word = tokens[0];
    if (target != nullptr) {
        bool plain = true;  // no "=" and no "."
        for (const char ch : word)
            if (static_cast<unsigned char>(ch) <= '=' && (ch == '=' || ch == '.')) plain = false;
        if (plain)
            if (const CommandDef* c = FindCommand(word); c != nullptr && tokens.count >= c->minTokens) {
                Dispatch d;
                d.kind = Dispatch::Kind::Command;
                d.word = word;
                d.target = target;
                d.command = c;
                return d;
            }
    }
    return DispatchLineInFull(form, target, tokens);
}
