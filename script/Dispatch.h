// What a script line reaches: the "=" and "." rules and the dispatch table, decided without
// running anything. RunScript runs what DispatchLine decides; the stage checker looks at lines
// that never run during a load (handlers, callable blocks) with the same decision.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/MainForm.h"
#include "script/Commands.h"
#include "script/Script.h"
#include "script/ScriptObserver.h"

// One entry of the dispatch table.
struct TCommand {
    std::string_view word;
    int minTokens;
    bool needsTarget;
    CommandFn run;
};

// The keyword entry whose word is word (case-sensitive), or nullptr.
const TCommand* FindKeyword(std::string_view word);

struct TDispatch {
    enum class TKind : std::uint8_t {
        Command,    // command->run takes the line
        Handler,    // a word beginning with "On": CmdHandler takes it (and may ignore it)
        BlockCall,  // block's lines run with target as their default target
        Nothing,    // reason says why
    };
    TKind kind = TKind::Nothing;
    std::string_view word;                        // the command word after both rules
    TfmMain::TChara* target = nullptr;            // the line target
    const TCommand* command = nullptr;            // Command: the entry that takes the line
    TfmMain::TChara* block = nullptr;             // BlockCall: the block called
    std::string_view badPrefix;                   // a "." prefix that named no block
    bool prefixNotBlock = false;
    ScriptObserver::Reason reason = ScriptObserver::Reason::UnknownWord;  // Nothing: why
};

// Applies the "=" rule (which inserts its token into tokens) and the "." rule to a tokenised
// line, then the dispatch table. target is the run's default target, or nullptr. Raises the
// list-index error where the run would (a registered index outside FCharas).
TDispatch DispatchLine(const TfmMain& form, TfmMain::TChara* target, TTokenList& tokens);

// Tells observer what the decision d leaves undone: a prefix that named no block, and why a
// line does nothing.
void ReportDispatch(ScriptObserver& observer, int line, const TDispatch& d);
