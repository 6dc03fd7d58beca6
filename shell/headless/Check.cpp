// The stage checker. The load runs for real (definitions and the Start block, nothing shown),
// with the checker as the interpreter's observer. Lines that only run later (handlers, callable
// blocks) are cut into tokens and decided by the interpreter's own dispatch; their command reads
// its arguments against a stand-in record, so nothing of the loaded stage changes.
#include "shell/headless/Check.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "game/StageFile.h"
#include "game/Variable.h"
#include "script/Dispatch.h"
#include "shell/platform/Bitmap.h"
#include "shell/platform/Text.h"

namespace {

using Kind = TFinding::TKind;
using Reason = ScriptObserver::Reason;
using TChara = TfmMain::TChara;

std::string Shown(std::string_view bytes) { return DecodeForDisplay(bytes); }

// What each keyword needs after its word, for the too-few-tokens finding.
struct TNeeds {
    std::string_view word;
    const char* needs;
};
constexpr TNeeds kNeeds[] = {
    {"Back", "a file name"},
    {"Data", "a file name"},
    {"Image", "a file name, a cell width and a cell height"},
    {"Pos", "2 numbers (x and y)"},
    {"In", "4 numbers (left, top, right and bottom)"},
    {"Type", "a type word (Key, Stop, Fall, Horz, Vert or Random)"},
    {"Length", "a number"},
    {"HotPt", "2 numbers (hot x and hot y)"},
    {"Radius", "a number"},
    {"Dr", "a number"},
    {"C", "a number"},
};
constexpr std::string_view kHandlers[] = {"OnTouch", "OnEnd", "OnOut", "OnShift", "OnNoShift"};
constexpr std::string_view kKeywords[] = {"Back",   "Data",  "Image", "Pos", "Hide", "In",
                                          "Motion", "Type",  "Length", "HotPt", "Radius",
                                          "Dr",     "C"};

const char* NeedsOf(std::string_view word) {
    for (const TNeeds& n : kNeeds)
        if (n.word == word) return n.needs;
    return "more tokens";
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// A handler line as it would have to be written as one token of a handler command.
std::string AsToken(std::string_view line) {
    bool plain = !line.empty();
    for (char ch : line)
        if (ch == ',' || ch == '"' || static_cast<unsigned char>(ch) <= 32) plain = false;
    if (plain) return std::string(line);
    std::string q = "\"";
    for (char ch : line) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

// "a, b and c"
std::string ListOf(const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) s += i + 1 == items.size() ? " and " : ", ";
        s += items[i].empty() ? std::string("(empty)") : Shown(items[i]);
    }
    return s;
}

// One handler command: whose handler (nullptr when the line's target is only known when it
// runs), which one, and its lines.
struct THandlerSet {
    int line;
    TChara* target;
    std::string word;
    std::vector<std::string> lines;
};

class TChecker final : public ScriptObserver {
public:
    explicit TChecker(TfmMain& form) : FForm(form), FStandIn(form) {}

    // Observer.
    void LineStarting(int line) override { FRunningLine = line; }
    void LineIgnored(int line, Reason reason, std::string_view detail) override;
    void HandlerSet(int line, TChara& target, std::string_view word, const TStringList& lines) override;

    // The load showed an error box; the line that was running caused it.
    void ErrorBox(const std::string& text) {
        if (FRunningLine > 0)
            Add(FRunningLine, Kind::ErrorBox,
                "loading stops at this line with the error box \"" + text + "\"; the rest of the stage does not run");
        else
            Add(0, Kind::ErrorBox, "the stage cannot be loaded: error box \"" + text + "\"");
    }

    // After the load: the handlers it set, then every callable block's lines.
    void LookAtLaterLines();

    std::vector<TFinding> TakeFindings();

private:
    // What a looked-at line showed, for telling a split handler.
    struct TLook {
        bool finding = false;
        bool splitSign = false;  // one word that only makes sense with the tokens after it
        bool tooFew = false;
        bool keyword = false;
    };

    void Add(int line, Kind kind, std::string text) { FSink->push_back({line, kind, std::move(text)}); }
    // target: the line's default target; with unknown set, the caller's (any character).
    TLook LookAtLine(std::string_view text, int line, TChara* target, bool unknown);
    void LookAtLines(const TStringList& lines, TChara* target, bool unknown);
    void LookAtHandler(const THandlerSet& set);
    void CheckNeverRuns(const THandlerSet& set);
    void CheckBitmap(std::string_view file, int line);
    std::string NameOf(const TChara* c) const;

