// The scene, character and handler commands that the dispatch table of RunScript reaches.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/MainForm.h"
#include "script/Script.h"

// One line on its way to a command: the form, the line target, the tokens (token 0 is the
// command token), and the stage file line it came from.
struct TCommandLine {
    TfmMain& form;
    TfmMain::TChara* target;
    const TTokenList& tokens;
    int line;
    // Only read the arguments (the stage checker): Back, Data and Image stop before they load a
    // file or touch the form; the other commands write only their target.
    bool dry = false;

    int Count() const { return tokens.Count; }
    // Token k by the number rule; a token that is not a number gives def (and is reported to
    // the observer, if there is one).
    std::int32_t Number(int k, std::int32_t def) const;
};

using CommandFn = void (*)(const TCommandLine&);

void CmdBack(const TCommandLine& l);
void CmdData(const TCommandLine& l);
void CmdImage(const TCommandLine& l);
void CmdPos(const TCommandLine& l);
void CmdHide(const TCommandLine& l);
void CmdIn(const TCommandLine& l);
void CmdMotion(const TCommandLine& l);
void CmdType(const TCommandLine& l);
void CmdLength(const TCommandLine& l);
void CmdHotPt(const TCommandLine& l);
void CmdRadius(const TCommandLine& l);
void CmdDr(const TCommandLine& l);
void CmdC(const TCommandLine& l);
// A word beginning with "On": one of the five handlers, or nothing.
void CmdHandler(const TCommandLine& l, std::string_view word);
