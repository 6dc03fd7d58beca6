// An optional observer that the interpreter tells what each line reaches, without changing what
// the line does. The game runs without one; the stage checker, the window's watch and tests use it.
#pragma once

#include "script/Dispatch.h"
#include "script/Tokens.h"

class ScriptObserver {
public:
    virtual ~ScriptObserver() = default;
    // Before each script line runs; line is the stage file's line (0 if unknown). An error that
    // escapes the line can be placed with it.
    virtual void LineStarting(int /*line*/) {}
    // The line was decided: what it reaches, or why it does nothing; tokens after the "=" rule.
    virtual void LineDispatched(int /*line*/, const Dispatch& /*d*/, const TokenList& /*tokens*/) {}
};