    TfmMain& FForm;
    TChara FStandIn;  // the commands of looked-at lines write here
    TChara* FStaticTarget = nullptr;  // whose handler the looked-at line sets; nullptr: the caller's
    int FRunningLine = 0;
    bool FCellBelowOne = false;  // the Image being looked at stopped before its file
    std::vector<std::unique_ptr<TTokenList>> FTokens;
    std::size_t FDepth = 0;
    std::vector<TFinding> FFindings;
    std::vector<TFinding>* FSink = &FFindings;
    std::vector<THandlerSet> FLoadedHandlers;
    std::set<std::tuple<int, const TChara*, std::string, std::vector<std::string>>> FSeenHandlers;
    std::map<std::string, std::string, std::less<>> FBitmaps;  // file -> error box text, "" when it loads
};

void TChecker::LineIgnored(int line, Reason reason, std::string_view detail) {
    const std::string word = Shown(detail);
    switch (reason) {
        case Reason::EmptyCommand:
            Add(line, Kind::EmptyWord, "the line's first word is empty (the line begins with a comma or \"\"); it does nothing");
            return;
        case Reason::NoTarget: {
            const TCommand* keyword = FindKeyword(detail);
            const std::string tail = " needs a target, and this line has none (lines of the Start block have no default target): "
                                     "name one before a \".\", as in Player.";
            const bool onWord = detail.substr(0, 2) == "On";
            if (keyword != nullptr && !keyword->needsTarget)
                LineIgnored(line, Reason::TooFewTokens, detail);
            else if (onWord && std::find(std::begin(kHandlers), std::end(kHandlers), detail) == std::end(kHandlers))
                LineIgnored(line, Reason::UnknownHandler, detail);
            else if (keyword != nullptr || onWord)
                Add(line, Kind::NoTarget, word + tail + word);
            else if (FForm.FVariable->GetBlock(detail) >= 0)
                Add(line, Kind::NoTarget, "calling the block " + word + tail + word);
            else
                LineIgnored(line, Reason::UnknownWord, detail);
            return;
        }
        case Reason::PrefixNotBlock:
            Add(line, Kind::PrefixNotBlock,
                word + ", before the \".\", names no block, so the line acts on its default target instead "
                       "(and does nothing in the Start block); check the block's name");
            return;
        case Reason::TooFewTokens:
            // Back and Data need no target: without one the line is not tried as a block name.
            if (const TCommand* keyword = FindKeyword(detail); keyword != nullptr && !keyword->needsTarget)
                Add(line, Kind::TooFewTokens, word + " needs " + NeedsOf(detail) + "; without it, this line does nothing");
            else
                Add(line, Kind::TooFewTokens,
                    word + " needs " + NeedsOf(detail) + "; with fewer, this line is tried as a block name and does nothing");
            return;
        case Reason::UnknownWord: {
            std::string hint;
            for (std::string_view k : kKeywords)
                if (SameIgnoringAsciiCase(k, detail)) hint = " (commands are case-sensitive: write " + std::string(k) + ")";
            Add(line, Kind::UnknownWord, word + " is neither a command nor a block" + hint + "; this line does nothing");
            return;
        }
        case Reason::UnknownHandler: {
            std::string hint;
            for (std::string_view h : kHandlers)
                if (SameIgnoringAsciiCase(h, detail)) hint = " (letter case counts: write " + std::string(h) + ")";
            Add(line, Kind::UnknownHandler,
                word + " is none of the handlers OnTouch, OnEnd, OnOut, OnShift and OnNoShift" + hint +
                    "; this line does nothing");
            return;
        }
        case Reason::UnknownType:
            Add(line, Kind::UnknownType,
                "Type " + word + ": the type word must be Key, Stop, Fall, Horz, Vert or Random (letter case counts); "
                                 "Type stays as it was");
            return;
        case Reason::NumberDefault:
            // An empty token asks for the default on purpose (Image,hero.bmp,,48).
            if (detail.empty()) return;
            Add(line, Kind::NumberDefault,
                word + " is not a number, so the command uses its default value in its place; "
                       "write decimal digits, or hexadecimal as $1F");
            return;
        case Reason::BlockWithoutLines:
            Add(line, Kind::BlockWithoutLines,
                word + " is a /Chr block, whose lines are dropped once its definition has run, so this call does "
                       "nothing; tag the block /Evt to call it");
            return;
        case Reason::CellBelowOne:
            FCellBelowOne = true;
            Add(line, Kind::CellBelowOne, "Image needs a cell width and a cell height of at least 1; this line does nothing");
            return;
    }
}

void TChecker::HandlerSet(int line, TChara& target, std::string_view word, const TStringList& lines) {
    THandlerSet set{line, &target, std::string(word), {}};
    for (int i = 0; i < lines.Count(); ++i) set.lines.emplace_back(lines[i]);
    if (&target != &FStandIn) {
        FLoadedHandlers.push_back(std::move(set));  // looked at once the load is over
        return;
    }
    set.target = FStaticTarget;
    LookAtHandler(set);
}

TChecker::TLook TChecker::LookAtLine(std::string_view text, int line, TChara* target, bool unknown) {
    TLook look;
    if (IsScriptBlank(text)) return look;
    const std::size_t before = FSink->size();
    // A handler command looks at its handler's lines before it returns: one token list a level.
    if (FDepth == FTokens.size()) FTokens.push_back(std::make_unique<TTokenList>());
    TTokenList& tokens = *FTokens[FDepth];
    ++FDepth;
    try {
        Tokenise(text, tokens);
        if (tokens.Count == 0) throw EListError();
        const TDispatch d = DispatchLine(FForm, unknown ? &FStandIn : target, tokens);
        ReportDispatch(*this, line, d);
        look.keyword = d.command != nullptr || FindKeyword(d.word) != nullptr;
        look.tooFew = d.kind == TDispatch::TKind::Nothing && d.reason == Reason::TooFewTokens;
        look.splitSign = tokens.Count == 1 &&
                         (look.tooFew || (d.kind == TDispatch::TKind::Nothing && d.reason == Reason::UnknownWord &&
                                          ParseNumber(d.word).has_value()));
        const TCommandLine cmd{FForm, &FStandIn, tokens, line, true};
        if (d.kind == TDispatch::TKind::Command) {
            FCellBelowOne = false;
            d.command->run(cmd);
            // The file is read only by a command that gets that far.
            const std::string_view w = d.command->word;
            if ((w == "Back" || w == "Data" || w == "Image") && !FCellBelowOne) CheckBitmap(tokens[1], line);
        } else if (d.kind == TDispatch::TKind::Handler) {
            FStaticTarget = d.target == &FStandIn ? nullptr : d.target;
            CmdHandler(cmd, d.word);
        }
    } catch (const std::exception& e) {
        Add(line, Kind::ErrorBox, std::string("when this line runs, the game shows the error box \"") + e.what() + ".\"");
    }
    --FDepth;
    look.finding = FSink->size() > before;
    return look;
}

void TChecker::LookAtHandler(const THandlerSet& set) {
    if (!FSeenHandlers.insert({set.line, set.target, set.word, set.lines}).second) return;
    if (set.target != nullptr) CheckNeverRuns(set);

    // The lines' own findings, kept aside: a split handler is one mistake, not one per token.
    std::vector<TFinding> own;
    std::vector<TFinding>* outer = FSink;
    FSink = &own;
    std::vector<TLook> looks;
    for (const std::string& l : set.lines) looks.push_back(LookAtLine(l, set.line, set.target, set.target == nullptr));
    FSink = outer;

    const auto sign = std::find_if(looks.begin(), looks.end(), [](const TLook& l) { return l.splitSign; });
    if (set.lines.size() < 2 || sign == looks.end()) {
        FSink->insert(FSink->end(), own.begin(), own.end());
        return;
    }
    // The words that belong together: from the keyword on, as long as lines make no sense alone.
    std::size_t first = static_cast<std::size_t>(sign - looks.begin());
    if (!sign->tooFew && first > 0 && looks[first - 1].keyword) --first;
    std::size_t last = first;
    while (last + 1 < looks.size() && looks[last + 1].finding) ++last;
    std::string joined;
    for (std::size_t i = first; i <= last; ++i) joined += (i > first ? "," : "") + set.lines[i];
    std::string suggestion = set.word;
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        if (i > first && i <= last) continue;
        suggestion += "," + AsToken(i == first ? joined : set.lines[i]);
    }
    Add(set.line, Kind::SplitHandler,
        set.word + " gets " + std::to_string(set.lines.size()) + " lines, one per token: " + ListOf(set.lines) +
            "; a line of several words must be one quoted token, as in " + Shown(suggestion));
}

