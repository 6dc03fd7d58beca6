// The stage checker. The load runs for real (definitions and the Start block, nothing shown),
// with the checker as the interpreter's observer: it hears what each line reached, or why it did
// nothing. Lines that only run later (handlers, callable blocks) are cut into tokens and decided
// by the interpreter's own dispatch, and never run. Arguments are judged by the language's table.
#include "shell/author/Check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "chara/Chara.h"
#include "game/Limits.h"
#include "game/MainForm.h"
#include "game/StageFile.h"
#include "game/Variable.h"
#include "script/Dispatch.h"
#include "script/Language.h"
#include "script/Commands.h"
#include "script/ScriptObserver.h"
#include "shell/author/Nearest.h"
#include "shell/platform/Bitmap.h"
#include "shell/platform/Files.h"
#include "shell/host/Dump.h"
#include "shell/platform/Text.h"

namespace {

using Kind = Finding::Kind;
using Reason = Dispatch::Reason;
using TChara = TfmMain::TChara;

// "Did you mean" may spend this much effort (a unit for each name looked at and each cell of an
// edit table filled) for every byte of the stage file, so that --check stays within a few times
// the load whatever the stage holds: a stage of thousands of unknown words among thousands of
// similar names gets suggestions for its first words only, and none where the effort ran out.
constexpr std::int64_t kSuggestionEffortPerStageByte = 4;

std::string Shown(std::string_view bytes) { return DecodeForDisplay(bytes); }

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
struct HandlerSet {
    int line;
    TChara* target;
    const HandlerDef* handler;
    std::vector<std::string> lines;
};

class Checker final : public ScriptObserver {
public:
    Checker(TfmMain& form, std::int64_t stageBytes) : FForm(form), FStandIn(form) {
        FSuggestionEffort = kSuggestionEffortPerStageByte * stageBytes;
    }

    // The load's lines, as they run.
    void LineStarting(int line) override { FRunningLine = line; }
    void LineDispatched(int line, const Dispatch& d, const TokenList& tokens) override { Examine(line, d, tokens, false); }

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

    std::vector<Finding> TakeFindings();

    // The stage file read again as text: what the loader takes in silence (a byte-order mark,
    // mistyped tags, a name on two tags, "//" lines, curly quotes).
    void LookAtTheFile();
    // A line that the 4095-byte bound cuts: what it keeps, and where it is cut.
    void LineCut(int at, std::string_view line);
    // The state the load left: no attribute map, a player that cannot walk, handlers that can never
    // run, sprites that show nothing.
    void LookAtTheLoadedStage();

private:
    // Lines of the load that last set something of a character, for placing findings.
    struct SetBy {
        std::map<CharaField, int> field;  // the last line of the load that set the field
        std::map<const HandlerDef*, int> handler;
        int Field(CharaField f) const {
            const auto it = field.find(f);
            return it == field.end() ? 0 : it->second;
        }
        int Handler(Script TChara::*field) const {
            const auto it = handler.find(HandlerFor(field));
            return it == handler.end() ? 0 : it->second;
        }
    };
    std::map<const TChara*, SetBy> FSetBy;
    int FStartTagLine = 0;
    int FPlayerTagLine = 0;
    // What lines that run later can do (they may change what the load left): the fields they set,
    // and whether one loads an attribute map.
    CharaFields FLaterSets = 0;
    bool FLaterData = false;
    bool LaterSets(CharaFields fields) const { return (FLaterSets & fields) != 0; }
    std::vector<std::string> BlockNames() const;
    // The block names, commands and handler words, for "did you mean": made again only when a
    // block name was written since.
    const NearestNames& WordsOfTheStage();
    NearestNames FWords;
    std::optional<std::uint64_t> FWordsVersion;
    std::int64_t FSuggestionEffort = 0;  // what "did you mean" may still spend

    // What a looked-at line showed, for telling a split handler.
    struct Look {
        bool finding = false;
        bool splitSign = false;  // one word that only makes sense with the tokens after it
        bool tooFew = false;
        bool keyword = false;
    };

