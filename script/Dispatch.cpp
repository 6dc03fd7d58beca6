// The dispatch decision: the "=" and "." rules, then the commands in table order, the handler
// words, and the block call.
#include "script/Dispatch.h"

#include "chara/Chara.h"
#include "game/Variable.h"

namespace {

using Reason = Dispatch::Reason;

// A line without a target ends before the commands that need one: why it does nothing.
Dispatch NoTarget(const TfmMain& form, Dispatch d, const CommandDef* keyword) {
    d.command = keyword;
    if (d.word.empty()) {
        d.reason = Reason::EmptyWord;
    } else if (keyword != nullptr) {
        d.reason = keyword->needsTarget ? Reason::NoTarget : Reason::TooFewTokens;
    } else if (d.word.starts_with(kHandlerPrefix)) {
        d.handler = FindHandler(d.word);
        d.reason = d.handler != nullptr ? Reason::NoTarget : Reason::UnknownHandler;
    } else {
        d.reason = form.FVariable->GetBlock(d.word) >= 0 ? Reason::NoTargetForBlock : Reason::UnknownWord;
    }
    return d;
}

}  // namespace

Dispatch DispatchLineInFull(const TfmMain& form, TfmMain::TChara* target, TokenList& tokens) {
    Dispatch d;
    d.target = target;
    std::string_view word = tokens[0];
    // One pass finds the first "=" and the first "." before it.
    std::size_t eq = std::string_view::npos;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (static_cast<unsigned char>(word[i]) > '=') continue;  // letters: neither "=" nor "."
        if (word[i] == '=') {
            eq = i;
            break;
        }
        if (word[i] == '.' && dot == std::string_view::npos) dot = i;
    }
    // "=" rule: the text after the first "=" becomes token 1.
    if (eq != std::string_view::npos) {
        tokens.Insert(1, word.substr(eq + 1));
        word = word.substr(0, eq);
    }
    // "." rule: a registered block before the first "." becomes the line target.
    if (dot != std::string_view::npos) {
        const std::string_view prefix = word.substr(0, dot);
        const std::int32_t v = form.FVariable->GetBlock(prefix);
        if (v >= 0) d.target = form.CharaAt(v);
        else d.badPrefix = prefix;
        word = word.substr(dot + 1);
    }
    d.word = word;

    // The commands in their order: the one whose word this is takes the line when its token count
    // holds; a keyword whose count fails is passed over, down to the block call. A line without a
    // target ends at the first command that needs one, so only the commands before it can run.
    const CommandDef* keyword = FindCommand(word);
    if (d.target == nullptr) {
        if (keyword != nullptr && keyword < FirstCommandNeedingTarget() && tokens.count >= keyword->minTokens) {
            d.kind = Dispatch::Kind::Command;
            d.command = keyword;
            return d;
        }
        return NoTarget(form, d, keyword);
    }
    const CommandDef* tooShort = nullptr;
    if (keyword != nullptr) {
        if (tokens.count >= keyword->minTokens) {
            d.kind = Dispatch::Kind::Command;
            d.command = keyword;
            return d;
        }
        tooShort = keyword;
    }

    if (word.starts_with(kHandlerPrefix)) {
        d.handler = FindHandler(word);
        if (d.handler != nullptr) d.kind = Dispatch::Kind::Handler;
        else d.reason = Reason::UnknownHandler;
        return d;
    }
    // Block call.
    if (word.empty()) {
        d.reason = Reason::EmptyWord;
        return d;
    }
    const std::int32_t v = form.FVariable->GetBlock(word);
    if (v < 0) {
        d.command = tooShort;
        d.reason = tooShort != nullptr ? Reason::TooFewTokens : Reason::UnknownWord;
        return d;
    }
    d.block = form.CharaAt(v);
    if (!d.block->Lines) {
        d.reason = Reason::BlockWithoutLines;
        return d;
    }
    d.kind = Dispatch::Kind::BlockCall;
    return d;
}