void TChecker::CheckNeverRuns(const THandlerSet& set) {
    const std::string_view w = set.word;
    const bool player = set.target == FForm.FPlayer;
    const bool start = set.target == FForm.FStart;
    std::string why;
    if ((w == "OnShift" || w == "OnNoShift") && !player)
        why = " of " + NameOf(set.target) + " never runs: only the player's " + set.word +
              " runs; set it with Player." + set.word;
    else if (start && (w == "OnTouch" || w == "OnOut" || w == "OnEnd"))
        why = " of the Start block never runs: the Start block is no character; give it to a character instead";
    else if (player && w == "OnTouch")
        why = " of the player never runs: OnTouch runs for the character that the player touches; give it to that "
              "character";
    else if (player && w == "OnOut")
        why = " of the player never runs: only characters after the player are tested for leaving their area";
    if (!why.empty()) Add(set.line, Kind::HandlerNeverRuns, set.word + why);
}

void TChecker::CheckBitmap(std::string_view file, int line) {
    auto it = FBitmaps.find(file);
    if (it == FBitmaps.end()) {
        std::string error;
        try {
            TBitmap bmp;
            bmp.LoadFromFile(std::string(file));
        } catch (const std::exception& e) {
            error = std::string(e.what()) + ".";
        }
        it = FBitmaps.emplace(std::string(file), error).first;
    }
    if (!it->second.empty())
        Add(line, Kind::BadBitmap,
            Shown(file) + " cannot be loaded: when this line runs, the game shows the error box \"" + it->second + "\"");
}