    void Add(int line, Kind kind, std::string text) { FSink->push_back({line, kind, std::move(text)}); }
    // What the decision d of a line means for its author; later: the line runs only later, so
    // the files it names are tried now and the handlers it sets are looked at at once.
    Look Examine(int line, const Dispatch& d, const TokenList& tokens, bool later);
    void NothingDone(int line, const Dispatch& d);
    // The arguments by the table; returns false when an Image cell below 1 stops the line.
    bool CheckArguments(int line, const CommandDef& command, const TokenList& tokens);
    // target: the line's default target; with unknown set, the caller's (any character).
    Look LookAtLine(std::string_view text, int line, TChara* target, bool unknown);
    void LookAtLines(const TStringList& lines, TChara* target, bool unknown);
    void LookAtHandler(const HandlerSet& set);
    void CheckNeverRuns(const HandlerSet& set);
    void CheckBitmap(std::string_view file, int line);
    std::string NameOf(const TChara* c) const;

    TfmMain& FForm;
    TChara FStandIn;  // "a target": the default target of lines whose caller is not known
    int FRunningLine = 0;
    std::vector<std::unique_ptr<TokenList>> FTokens;  // one a level of nested handler lines
    std::size_t FDepth = 0;
    std::vector<Finding> FFindings;
    std::vector<Finding>* FSink = &FFindings;
    std::vector<HandlerSet> FLoadedHandlers;
    std::set<std::tuple<int, const TChara*, std::string_view, std::vector<std::string>>> FSeenHandlers;
    std::map<std::string, std::string, std::less<>> FBitmaps;  // file -> error box text, "" when it loads
};

Checker::Look Checker::Examine(int line, const Dispatch& d, const TokenList& tokens, bool later) {
    const std::size_t before = FSink->size();
    if (!d.badPrefix.empty())
        Add(line, Kind::PrefixNotBlock,
            Shown(d.badPrefix) + ", before the \".\", names no block, so the line acts on its default target instead "
                                 "(and does nothing in the Start block); check the block's name");
    switch (d.kind) {
        case Dispatch::Kind::Nothing: NothingDone(line, d); break;
        case Dispatch::Kind::Command: {
            // The file is read only by a command that gets that far.
            const CommandDef& c = *d.command;
            if (CheckArguments(line, c, tokens) && later && c.LoadsFile()) CheckBitmap(tokens[1], line);
            if (later) {
                FLaterSets = FLaterSets | c.sets;
                FLaterData = FLaterData || c.scene == SceneEffect::AttributeMap;
            } else if (d.target != nullptr) {
                SetBy& set = FSetBy[d.target];
                for (CharaFields bit = 1; bit != 0; bit = static_cast<CharaFields>(bit << 1))
                    if ((c.sets & bit) != 0) set.field[static_cast<CharaField>(bit)] = line;
            }
            break;
        }
        case Dispatch::Kind::Handler: {
            if (tokens.count == 1) break;  // removes the handler
            HandlerSet set{line, d.target == &FStandIn ? nullptr : d.target, d.handler, {}};
            for (int k = 1; k < tokens.count; ++k) set.lines.emplace_back(tokens[k]);
            if (later) {
                LookAtHandler(set);
            } else {
                FSetBy[d.target].handler[d.handler] = line;
                FLoadedHandlers.push_back(std::move(set));  // looked at once the load is over
            }
            break;
        }
        case Dispatch::Kind::BlockCall: break;
    }
    Look look;
    look.finding = FSink->size() > before;
    look.keyword = d.command != nullptr || FindCommand(d.word) != nullptr;
    look.tooFew = d.kind == Dispatch::Kind::Nothing && d.reason == Reason::TooFewTokens;
    look.splitSign = tokens.count == 1 && (look.tooFew || (d.kind == Dispatch::Kind::Nothing &&
                                                           d.reason == Reason::UnknownWord && ParseNumber(d.word)));
    return look;
}

void Checker::NothingDone(int line, const Dispatch& d) {
    const std::string word = Shown(d.word);
    const std::string noTarget = " needs a target, and this line has none (lines of the Start block have no default "
                                 "target): name one before a \".\", as in " + std::string(kPlayerName) + ".";
    switch (d.reason) {
        case Reason::None: return;
        case Reason::EmptyWord:
            Add(line, Kind::EmptyWord, "the line's first word is empty (the line begins with a comma or \"\"); it does nothing");
            return;
        case Reason::NoTarget: Add(line, Kind::NoTarget, word + noTarget + word); return;
        case Reason::NoTargetForBlock: Add(line, Kind::NoTarget, "calling the block " + word + noTarget + word); return;
        case Reason::TooFewTokens: {
            const CommandDef& c = *d.command;
            // A command that needs no target: without one, the line is not tried as a block name.
            Add(line, Kind::TooFewTokens,
                word + " needs " + std::string(c.arguments) +
                    (c.needsTarget ? "; with fewer, this line is tried as a block name and does nothing"
                                   : "; without it, this line does nothing"));
            return;
        }
        case Reason::UnknownWord: {
            const std::string near = WordsOfTheStage().Nearest(d.word, &FSuggestionEffort);
            const std::string hint = near.empty() ? "" : SameIgnoringAsciiCase(near, d.word)
                                                             ? "; did you mean `" + Shown(near) + "`? (letter case counts)"
                                                             : "; did you mean `" + Shown(near) + "`?";
            Add(line, Kind::UnknownWord, word + " is neither a command nor a block; this line does nothing" + hint);
            return;
        }
        case Reason::UnknownHandler: {
            static const NearestNames handlers = [] {
                std::vector<std::string> words;
                for (const HandlerDef& h : Handlers()) words.emplace_back(h.word);
                return NearestNames(std::move(words));
            }();
            const std::string near = handlers.Nearest(d.word);
            const std::string hint = near.empty() ? "" : SameIgnoringAsciiCase(near, d.word)
                                                             ? "; did you mean `" + near + "`? (letter case counts)"
                                                             : "; did you mean `" + near + "`?";
            Add(line, Kind::UnknownHandler,
                word + " is none of the handlers " + WordList(Handlers()) + "; this line does nothing" + hint);
            return;
        }
        case Reason::BlockWithoutLines:
            Add(line, Kind::BlockWithoutLines,
                word + " is a /Chr block, whose lines are dropped once its definition has run, so this call does "
                       "nothing; tag the block /Evt to call it");
            return;
    }
}

bool Checker::CheckArguments(int line, const CommandDef& command, const TokenList& tokens) {
    bool cellBelowOne = false;
    for (int k = 1; k < tokens.count && !command.args.empty(); ++k) {
        const std::size_t a = std::min<std::size_t>(static_cast<std::size_t>(k - 1), command.args.size() - 1);
        const ArgDef& arg = command.args[a];
        if (a + 1 < static_cast<std::size_t>(k) && arg.kind != ArgKind::Frames) break;  // tokens after the last argument
        const std::string_view token = tokens[k];
        switch (arg.kind) {
            case ArgKind::File: break;
            case ArgKind::Number:
            case ArgKind::CellSize:
            case ArgKind::Frames: {
                const auto value = ParseNumber(token);
                // An empty token asks for the default on purpose (Image,hero.bmp,,48).
                if (!value && !token.empty())
                    Add(line, Kind::NumberDefault,
                        Shown(token) + " is not a number, so the command uses its default value in its place; "
                                       "write decimal digits, or hexadecimal as $1F");
                if (arg.kind == ArgKind::CellSize && value.value_or(arg.def) < 1) cellBelowOne = true;
                break;
            }
            case ArgKind::TypeWord:
                if (FindMoveType(token) == nullptr)
                    Add(line, Kind::UnknownType,
                        std::string(command.word) + " " + Shown(token) + ": the type word must be " +
                            WordList(MoveTypes(), " or ") + " (letter case counts); " + std::string(command.word) +
                            " stays as it was");
                break;
        }
    }
    if (cellBelowOne)
        Add(line, Kind::CellBelowOne,
            std::string(command.word) + " needs a cell width and a cell height of at least 1; this line does nothing");
    return !cellBelowOne;
}

Checker::Look Checker::LookAtLine(std::string_view text, int line, TChara* target, bool unknown) {
    if (IsScriptBlank(text)) return {};
    // A handler line looks at its handler's lines before it returns: one token list a level.
    if (FDepth == FTokens.size()) FTokens.push_back(std::make_unique<TokenList>());
    TokenList& tokens = *FTokens[FDepth];
    ++FDepth;
    Look look;
    try {
        Tokenise(text, tokens);
        if (tokens.count == 0) throw EListError();
        look = Examine(line, DispatchLine(FForm, unknown ? &FStandIn : target, tokens), tokens, true);
    } catch (const std::exception& e) {
        Add(line, Kind::ErrorBox, std::string("when this line runs, the game shows the error box \"") + e.what() + ".\"");
        look.finding = true;
    }
    --FDepth;
    return look;
}

void Checker::LookAtHandler(const HandlerSet& set) {
    if (!FSeenHandlers.insert({set.line, set.target, set.handler->word, set.lines}).second) return;
    if (set.target != nullptr) CheckNeverRuns(set);

    // The lines' own findings, kept aside: a split handler is one mistake, not one per token.
    std::vector<Finding> own;
    std::vector<Finding>* outer = FSink;
    FSink = &own;
    std::vector<Look> looks;
    for (const std::string& l : set.lines) looks.push_back(LookAtLine(l, set.line, set.target, set.target == nullptr));
    FSink = outer;

    const auto sign = std::find_if(looks.begin(), looks.end(), [](const Look& l) { return l.splitSign; });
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
    const std::string word(set.handler->word);
    std::string suggestion = word;
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        if (i > first && i <= last) continue;
        suggestion += "," + AsToken(i == first ? joined : set.lines[i]);
    }
    Add(set.line, Kind::SplitHandler,
        word + " gets " + std::to_string(set.lines.size()) + " lines, one per token: " + ListOf(set.lines) +
            "; a line of several words must be one quoted token, as in " + Shown(suggestion));
}

