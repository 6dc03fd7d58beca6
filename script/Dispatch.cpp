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

Dispatch DispatchLine(const TfmMain& form, TfmMain::TChara* target, TokenList& tokens) {
    Dispatch d;
    d.target = target;
    std::string_view word = ApplyEqualsRule(tokens);
    // "." rule: a registered block before the first "." becomes the line target.
    if (const auto dot = word.find('.'); dot != std::string_view::npos) {
        const std::string_view prefix = word.substr(0, dot);
        const std::int32_t v = form.FVariable->GetBlock(prefix);
        if (v >= 0) d.target = form.CharaAt(v);
        else d.badPrefix = prefix;
        word = word.substr(dot + 1);
    }
    d.word = word;

    // The commands in their order; a keyword whose token count fails is passed over, down to
    // the block call. A line without a target ends at the first command that needs one.
    const CommandDef* tooShort = nullptr;
    for (const CommandDef& c : Commands()) {
        if (c.needsTarget && d.target == nullptr) return NoTarget(form, d, FindCommand(word));
        if (c.word != word) continue;
        if (tokens.count >= c.minTokens) {
            d.kind = Dispatch::Kind::Command;
            d.command = &c;
            return d;
        }
        tooShort = &c;
    }
    if (d.target == nullptr) return NoTarget(form, d, tooShort);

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