std::string TChecker::NameOf(const TChara* c) const {
    std::int32_t index = -1;
    for (std::size_t i = 0; i < FForm.FCharas.size(); ++i)
        if (FForm.FCharas[i].get() == c) index = static_cast<std::int32_t>(i);
    for (int e = 0; e < FForm.FVariable->Count(); ++e) {
        const std::string entry = FForm.FVariable->Entry(e);
        const std::string name = entry.substr(0, entry.find('='));
        if (FForm.FVariable->GetBlock(name) == index) return Shown(name);
    }
    return "the block without a name";
}

void TChecker::LookAtLaterLines() {
    // Handlers set during the load: their lines run with their owner as default target.
    for (std::size_t i = 0; i < FLoadedHandlers.size(); ++i) LookAtHandler(FLoadedHandlers[i]);
    // Callable blocks: whoever calls them gives the default target.
    // The Start block is left out: it runs as itself, with no target.
    for (std::size_t i = 1; i < FForm.FCharas.size(); ++i) {
        const TChara& c = *FForm.FCharas[i];
        if (c.IsEvt && c.Lines) LookAtLines(*c.Lines, nullptr, true);
    }
    // A load that an error stopped leaves definitions (and the Start block) that did not run, or
    // not to their end, with their lines: look at them as the load would have run them.
    if (FForm.Timer.Enabled()) return;
    for (std::size_t i = 1; i < FForm.FCharas.size(); ++i) {
        TChara* c = FForm.FCharas[i].get();
        if (c->IsChr && c->Lines) LookAtLines(*c->Lines, c, false);
    }
    if (FForm.FStart != nullptr && FForm.FStart->Lines) LookAtLines(*FForm.FStart->Lines, nullptr, false);
}

void TChecker::LookAtLines(const TStringList& lines, TChara* target, bool unknown) {
    for (int i = 0; i < lines.Count(); ++i) LookAtLine(lines.Item(i).Text, lines.Item(i).Line, target, unknown);
}

std::vector<TFinding> TChecker::TakeFindings() {
    std::vector<TFinding> f = std::move(FFindings);
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    // A line that stopped the load needs no second word about its bitmap.
    std::set<int> stopped;
    for (const TFinding& x : f)
        if (x.kind == Kind::ErrorBox) stopped.insert(x.line);
    std::erase_if(f, [&](const TFinding& x) { return x.kind == Kind::BadBitmap && stopped.count(x.line) > 0; });
    return f;
}

}  // namespace

std::vector<TFinding> CheckStage() {
    TApplication app;
    TfmMain form(app);
    TChecker checker(form);
    app.OnErrorBox = [&](const std::string& text, const std::string&) { checker.ErrorBox(text); };
    app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
    form.Observer = &checker;
    app.Guard(&form.Timer, [&] { form.FormShow(); });
    checker.LookAtLaterLines();
    form.Observer = nullptr;
    return checker.TakeFindings();
}

std::string FormatFinding(const TFinding& f) {
    std::string s = StageFileName(kStageName);
    if (f.line > 0) s += ":" + std::to_string(f.line);
    return s + ": warning: " + f.text;
}

int RunCheck(std::FILE* out) {
    const std::vector<TFinding> findings = CheckStage();
    for (const TFinding& f : findings) std::fprintf(out, "%s\n", FormatFinding(f).c_str());
    std::fflush(out);
    return findings.empty() ? 0 : 1;
}