void Checker::CheckNeverRuns(const HandlerSet& set) {
    const HandlerDef* h = set.handler;
    std::size_t index = 0;
    while (index < FForm.FCharas.size() && FForm.FCharas[index].get() != set.target) ++index;
    if (index == FForm.FCharas.size() || h->RunsAt(index)) return;
    // Why, in the words of whose handlers the game runs.
    const std::string word(h->word);
    std::string why;
    if (h->runsFor == RunsFor::Player && index != 1)
        why = " of " + NameOf(set.target) + " never runs: only the player's " + word + " runs; set it with " +
              std::string(kPlayerName) + "." + word;
    else if (index == 0)
        why = " of the Start block never runs: the Start block is no character; give it to a character instead";
    else if (h->field == &TChara::OnTouch)
        why = " of the player never runs: " + word + " runs for the character that the player touches; give it to that "
              "character";
    else
        why = " of the player never runs: only characters after the player are tested for leaving their area";
    Add(set.line, Kind::HandlerNeverRuns, word + why);
}

void Checker::CheckBitmap(std::string_view file, int line) {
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

std::string Checker::NameOf(const TChara* c) const {
    if (const std::optional<std::size_t> i = FForm.IndexOf(*c))
        if (const auto name = FForm.FVariable->BlockNameOf(static_cast<std::int32_t>(*i))) return Shown(*name);
    return "the block without a name";
}

const NearestNames& Checker::WordsOfTheStage() {
    const std::uint64_t version = FForm.FVariable->BlockNamesVersion();
    if (FWordsVersion != version) {
        std::vector<std::string> words = BlockNames();
        for (const CommandDef& c : Commands()) words.emplace_back(c.word);
        for (const HandlerDef& h : Handlers()) words.emplace_back(h.word);
        FWords = NearestNames(std::move(words));
        FWordsVersion = version;
    }
    return FWords;
}

std::vector<std::string> Checker::BlockNames() const {
    std::vector<std::string> names;
    for (int e = 0; e < FForm.FVariable->Count(); ++e) {
        const std::string entry = FForm.FVariable->Entry(e);
        const std::string name = entry.substr(0, entry.find('='));
        if (FForm.FVariable->GetBlock(name) >= 0) names.push_back(name);
    }
    return names;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where a curly double quote stands in a line, as UTF-8 or as Shift-JIS; npos when none does.
std::size_t CurlyQuoteAt(std::string_view line) {
    if (IsValidUtf8(line)) {
        const std::size_t open = line.find("\xE2\x80\x9C");
        return open != std::string_view::npos ? open : line.find("\xE2\x80\x9D");
    }
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (!IsSjisLeadByte(b)) continue;
        const auto t = static_cast<unsigned char>(line[i + 1]);
        if (b == 0x81 && (t == 0x67 || t == 0x68)) return i;
        ++i;
    }
    return std::string_view::npos;
}

// The first word of text and the rest after its blanks.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
    std::size_t e = 0;
    while (e < text.size() && static_cast<unsigned char>(text[e]) > 0x20) ++e;
    return {text.substr(0, e), TrimBlanks(text.substr(e))};
}

}  // namespace

