// The five handler commands: set, replace or remove a character's handler list.
#include <memory>

#include "chara/Chara.h"
#include "script/Commands.h"
#include "script/ScriptObserver.h"

void CmdHandler(const TCommandLine& l, std::string_view word) {
    TfmMain::TChara* t = l.target;
    TScript* field = nullptr;
    if (word == "OnTouch") field = &t->OnTouch;
    else if (word == "OnEnd") field = &t->OnEnd;
    else if (word == "OnOut") field = &t->OnOut;
    else if (word == "OnShift") field = &t->OnShift;
    else if (word == "OnNoShift") field = &t->OnNoShift;
    if (field == nullptr) {
        if (l.form.Observer)
            l.form.Observer->LineIgnored(l.line, ScriptObserver::Reason::UnknownHandler, word);
        return;
    }
    if (l.Count() == 1) {
        ReleaseScript(*field);
        return;
    }
    // The same list is refilled, so a run going through it goes on over the new lines.
    if (!*field) *field = std::make_shared<TStringList>();
    TStringList& list = **field;
    list.Clear();
    for (int k = 1; k < l.Count(); ++k) list.Add(l.tokens[k], l.line);
    if (l.form.Observer) l.form.Observer->HandlerSet(l.line, *t, word, list);
}