void Checker::LineCut(int at, std::string_view line) {
    TokenList kept;
    Tokenise(line, kept);
    if (kept.count == 0) return;  // no word at all: the line's error box says so
    const auto last = static_cast<std::size_t>(kept.count - 1);
    const WholeLineTokens whole = CountTokens(line, last);
    const std::string_view lastKept = kept[kept.count - 1];
    const bool lastIsCut = whole.tokenAt.size() != lastKept.size();
    if (whole.count == static_cast<std::size_t>(kept.count) && !lastIsCut) return;  // only blanks are lost
    // Tokens can be long: a word or two of them is enough to recognise.
    const auto shown = [](std::string_view token) {
        constexpr std::size_t kShownBytes = 24;
        return "`" + Shown(token.substr(0, kShownBytes)) + (token.size() > kShownBytes ? "..." : "") + "`";
    };
    std::string what = "it keeps " + std::to_string(kept.count) + " of its " + std::to_string(whole.count) +
                       " tokens, the last of them " + shown(lastKept);
    if (lastIsCut) what += ", cut from " + shown(whole.tokenAt);
    Add(at, Kind::LineCut,
        "this line is " + std::to_string(line.size()) + " bytes long, and the game reads only its first " +
            std::to_string(kMaxTokenisedBytes) + ": " + what + "; the rest is never read");
}

void Checker::LookAtTheFile() {
    std::string content;
    try {
        content = ReadFileAtMost(StageFileName(kStageName), kMaxStageFileBytes);
    } catch (const std::exception&) {
        return;  // the load has said so already
    }
    bool inBlock = false;
    std::map<std::string, int> named;  // folded block name -> its first tag line
    ForEachStageLine(content, [&](std::string_view line, std::size_t number) {
        const int at = static_cast<int>(number);
        if (at == 1 && line.starts_with(kByteOrderMark) && line.substr(kByteOrderMark.size()).starts_with(kTagMark))
            Add(at, Kind::TagMistake,
                "the file begins with a byte-order mark (as some editors save UTF-8), so this line is no tag line and "
                "its block is never opened; save the file without the mark (UTF-8 without BOM, or Shift-JIS)");
        if (IsBlankLine(line)) return;
        if (!line.starts_with(kTagMark)) {
            if (inBlock && line.size() > kMaxTokenisedBytes) LineCut(at, line);
            if (inBlock && CurlyQuoteAt(line) != std::string_view::npos)
                Add(at, Kind::CurlyQuote,
                    "this line has a curly quote, which the game reads as an ordinary character; write a straight double "
                    "quote (\") where one was meant");
            return;
        }
        const TagLine tag = ReadTagLine(line);
        const std::string shownLine = Shown(TrimBlanks(line));
        const bool tableTag = tag.isChr != tag.isEvt;
        if (tag.name.starts_with(kTagMark)) {
            if (inBlock)
                Add(at, Kind::DoubleSlash,
                    "a line that begins with / is a tag line, not a comment: \"" + shownLine +
                        "\" keeps the block going but makes it both a definition and a callable block");
            return;
        }
        if (tag.name.starts_with("*")) {
            inBlock = false;
            return;
        }
        inBlock = true;
        // A tag of the table written otherwise: "/chr Dog", "/ Chr Dog".
        if (!tableTag) {
            const auto [first, rest] = FirstWord(tag.name);
            for (const TagDef& t : Tags()) {
                if (!SameIgnoringAsciiCase(first, t.tag.substr(kTagMark.size()))) continue;
                const std::string meant = std::string(t.tag) + (rest.empty() ? "" : " " + Shown(rest));
                Add(at, Kind::TagMistake,
                    "\"" + shownLine + "\" opens a block named \"" + Shown(tag.name) + "\", which is both a definition and "
                    "a callable block (tags are exact: no blank after the /, letter case counts); did you mean " + meant + "?");
                return;
            }
        }
        // A fixed name in another letter case opens a new block that takes the name over.
        for (const std::string_view fixed : {kStartName, kPlayerName}) {
            if (tag.name == fixed) {
                if (fixed == kStartName && FStartTagLine == 0) FStartTagLine = at;
                if (fixed == kPlayerName && FPlayerTagLine == 0) FPlayerTagLine = at;
                return;
            }
            if (!SameIgnoringAsciiCase(tag.name, fixed)) continue;
            Add(at, Kind::TagMistake,
                "the fixed name " + std::string(fixed) + " is matched exactly, so this opens a new block named " +
                    Shown(tag.name) + ", which takes the name " + std::string(fixed) + " over from the " +
                    (fixed == kStartName ? "Start block" : "player") + "; did you mean " +
                    Shown(line.substr(0, line.find(tag.name))) + std::string(fixed) + "?");
            return;
        }
        if (tag.name.empty()) return;
        const std::string key = FoldName(tag.name);
        if (const auto earlier = named.find(key); earlier != named.end())
            Add(at, Kind::DuplicateName,
                Shown(tag.name) + " names the block of line " + std::to_string(earlier->second) +
                    " too: from here on the name means this later block, and the earlier one cannot be called by it");
        else
            named.emplace(key, at);
    });
}

void Checker::LookAtTheLoadedStage() {
    if (!FForm.Timer.Enabled()) return;  // a load that stopped: its error says what matters
    const TBitmap& map = *FForm.FDataMap;
    if (map.IsEmpty()) {
        if (!FLaterData)
            Add(FStartTagLine > 0 ? FStartTagLine : 1, Kind::NoMap,
                "the stage has no Data line, so it has no attribute map: the picture stays white and the player can "
                "never move; load one in the Start block, as in Data,map.bmp");
        return;
    }
    const TChara& player = *FForm.FPlayer;
    if (player.Type == TfmMain::TMoveType::Key) {
        const TColor at = map.Pixel(player.X, player.Y);
        if (at != clRed && at != clBlue) {
            const std::string where = std::to_string(player.X) + "," + std::to_string(player.Y);
            const std::string what = at == clInvalid
                                         ? "outside the attribute map (" + std::to_string(map.Width()) + " x " +
                                               std::to_string(map.Height()) + ")"
                                         : "on a map pixel of " + std::to_string(at & 0xFF) + "," + std::to_string((at >> 8) & 0xFF) +
                                               "," + std::to_string((at >> 16) & 0xFF) + ", which is a wall";
            const int pos = FSetBy[&player].Field(CharaField::Position);
            const int line = pos > 0 ? pos : FPlayerTagLine > 0 ? FPlayerTagLine : 1;
            Add(line, Kind::PlayerStuck,
                "the player starts at " + where + ", " + what +
                    ": it can only walk from a walkable pixel, red (255,0,0) or blue (0,0,255)");
        }
    }
    for (std::size_t i = 1; i < FForm.FCharas.size(); ++i) {
        const TChara& c = *FForm.FCharas[i];
        const SetBy& set = FSetBy[&c];
        const std::string name = NameOf(&c);
        const int touch = set.Handler(&TChara::OnTouch);
        const int out = set.Handler(&TChara::OnOut);
        if (i >= 2 && c.OnTouch && touch > 0 && !LaterSets(static_cast<CharaFields>(CharaField::Radius)) &&
            (c.Radius == 0 || player.Radius == 0))
            Add(touch, Kind::NeverTouched,
                "OnTouch of " + name + " never runs: " + (c.Radius == 0 ? name : std::string("the player")) +
                    " has no Radius, and a touch needs the radii of both");
        // The lower edge moves with the position, the area, the hot point, the sheet's cells and falling.
        const CharaFields edge = CharaField::Position | CharaField::Area | CharaField::HotPoint | CharaField::Sheet |
                                 CharaField::Type;
        if (i >= 2 && c.OnOut && out > 0 && !LaterSets(edge) && c.Type != TfmMain::TMoveType::Fall &&
            c.DrawBottom() < c.InBottom && c.InBottom > map.Height())
            Add(out, Kind::NeverOut,
                "OnOut of " + name + " never runs: its area's bottom, " + std::to_string(c.InBottom) +
                    ", lies below the map (" + std::to_string(map.Height()) + " high), and " + name +
                    " does not fall; set the bottom with In, or give it Type,Fall");
        if (c.ImageList == nullptr) continue;
        const std::optional<std::size_t> index = FForm.SheetIndexOf(c.ImageList);
        const SpriteSheet* sheet = index ? FForm.FImageLists[*index].get() : nullptr;
        const std::string file = sheet != nullptr ? Shown(sheet->file) : "its sheet";
        const std::string cell = std::to_string(c.CellWidth) + " x " + std::to_string(c.CellHeight);
        if (c.DrCount <= 0) {
            if (const int image = set.Field(CharaField::Sheet); image > 0)
                Add(image, Kind::NothingShown,
                    "cells of " + cell + " are taller than " + file + ", so no row of cells fits and " + name +
                        " shows nothing; give a cell height no larger than the sheet's");
            continue;
        }
        const int cells = c.ImageList->Count();
        const int columns = (cells + c.DrCount - 1) / c.DrCount;
        std::vector<std::int32_t> frames = c.Motion.empty() ? std::vector<std::int32_t>{0} : c.Motion;
        for (const std::int32_t f : frames) {
            const std::int64_t index = std::int64_t{f} * c.DrCount + c.Dr % c.DrCount;
            if (index >= 0 && index < cells) continue;
            const int motion = set.Field(CharaField::Motion), dr = set.Field(CharaField::Dr);
            if ((f < 0 || f >= columns) && motion > 0)
                Add(motion, Kind::NothingShown,
                    "frame " + std::to_string(f) + ": " + file + " has " + std::to_string(columns) + " columns of " + cell +
                        " cells (frames 0 to " + std::to_string(columns - 1) + "), so " + name +
                        " shows nothing in that frame");
            else if (dr > 0)
                Add(dr, Kind::NothingShown,
                    "row " + std::to_string(c.Dr) + ": " + file + " has " + std::to_string(c.DrCount) + " rows of " + cell +
                        " cells, so " + name + " shows nothing in frame " + std::to_string(f));
        }
    }
}

void Checker::LookAtLaterLines() {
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

void Checker::LookAtLines(const TStringList& lines, TChara* target, bool unknown) {
    for (int i = 0; i < lines.Count(); ++i) LookAtLine(lines.Item(i).text, lines.Item(i).line, target, unknown);
}

std::vector<Finding> Checker::TakeFindings() {
    std::vector<Finding> f = std::move(FFindings);
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    // A line that stopped the load needs no second word about its bitmap.
    std::set<int> stopped;
    for (const Finding& x : f)
        if (x.kind == Kind::ErrorBox) stopped.insert(x.line);
    std::erase_if(f, [&](const Finding& x) { return x.kind == Kind::BadBitmap && stopped.count(x.line) > 0; });
    return f;
}

}  // namespace

std::vector<Finding> CheckStage() {
    TApplication app;
    TfmMain form(app);
    std::int64_t stageBytes = 0;
    if (const auto path = FindStageFile(StageFileName(kStageName))) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(*path, ec);
        if (!ec) stageBytes = static_cast<std::int64_t>(std::min<std::uintmax_t>(size, kMaxStageFileBytes));
    }
    Checker checker(form, stageBytes);
    app.OnErrorBox = [&](const ErrorBox& box) { checker.ErrorBox(box.text); };
    app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
    form.Observer = &checker;
    app.Guard(&form.Timer, [&] { form.FormShow(); });
    checker.LookAtLaterLines();
    checker.LookAtTheFile();
    checker.LookAtTheLoadedStage();
    form.Observer = nullptr;
    return checker.TakeFindings();
}

std::string FormatFinding(const Finding& f, const std::string& stagePath) {
    std::string s = stagePath;
    if (f.line > 0) s += ":" + std::to_string(f.line);
    return s + (f.kind == Finding::Kind::ErrorBox ? ": error: " : ": warning: ") + f.text;
}

std::string FindingsJson(const std::vector<Finding>& findings, const std::string& stagePath) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"path\": " + JsonString(stagePath) + ", \"line\": " + (f.line > 0 ? std::to_string(f.line) : "null");
        out += ", \"column\": " + (f.column > 0 ? std::to_string(f.column) : "null");
        out += std::string(", \"severity\": \"") + (f.kind == Finding::Kind::ErrorBox ? "error" : "warning") + "\"";
        out += ", \"text\": " + JsonString(f.text);
        out += ", \"suggestion\": " + (f.suggestion ? JsonString(*f.suggestion) : "null") + "}";
    }
    return out + (findings.empty() ? "]\n" : "\n]\n");
}

int RunCheck(std::FILE* out, const std::string& stagePath, CheckFormat format) {
    const std::vector<Finding> findings = CheckStage();
    if (format == CheckFormat::Json) {
        std::fputs(FindingsJson(findings, stagePath).c_str(), out);
    } else {
        for (const Finding& f : findings) std::fprintf(out, "%s\n", FormatFinding(f, stagePath).c_str());
    }
    std::fflush(out);
    return findings.empty() ? 0 : 1;
}
