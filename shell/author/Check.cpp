// The stage checker. The load runs for real (definitions and the Start block, nothing shown),
// with the checker as the interpreter's observer: it hears what each line reached, or why it did
// nothing. Lines that only run later (handlers, callable blocks) are cut into tokens and decided
// by the interpreter's own dispatch, and never run. Arguments are judged by the language's table.
#include "shell/author/Check.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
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
#include "shell/platform/Errors.h"
#include "shell/platform/Files.h"
#include "shell/host/Dump.h"
#include "shell/host/Report.h"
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

// Why a token that is not empty is no number, in an author's words.
std::string WhyNoNumber(std::string_view token) {
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    for (std::size_t i = 0; i + 1 < token.size(); ++i) {
        const auto a = static_cast<unsigned char>(token[i]), b = static_cast<unsigned char>(token[i + 1]);
        const bool utf8 = a == 0xEF && b == 0xBC && i + 2 < token.size() &&
                          static_cast<unsigned char>(token[i + 2]) >= 0x90 && static_cast<unsigned char>(token[i + 2]) <= 0x99;
        if (utf8 || (a == 0x82 && b >= 0x4F && b <= 0x58)) return "full-width digits are letters to the game";
    }
    if (static_cast<unsigned char>(token.back()) <= 0x20) return "a blank after it counts";
    std::string_view t = token;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    const bool sign = !t.empty() && (t.front() == '-' || t.front() == '+');
    if (sign) t.remove_prefix(1);
    if (t.empty()) return "a sign without digits";
    if (sign && (t.front() == '$' || t.front() == 'x' || t.front() == 'X' || t.starts_with("0x") || t.starts_with("0X")))
        return "no sign may stand before a hexadecimal number";
    if (std::all_of(t.begin(), t.end(), isDigit)) return "it lies outside -2147483648 to 2147483647";
    if (isDigit(t.front())) return "text follows the digits";
    return "it does not begin with a digit";
}

// A byte that ends a token that is not quoted: a comma or a blank.
bool IsSeparator(char ch) { return ch == ',' || static_cast<unsigned char>(ch) <= 0x20; }

// The absolute value of a 32-bit number, as a 64-bit one.
std::int64_t Magnitude(std::int32_t v) { return std::llabs(static_cast<long long>(v)); }

// One handler command: whose handler (nullptr when the line's target is only known when it
// runs), which one, and its lines.
struct HandlerSet {
    int line;
    TChara* target;
    const HandlerDef* handler;
    std::vector<std::string> lines;
    bool top = false;  // set by a stage line as written, not by a handler's line
};

class Checker final : public ScriptObserver {
public:
    Checker(TfmMain& form, std::int64_t stageBytes) : FForm(form), FStandIn(form) {
        FSuggestionEffort = kSuggestionEffortPerStageByte * stageBytes;
    }

    // The load's lines, as they run.
    void LineStarting(int line) override {
        FRunningLine = line;
        if (FRunning) LineStartingInRun(line);
    }
    void LineStartingInRun(int line);
    void LineDispatched(int line, const Dispatch& d, const TokenList& tokens) override {
        if (FRunning) return;
        FTop = true;
        Examine(line, d, tokens, false);
    }

    // The load showed an error box; the line that was running caused it.
    void ErrorBox(const ::ErrorBox& box) {
        if (FRunning) return RunErrorBox(box);
        if (FRunningLine > 0)
            Add(FRunningLine, Kind::ErrorBox,
                "loading stops at this line with the error box \"" + box.text + "\"; the rest of the stage does not run" +
                    WhyNotLoaded(box.error));
        else
            Add(0, Kind::ErrorBox, "the stage cannot be loaded: error box \"" + box.text + "\"");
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
    void Add(int line, Kind kind, std::string text, std::optional<std::string> suggestion) {
        FSink->push_back({line, kind, std::move(text), 0, std::move(suggestion)});
    }
    // The stage line as written, when the line being looked at is one (not a handler's line).
    std::optional<std::string_view> RawLine(int line) const;
    // What a command line does that its author may not mean: its effect on whom it targets.
    void CheckEffect(int line, const Dispatch& d, const TokenList& tokens);
    // The tokens after the ones the command reads.
    void CheckExtraTokens(int line, const CommandDef& command, const TokenList& tokens);
    // Why a bitmap cannot be loaded, as the window says it, and the nearest file of the folder.
    std::string WhyNotLoaded(const std::exception& e);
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
    bool CheckNeverRuns(const HandlerSet& set);  // true when the handler never runs
    bool FInDeadHandler = false;                 // looking at the lines of such a handler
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
    std::map<std::string, std::string, std::less<>> FBitmaps;  // file -> what its error box says, "" when it loads

public:
    // The stage file as read, and its lines by number, for suggestions made from a line's text.
    std::string FContent;
    std::map<int, std::string_view> FLineText;
    bool FTop = true;  // the line being looked at is a stage line as written
    std::set<int> FCurlyLines;
    std::set<const HandlerDef*> FLaterHandlers;  // handlers that lines running later set
    std::map<std::size_t, int> FTagLineOf;       // index in FCharas -> the tag line that opened it
    std::unordered_set<std::string> FMentioned;  // every name a line can reach, folded
    std::string FBackFile;                       // the background the load left, as named
    int FBackLine = 0;
    int FDataLine = 0;
    // The run of --check --run: the tick it is at, and what it saw.
    std::int64_t FTick = 0;
    bool FRunning = false;
    struct Streak {
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    std::map<int, Streak> FLineStreaks;
    std::set<std::pair<int, std::string>> FRunErrors;  // a stage line -> the ticks on which it last ran without a gap
    void RunErrorBox(const ::ErrorBox& box);
    void LookAtTheRun(std::int64_t ticks, const std::map<std::size_t, std::int64_t>& outside);
    // Names of blocks that no line reaches, blocks that call each other in a ring.
    void LookAtTheCalls();
    // The pictures: sheets, the background and the map.
    void LookAtThePictures();
    void LookAtTextOf(int at, std::string_view line);
    void Mention(std::string_view token, int depth);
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
            CheckExtraTokens(line, c, tokens);
            CheckEffect(line, d, tokens);
            if (!later && c.scene == SceneEffect::Background) {
                FBackFile = std::string(tokens[1]);
                FBackLine = line;
            }
            if (!later && c.scene == SceneEffect::AttributeMap) FDataLine = line;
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
            HandlerSet set{line, d.target == &FStandIn ? nullptr : d.target, d.handler, {}, FTop};
            for (int k = 1; k < tokens.count; ++k) set.lines.emplace_back(tokens[k]);
            if (later) {
                FLaterHandlers.insert(d.handler);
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
            if (const auto dot = d.word.find('.'); dot != std::string_view::npos) {
                Add(line, Kind::ExtraDot,
                    "only the first \".\" of a word splits it, so " + word + " is tried as one block name and the line "
                    "does nothing; name the target once, as in " + Shown(d.word.substr(dot + 1)) + " on a line of the "
                    "block that should act");
                return;
            }
            // Only a word with bytes beyond ASCII can be a name saved in another encoding.
            const bool ascii = std::all_of(d.word.begin(), d.word.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
            for (const std::string& name : ascii ? std::vector<std::string>() : BlockNames())
                if (name != d.word && Shown(name) == word) {
                    Add(line, Kind::MixedEncoding,
                        word + " looks like the block name " + Shown(name) + ", but the two are saved in different "
                        "encodings (UTF-8 and Shift-JIS), so they are different names and this line does nothing; "
                        "save the whole file in one encoding");
                    return;
                }
            const std::string near = WordsOfTheStage().Nearest(d.word, &FSuggestionEffort);
            const std::string hint = near.empty() ? "" : SameIgnoringAsciiCase(near, d.word)
                                                             ? "; did you mean `" + Shown(near) + "`? (letter case counts)"
                                                             : "; did you mean `" + Shown(near) + "`?";
            std::optional<std::string> paste;
            if (const auto raw = RawLine(line); raw && !near.empty())
                if (const auto at = raw->find(d.word); at != std::string_view::npos)
                    paste = std::string(raw->substr(0, at)) + near + std::string(raw->substr(at + d.word.size()));
            Add(line, Kind::UnknownWord, word + " is neither a command nor a block; this line does nothing" + hint,
                std::move(paste));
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
                        Shown(token) + " is not a number (" + WhyNoNumber(token) + "), so the command uses its default, " +
                            std::to_string(arg.def) + ", in its place; write decimal digits, or hexadecimal as $1F");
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

std::optional<std::string_view> Checker::RawLine(int line) const {
    if (!FTop) return std::nullopt;
    const auto it = FLineText.find(line);
    if (it == FLineText.end()) return std::nullopt;
    return it->second;
}

void Checker::CheckExtraTokens(int line, const CommandDef& command, const TokenList& tokens) {
    if (command.args.empty() ? false : command.args.back().kind == ArgKind::Frames) return;
    int read = 1 + static_cast<int>(command.args.size());
    int count = tokens.count;
    if (count > read && tokens[count - 1].empty()) --count;  // "Hide," ends with an empty token: no mistake
    if (count <= read) return;
    std::vector<std::string> extra;
    for (int k = read; k < count; ++k) extra.emplace_back(tokens[k]);
    const std::string_view first = tokens[0];
    const std::string word(command.word);
    // "Back=my bg.bmp": the value of the "=" form ends at the first blank or comma.
    if (const auto eq = first.find('='); eq != std::string_view::npos) {
        std::optional<std::string> paste;
        if (const auto raw = RawLine(line))
            if (const auto at = raw->find('='); at != std::string_view::npos)
                paste = std::string(raw->substr(0, at)) + "," + AsToken(TrimBlanks(raw->substr(at + 1)));
        Add(line, Kind::EqualsValueCut,
            "the value after \"=\" ends at the first blank or comma, so " + word + " takes " +
                (tokens[1].empty() ? std::string("an empty value") : "`" + Shown(tokens[1]) + "`") + " and ignores " +
                ListOf(extra) + "; write the value as a quoted token after a comma" +
                (paste ? ", as in " + Shown(*paste) : std::string()),
            paste);
        return;
    }
    Add(line, Kind::ExtraTokens,
        word + " reads " + (command.args.empty() ? std::string("no arguments") : std::string(command.arguments)) +
            ", so it ignores " + ListOf(extra) + "; remove " + (extra.size() == 1 ? "it" : "them") +
            " or put them on a line of their own");
}

void Checker::CheckEffect(int line, const Dispatch& d, const TokenList& tokens) {
    if (FInDeadHandler) return;
    const CommandDef& c = *d.command;
    TChara* t = d.target;
    const TChara* player = FForm.FPlayer;
    const bool known = t != nullptr && t != &FStandIn;
    const std::string word(c.word);
    if (known && t == FForm.FStart && c.needsTarget) {
        Add(line, Kind::StartIsNoCharacter,
            word + " on the Start block does nothing you can see: the Start block is never drawn nor moved; give it to "
                   "a character, as in " + std::string(kPlayerName) + "." + word);
        return;
    }
    const auto number = [&](int k, std::int32_t def) {
        return k < tokens.count ? ParseNumber(tokens[k]).value_or(def) : def;
    };
    if (c.showing == Showing::Hides && known && t == player)
        Add(line, Kind::HidePlayer,
            "Hide on the player does not hide it: the player is still drawn and still moves; move it out of the "
            "way with Pos instead");
    if (c.Sets(CharaField::HotPoint) && c.args.size() >= 2) {
        const std::int32_t hx = number(1, c.args[0].def), hy = number(2, c.args[1].def);
        if (Magnitude(hx) > 1 || Magnitude(hy) > 1)
            Add(line, Kind::HotPointFar,
                "a hot point of " + std::to_string(hx) + "," + std::to_string(hy) + " lies outside the sprite (-1 is its "
                "left or top edge, 1 its right or bottom edge), so the sprite is drawn " +
                    std::to_string(std::max(Magnitude(hx), Magnitude(hy)) / 2) + " cells or more away from its "
                    "position; this may be meant, but usually HotPt is -1, 0 or 1 each way");
    }
    if (c.Sets(CharaField::Length) && !c.args.empty()) {
        const std::int32_t v = number(1, c.args[0].def);
        if (v <= 0)
            Add(line, Kind::StepLength,
                "a Length of " + std::to_string(v) + (v == 0 ? " makes no step: the player does not move, and a falling "
                                                              "character stands still"
                                                            : " steps backwards: the player moves against its keys, and a "
                                                              "falling character rises") +
                    "; this may be meant");
    }
    if (c.Sets(CharaField::Type) && tokens.count >= 2) {
        const MoveTypeDef* type = FindMoveType(tokens[1]);
        if (type == nullptr) return;
        using M = TfmMain::TMoveType;
        if (type->type == M::Horz || type->type == M::Vert || type->type == M::Random)
            Add(line, Kind::TypeNoEffect,
                "Type " + std::string(type->word) + " is stored but moves nothing: the character stays where it is, as "
                "with Stop; only Key (the player) and Fall move");
        else if (type->type == M::Key && known && t != player)
            Add(line, Kind::TypeNoEffect,
                "Type Key moves only the player: " + NameOf(t) + " stays where it is");
        else if (type->type == M::Fall && known && t == player)
            Add(line, Kind::TypeNoEffect,
                "the player of Type Fall neither falls nor follows the keys: only the other characters fall");
    }
}

std::string Checker::WhyNotLoaded(const std::exception& e) {
    std::string why = "; " + ErrorCause(e, StageFileName(kStageName));
    const auto* open = dynamic_cast<const EFOpenError*>(&e);
    if (open == nullptr || open->FileName().empty()) return why;
    // The nearest file of the folder the name points into.
    namespace fs = std::filesystem;
    const fs::path named = open->FileName();
    std::vector<std::string> files;
    std::error_code ec;
    constexpr int kMaxFilesLookedAt = 10'000;
    int seen = 0;
    for (fs::directory_iterator it(named.parent_path().empty() ? fs::path(".") : named.parent_path(), ec);
         !ec && it != fs::directory_iterator() && seen < kMaxFilesLookedAt; it.increment(ec), ++seen)
        if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
    std::sort(files.begin(), files.end());
    const std::string near = NearestNames(std::move(files)).Nearest(named.filename().string());
    if (!near.empty()) why += "; did you mean `" + Shown((named.parent_path() / near).string()) + "`?";
    return why;
}

Checker::Look Checker::LookAtLine(std::string_view text, int line, TChara* target, bool unknown) {
    if (IsScriptBlank(text)) return {};
    // A handler line looks at its handler's lines before it returns: one token list a level.
    if (FDepth == FTokens.size()) FTokens.push_back(std::make_unique<TokenList>());
    TokenList& tokens = *FTokens[FDepth];
    ++FDepth;
    const bool wasTop = FTop;
    FTop = FDepth == 1;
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
    FTop = wasTop;
    return look;
}

void Checker::LookAtHandler(const HandlerSet& set) {
    if (!FSeenHandlers.insert({set.line, set.target, set.handler->word, set.lines}).second) return;
    // The lines of a handler that never runs: what they would do to whom is moot.
    const bool wasDead = FInDeadHandler;
    if (set.target != nullptr) FInDeadHandler = CheckNeverRuns(set) || wasDead;

    // The lines' own findings, kept aside: a split handler is one mistake, not one per token.
    std::vector<Finding> own;
    std::vector<Finding>* outer = FSink;
    FSink = &own;
    std::vector<Look> looks;
    for (const std::string& l : set.lines) looks.push_back(LookAtLine(l, set.line, set.target, set.target == nullptr));
    FSink = outer;
    FInDeadHandler = wasDead;

    const auto sign = std::find_if(looks.begin(), looks.end(), [](const Look& l) { return l.splitSign; });
    // A line with curly quotes is cut where straight ones were meant: its own finding gives the
    // line with straight quotes, and what its pieces would do is moot.
    if (set.top && FCurlyLines.count(set.line) > 0) return;  // its lines are cut by the quotes it lacks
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
    // The whole line to paste: the line's own first word (a prefix with it), then the handler's lines.
    std::optional<std::string> paste;
    if (const auto raw = set.top ? RawLine(set.line) : std::nullopt) {
        std::size_t b = 0;
        while (b < raw->size() && static_cast<unsigned char>((*raw)[b]) <= 0x20) ++b;
        std::size_t e = b;
        while (e < raw->size() && !IsSeparator((*raw)[e])) ++e;
        const std::string_view first = raw->substr(b, e - b);
        if (first.ends_with(word) && first.find('=') == std::string_view::npos && first.find('"') == std::string_view::npos)
            paste = Shown(std::string(raw->substr(0, e)) + suggestion.substr(word.size()));
    }
    Add(set.line, Kind::SplitHandler,
        word + " gets " + std::to_string(set.lines.size()) + " lines, one per token: " + ListOf(set.lines) +
            "; a line of several words must be one quoted token, as in " + Shown(suggestion),
        paste);
}

bool Checker::CheckNeverRuns(const HandlerSet& set) {
    const HandlerDef* h = set.handler;
    std::size_t index = 0;
    while (index < FForm.FCharas.size() && FForm.FCharas[index].get() != set.target) ++index;
    if (index == FForm.FCharas.size() || h->RunsAt(index)) return false;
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
    return true;
}

void Checker::CheckBitmap(std::string_view file, int line) {
    auto it = FBitmaps.find(file);
    if (it == FBitmaps.end()) {
        std::string error;
        try {
            TBitmap bmp;
            bmp.LoadFromFile(std::string(file));
        } catch (const std::exception& e) {
            error = std::string(e.what()) + ".\"" + WhyNotLoaded(e);
        }
        it = FBitmaps.emplace(std::string(file), error).first;
    }
    if (!it->second.empty())
        Add(line, Kind::BadBitmap,
            Shown(file) + " cannot be loaded: when this line runs, the game shows the error box \"" + it->second);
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
    try {
        FContent = ReadFileAtMost(StageFileName(kStageName), kMaxStageFileBytes);
    } catch (const std::exception&) {
        return;  // the load has said so already
    }
    const std::string_view content = FContent;
    if (content.starts_with(kByteOrderMark) && content.substr(kByteOrderMark.size()).starts_with(kTagMark))
        Add(1, Kind::TagMistake,
            "the file begins with a byte-order mark (as some editors save UTF-8), so this line is no tag line and "
            "its block is never opened; save the file without the mark (UTF-8 without BOM, or Shift-JIS)");
    if (const auto nul = content.find('\0'); nul != std::string_view::npos) {
        int at = 1;
        ForEachStageLine(content.substr(0, nul), [&](std::string_view, std::size_t number) { at = static_cast<int>(number); });
        Add(at, Kind::NulByte,
            "this line holds a NUL byte (a zero byte, as a file saved as UTF-16 or joined with a binary file has), and "
            "the stage ends there: the " + std::to_string(content.size() - nul) + " bytes after it are never read; "
            "save the stage as plain text");
    }
    std::map<std::string, int> named;  // folded block name -> its first tag line
    std::size_t blocks = 2;            // the next new block's index: Start and Player come first
    const auto onTag = [&](const TagLine& tag, TagBlock block, std::size_t number, std::string_view line, bool wasInBlock) {
        const int at = static_cast<int>(number);
        const std::string shownLine = Shown(TrimBlanks(line));
        const bool tableTag = tag.isChr != tag.isEvt;
        if (block == TagBlock::Same) {
            if (wasInBlock)
                Add(at, Kind::DoubleSlash,
                    "a line that begins with / is a tag line, not a comment: \"" + shownLine +
                        "\" keeps the block going but makes it both a definition and a callable block");
            return;
        }
        if (block == TagBlock::None) return;
        if (block == TagBlock::Start && FStartTagLine == 0) FStartTagLine = at;
        if (block == TagBlock::Player && FPlayerTagLine == 0) FPlayerTagLine = at;
        if (block != TagBlock::New) return;
        FTagLineOf[blocks++] = at;
        // A tag of the table written otherwise: "/chr Dog", "/ Chr Dog".
        if (!tableTag) {
            const auto [first, rest] = FirstWord(tag.name);
            for (const TagDef& t : Tags()) {
                if (!SameIgnoringAsciiCase(first, t.tag.substr(kTagMark.size()))) continue;
                const std::string meant = std::string(t.tag) + (rest.empty() ? "" : " " + Shown(rest));
                Add(at, Kind::TagMistake,
                    "\"" + shownLine + "\" opens a block named \"" + Shown(tag.name) + "\", which is both a definition and "
                    "a callable block (tags are exact: no blank after the /, letter case counts); did you mean " + meant + "?",
                    meant);
                return;
            }
        }
        // A fixed name in another letter case opens a new block that takes the name over.
        for (const std::string_view fixed : {kStartName, kPlayerName}) {
            if (!SameIgnoringAsciiCase(tag.name, fixed)) continue;
            const std::string meant = Shown(line.substr(0, line.find(tag.name))) + std::string(fixed);
            Add(at, Kind::TagMistake,
                "the fixed name " + std::string(fixed) + " is matched exactly, so this opens a new block named " +
                    Shown(tag.name) + ", which takes the name " + std::string(fixed) + " over from the " +
                    (fixed == kStartName ? "Start block" : "player") + "; did you mean " + meant + "?",
                meant);
            return;
        }
        if (tag.name.empty()) {
            if (tag.isEvt && !tag.isChr)
                Add(at, Kind::EmptyEventName,
                    "this /Evt block has no name, so no line can ever call it; write its name after the tag, as in /Evt Jump");
            return;
        }
        if (tag.isEvt) {
            const std::string name = Shown(tag.name);
            std::string why;
            if (tag.name.find('=') != std::string_view::npos)
                why = "a name with \"=\" is never found: a line's word ends at its \"=\"";
            else if (tag.name.find('.') != std::string_view::npos)
                why = "a line's word is cut at its first \".\", so the name is never read whole";
            else if (tag.name.starts_with(kHandlerPrefix))
                why = "a word that begins with On always goes to the handlers, never to a block";
            else if (const CommandDef* c = FindCommand(tag.name); c != nullptr && c->minTokens <= 1)
                why = "the command " + name + " takes every line that begins with it";
            if (!why.empty())
                Add(at, Kind::UncallableName, "the block " + name + " can never be called by its name: " + why +
                                                  "; give it another name");
        }
        const std::string key = FoldName(tag.name);
        if (const auto earlier = named.find(key); earlier != named.end())
            Add(at, Kind::DuplicateName,
                Shown(tag.name) + " names the block of line " + std::to_string(earlier->second) +
                    " too: from here on the name means this later block, and the earlier one cannot be called by it");
        else
            named.emplace(key, at);
    };
    ForEachBlockLine(content, onTag, [&](std::string_view line, std::size_t number) {
        const int at = static_cast<int>(number);
        FLineText.emplace(at, line);
        if (line.size() > kMaxTokenisedBytes) LineCut(at, line);
        LookAtTextOf(at, line);
    });
}

namespace {

// The line with its curly double quotes made straight, in the encoding the line has.
std::string Straightened(std::string_view line) {
    std::string s;
    const bool utf8 = IsValidUtf8(line);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string_view rest = line.substr(i);
        if (utf8 && (rest.starts_with("\xE2\x80\x9C") || rest.starts_with("\xE2\x80\x9D"))) {
            s += '"';
            i += 2;
            continue;
        }
        const auto b = static_cast<unsigned char>(line[i]);
        if (!utf8 && IsSjisLeadByte(b) && i + 1 < line.size()) {
            const auto t = static_cast<unsigned char>(line[i + 1]);
            if (b == 0x81 && (t == 0x67 || t == 0x68)) s += '"';
            else s += line.substr(i, 2);
            ++i;
            continue;
        }
        s += line[i];
    }
    return s;
}

// The line with its full-width forms of printable ASCII (and the ideographic space) made plain,
// and what was changed: whether a separator (a comma or a blank) was among them.
struct PlainForm {
    std::string line;
    int changed = 0;
    bool separator = false;
};
PlainForm FullWidthMadePlain(std::string_view line) {
    PlainForm p;
    const bool utf8 = IsValidUtf8(line);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (utf8 && b == 0xE3 && line.substr(i).starts_with("\xE3\x80\x80")) {
            p.line += ' ';
            ++p.changed;
            p.separator = true;
            i += 2;
            continue;
        }
        if (utf8 && (b == 0xEF) && i + 2 < line.size()) {
            // U+FF01..U+FF5E: EF BC 81..BF and EF BD 80..9E stand for "!".."~".
            const auto t = static_cast<unsigned char>(line[i + 1]), u = static_cast<unsigned char>(line[i + 2]);
            int ascii = 0;
            if (t == 0xBC && u >= 0x81 && u <= 0xBF) ascii = u - 0x81 + 0x21;
            if (t == 0xBD && u >= 0x80 && u <= 0x9E) ascii = u - 0x80 + 0x60;
            if (ascii != 0) {
                p.line += static_cast<char>(ascii);
                ++p.changed;
                p.separator = p.separator || ascii == ',';
                i += 2;
                continue;
            }
        }
        if (!utf8 && IsSjisLeadByte(b) && i + 1 < line.size()) {
            const auto t = static_cast<unsigned char>(line[i + 1]);
            int ascii = 0;
            if (b == 0x81 && t == 0x40) ascii = ' ';
            if (b == 0x81 && t == 0x43) ascii = ',';
            if (b == 0x82 && t >= 0x4F && t <= 0x58) ascii = '0' + (t - 0x4F);
            if (b == 0x82 && t >= 0x60 && t <= 0x79) ascii = 'A' + (t - 0x60);
            if (b == 0x82 && t >= 0x81 && t <= 0x9A) ascii = 'a' + (t - 0x81);
            if (ascii != 0) {
                p.line += static_cast<char>(ascii);
                ++p.changed;
                p.separator = p.separator || ascii == ' ' || ascii == ',';
            } else {
                p.line += line.substr(i, 2);
            }
            ++i;
            continue;
        }
        p.line += line[i];
    }
    return p;
}

}  // namespace

void Checker::LookAtTextOf(int at, std::string_view line) {
    const std::string_view read = line.substr(0, kMaxTokenisedBytes);
    if (CurlyQuoteAt(line) != std::string_view::npos) {
        FCurlyLines.insert(at);
        const std::string straight = Straightened(line);
        Add(at, Kind::CurlyQuote,
            "this line has a curly quote, which the game reads as an ordinary character; write a straight double quote "
            "(\") where one was meant, as in " + Shown(straight),
            Shown(straight));
    }
    if (IsValidUtf8(line) && line.find("\xC2\xA0") != std::string_view::npos) {
        std::string plain(line);
        for (std::size_t p = plain.find("\xC2\xA0"); p != std::string::npos; p = plain.find("\xC2\xA0", p))
            plain.replace(p, 2, " ");
        Add(at, Kind::NoBreakSpace,
            "this line has a no-break space, which the game reads as an ordinary character, not as a blank between "
            "words; write a plain blank, as in " + Shown(plain),
            Shown(plain));
    }
    // Full-width forms: a comma or a blank that separates nothing, or a keyword that is none.
    const PlainForm plain = FullWidthMadePlain(line);
    if (plain.changed > 0) {
        TokenList tokens;
        Tokenise(plain.line, tokens);
        std::string_view word = tokens.count > 0 ? tokens[0] : std::string_view();
        word = word.substr(0, word.find('='));
        if (const auto dot = word.find('.'); dot != std::string_view::npos) word = word.substr(dot + 1);
        if (plain.separator || FindCommand(word) != nullptr || FindHandler(word) != nullptr)
            Add(at, Kind::FullWidth,
                "this line has full-width characters (" + std::to_string(plain.changed) + "), which the game reads as "
                "letters: a full-width comma or blank separates nothing, full-width digits are no number and a "
                "full-width keyword is no command; write them plain, as in " + Shown(plain.line),
                Shown(plain.line));
    }
    // The quotes, as the tokens are cut: a quoted token that never closes, or text right after one.
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < read.size() && static_cast<unsigned char>(read[i]) <= 0x20) ++i;
    };
    skipBlanks();
    while (i < read.size()) {
        if (read[i] == '"') {
            const std::size_t open = i++;
            bool closed = false;
            while (i < read.size()) {
                if (read[i] == '"' && i + 1 < read.size() && read[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                if (read[i++] == '"') {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                Add(at, Kind::UnclosedQuote,
                    "the quote at column " + std::to_string(open + 1) + " is never closed, so its token runs to the end "
                    "of the line, commas and all; close it with a \" where the token ends");
                return;
            }
            if (i < read.size() && !IsSeparator(read[i])) {
                std::size_t e = i;
                while (e < read.size() && !IsSeparator(read[e]) && read[e] != '"') ++e;
                Add(at, Kind::TextAfterQuote,
                    "the closing quote before column " + std::to_string(i + 1) + " ends its token, so `" +
                        Shown(read.substr(i, e - i)) + "` right after it is a token of its own; put it inside the "
                        "quotes, or a comma between");
                return;
            }
        } else {
            while (i < read.size() && !IsSeparator(read[i])) ++i;
        }
        skipBlanks();
        if (i < read.size() && read[i] == ',') {
            ++i;
            skipBlanks();
        }
    }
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
    // The Shift latch: a handler without its partner.
    const SetBy& playerSet = FSetBy[&player];
    const bool laterShift = FLaterHandlers.count(HandlerFor(&TChara::OnShift)) > 0;
    const bool laterNoShift = FLaterHandlers.count(HandlerFor(&TChara::OnNoShift)) > 0;
    if (player.OnShift && !player.OnNoShift && !laterNoShift)
        if (const int at = playerSet.Handler(&TChara::OnShift); at > 0)
            Add(at, Kind::ShiftOnce,
                "the player has OnShift but no OnNoShift: OnShift runs at the first Shift of the session and never again "
                "(not even after a reload), because only OnNoShift makes it ready again; give the player an OnNoShift, "
                "even one that undoes what OnShift did");
    if (player.OnNoShift && !player.OnShift && !laterShift)
        if (const int at = playerSet.Handler(&TChara::OnNoShift); at > 0)
            Add(at, Kind::NoShiftNever,
                "the player has OnNoShift but no OnShift: OnNoShift runs only after OnShift has run, so it never runs; "
                "give the player an OnShift");
    for (std::size_t i = 1; i < FForm.FCharas.size(); ++i) {
        const TChara& c = *FForm.FCharas[i];
        const SetBy& set = FSetBy[&c];
        const std::string name = NameOf(&c);
        const int tagLine = i == 1 ? FPlayerTagLine : FTagLineOf.count(i) > 0 ? FTagLineOf.at(i) : 0;
        const auto fieldLine = [&](CharaField f) {
            const int at = set.Field(f);
            return at > 0 ? at : tagLine;
        };
        if (c.OnEnd && c.Motion.empty() && !LaterSets(static_cast<CharaFields>(CharaField::Motion)))
            if (const int at = set.Handler(&TChara::OnEnd); at > 0)
                Add(at, Kind::EndEveryTick,
                    "OnEnd of " + name + " runs on every tick while " + name + " is " +
                        (i == 1 ? std::string("moving") : std::string("shown")) +
                        ": it has no Motion, so every step ends its table; give it a Motion, as in Motion,0,1,2");
        if (i >= 2 && set.Field(CharaField::Length) > 0 && c.Type != TfmMain::TMoveType::Fall &&
            !LaterSets(static_cast<CharaFields>(CharaField::Type)))
            Add(set.Field(CharaField::Length), Kind::LengthNoEffect,
                "Length has no effect on " + name + ": only the player's steps and falling use it, and " + name +
                    " does not fall; this may be meant for a Type,Fall that comes later");
        const CharaFields moves = CharaField::Position | CharaField::Type | CharaField::Visible;
        if (i >= 2 && c.Visible && c.Type == TfmMain::TMoveType::Fall && !c.OnOut && !LaterSets(moves) &&
            FLaterHandlers.count(HandlerFor(&TChara::OnOut)) == 0)
            Add(fieldLine(CharaField::Type), Kind::FallsForGood,
                name + " falls and has no OnOut, and no line moves it back: it falls out of the picture and never comes "
                "back; this may be meant, else give it an OnOut that puts it back with Pos");
        if (i >= 2 && c.Visible && !map.IsEmpty() && !LaterSets(CharaField::Position | CharaField::HotPoint | CharaField::Sheet)) {
            const std::int64_t left = c.DrawLeft(), top = c.DrawTop();
            const bool outside = left >= map.Width() || top >= map.Height() || left + c.CellWidth <= 0 ||
                                 (top + c.CellHeight <= 0 && c.Type != TfmMain::TMoveType::Fall);
            if (outside)
                Add(fieldLine(CharaField::Position), Kind::OutsideMap,
                    name + " stands at " + std::to_string(c.X) + "," + std::to_string(c.Y) + ", so its sprite lies wholly "
                    "outside the map (" + std::to_string(map.Width()) + " x " + std::to_string(map.Height()) +
                    ") and is never seen; this may be meant");
        }
        if (i >= 2 && c.Type == TfmMain::TMoveType::Fall && c.OnOut &&
            std::int64_t{c.InBottom} > std::int64_t{map.Height()} + c.CellHeight && !LaterSets(static_cast<CharaFields>(CharaField::Area)))
            Add(fieldLine(CharaField::Area), Kind::FallsOutOfSight,
                name + " falls out of sight " + std::to_string(std::int64_t{c.InBottom} - map.Height() - c.CellHeight) +
                    " pixels before its OnOut runs: its area's bottom, " + std::to_string(c.InBottom) +
                    ", lies more than a cell below the map (" + std::to_string(map.Height()) +
                    " high); this may be meant, else set the bottom with In");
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
        bool shownNothing = false;
        for (const std::int32_t f : frames) {
            const std::int64_t index = std::int64_t{f} * c.DrCount + c.Dr % c.DrCount;
            if (index >= 0 && index < cells) continue;
            shownNothing = true;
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
        if (!shownNothing && (c.Dr < 0 || c.Dr >= c.DrCount) && set.Field(CharaField::Dr) > 0 && !LaterSets(static_cast<CharaFields>(CharaField::Dr))) {
            const std::int32_t row = c.Dr % c.DrCount;
            if (row >= 0)
                Add(set.Field(CharaField::Dr), Kind::DrOutsideRows,
                    "Dr " + std::to_string(c.Dr) + ": " + file + " has " + std::to_string(c.DrCount) + " rows, so " + name +
                        " shows row " + std::to_string(row) + " (the remainder of " + std::to_string(c.Dr) + " by " +
                        std::to_string(c.DrCount) + "); write Dr," + std::to_string(row));
            else
                Add(set.Field(CharaField::Dr), Kind::DrOutsideRows,
                    "Dr " + std::to_string(c.Dr) + " is below 0, so " + name + " shows row " + std::to_string(c.DrCount + row) +
                        " of the frame before the one meant (the sheet's cells run down each column); write Dr," +
                        std::to_string(c.DrCount + row) + " for that row of the frame meant");
        }
    }
}

namespace {

// A colour's distance from another, channel by channel, summed.
int ColourSteps(TColor a, TColor b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}
// "Within a few steps": the colour an anti-aliasing or a lossy save makes of an exact one.
constexpr int kFewSteps = 96;

// Pixels near the mask colour that touch an exactly transparent one: the fringe of a sprite drawn
// with soft edges.
std::int64_t MaskFringe(const TBitmap& bmp) {
    std::int64_t count = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor p = bmp.Pixel(x, y);
            if (p == clYellow || ColourSteps(p, clYellow) > kFewSteps) continue;
            if (bmp.Pixel(x - 1, y) == clYellow || bmp.Pixel(x + 1, y) == clYellow || bmp.Pixel(x, y - 1) == clYellow ||
                bmp.Pixel(x, y + 1) == clYellow)
                ++count;
        }
    return count;
}

// Whether a 32-bit BMP file holds an alpha channel that varies: its fourth bytes differ.
bool HasVaryingAlpha(const std::string& bytes) {
    const auto u16 = [&](std::size_t o) {
        return o + 2 <= bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[o]) |
                                                             (static_cast<unsigned char>(bytes[o + 1]) << 8))
                                     : 0u;
    };
    const auto u32 = [&](std::size_t o) { return u16(o) | (u16(o + 2) << 16); };
    if (bytes.size() < 54 || u16(28) != 32) return false;
    const std::size_t offset = u32(10);
    if (offset >= bytes.size()) return false;
    const std::size_t n = (bytes.size() - offset) / 4;
    for (std::size_t i = 1; i < n; ++i)
        if (bytes[offset + 4 * i + 3] != bytes[offset + 3]) return true;
    return false;
}

}  // namespace

void Checker::LookAtThePictures() {
    if (!FForm.Timer.Enabled()) return;
    const TBitmap& map = *FForm.FDataMap;
    // The map: walls that look like walkable colours, or no walkable pixel at all.
    if (!map.IsEmpty() && FDataLine > 0) {
        std::int64_t near = 0, walkable = 0;
        for (int y = 0; y < map.Height(); ++y)
            for (int x = 0; x < map.Width(); ++x) {
                const TColor p = map.Pixel(x, y);
                if (p == clRed || p == clBlue) ++walkable;
                else if (ColourSteps(p, clRed) <= kFewSteps || ColourSteps(p, clBlue) <= kFewSteps) ++near;
            }
        const bool walks = FForm.FPlayer->Type == TfmMain::TMoveType::Key || LaterSets(static_cast<CharaFields>(CharaField::Type));
        if (walkable == 0 && walks)
            Add(FDataLine, Kind::NoWalkable,
                "the attribute map has no walkable pixel (pure red 255,0,0 or pure blue 0,0,255), so the player can never "
                "move; paint where it may walk in exactly those colours");
        else if (near > 0)
            Add(FDataLine, Kind::NearWalkable,
                "the attribute map has " + std::to_string(near) + " pixels close to red or blue but not exactly it (as soft "
                "edges or a lossy save make), and they are walls: only pure red 255,0,0 and pure blue 0,0,255 are "
                "walkable; paint them with a hard brush");
    }
    // The pictures a line named: each read once, however many characters use it.
    std::set<std::string> seen;
    const auto look = [&](const std::string& file, int line, const std::optional<std::pair<int, int>>& cell) {
        if (line <= 0 || !seen.insert(FoldName(file) + (cell ? "," + std::to_string(cell->first) + "," + std::to_string(cell->second) : "")).second)
            return;
        std::string bytes;
        TBitmap bmp;
        try {
            bytes = ReadFileAtMost(file, kMaxStageFileBytes);
            bmp.LoadFromBytes(bytes);
        } catch (const std::exception&) {
            return;  // the line's own finding says why
        }
        const std::string shown = Shown(file);
        if (cell && bmp.Width() >= cell->first && bmp.Height() >= cell->second && (bmp.Width() % cell->first != 0 || bmp.Height() % cell->second != 0))
            Add(line, Kind::PartialCells,
                shown + " is " + std::to_string(bmp.Width()) + " x " + std::to_string(bmp.Height()) + ", which is no whole "
                "number of " + std::to_string(cell->first) + " x " + std::to_string(cell->second) + " cells: the last " +
                    (bmp.Width() % cell->first != 0 ? "column" : "row") + " is cut as partial cells, and frames count them; "
                    "this may be meant, else make the sheet a whole number of cells");
        if (const std::int64_t fringe = MaskFringe(bmp); fringe > 0)
            Add(line, Kind::MaskEdge,
                shown + " has " + std::to_string(fringe) + " pixels next to its transparent yellow that are nearly yellow "
                "but not exactly (soft, anti-aliased edges): only pure yellow 255,255,0 is transparent, so they show as a "
                "yellowish fringe; paint the edges with a hard brush");
        if (HasVaryingAlpha(bytes))
            Add(line, Kind::AlphaSheet,
                shown + " has an alpha channel, which the game ignores: only pure yellow 255,255,0 is transparent; this "
                "may be meant, else paint the see-through parts yellow");
    };
    if (!FBackFile.empty()) {
        look(FBackFile, FBackLine, std::nullopt);
        try {
            TBitmap back;
            back.LoadFromFile(FBackFile);
            if (!map.IsEmpty() && (back.Width() != map.Width() || back.Height() != map.Height()))
                Add(FBackLine, Kind::MapSize,
                    "the background is " + std::to_string(back.Width()) + " x " + std::to_string(back.Height()) +
                        " and the attribute map " + std::to_string(map.Width()) + " x " + std::to_string(map.Height()) +
                        ": the window takes the map's size, so the background is cut off or leaves white; make them the "
                        "same size");
        } catch (const std::exception&) {
        }
    }
    for (std::size_t i = 1; i < FForm.FCharas.size(); ++i) {
        const TChara& c = *FForm.FCharas[i];
        if (c.ImageList == nullptr) continue;
        const std::optional<std::size_t> index = FForm.SheetIndexOf(c.ImageList);
        if (!index) continue;
        const SpriteSheet& sheet = *FForm.FImageLists[*index];
        look(sheet.file, FSetBy[&c].Field(CharaField::Sheet), std::make_pair(sheet.cellWidth, sheet.cellHeight));
    }
}

void Checker::Mention(std::string_view token, int depth) {
    constexpr int kMaxDepth = 8;  // handler lines in handler lines: deeper ones are rare, and cost
    if (token.empty() || depth > kMaxDepth) return;
    std::string_view word = token.substr(0, token.find('='));
    FMentioned.insert(FoldName(word));
    if (const auto dot = word.find('.'); dot != std::string_view::npos) {
        FMentioned.insert(FoldName(word.substr(0, dot)));
        FMentioned.insert(FoldName(word.substr(dot + 1)));
    }
    // A token may be a handler's line: its own tokens are names too.
    if (token.find_first_of(", \t\"=") == std::string_view::npos) return;
    TokenList tokens;
    Tokenise(token, tokens);
    for (int k = 0; k < tokens.count; ++k)
        if (tokens[k] != token) Mention(tokens[k], depth + 1);
}

void Checker::LookAtTheCalls() {
    // Every name a line reaches, by its tokens and the handler lines within them.
    TokenList tokens;
    for (const auto& [at, line] : FLineText) {
        Tokenise(line, tokens);
        for (int k = 0; k < tokens.count; ++k) Mention(tokens[k], 0);
    }
    // Which callable block calls which, as its lines stand (handler lines set there run later).
    const std::size_t n = FForm.FCharas.size();
    std::vector<std::vector<std::pair<std::size_t, int>>> calls(n);  // block -> (callee, line)
    for (std::size_t i = 1; i < n; ++i) {
        const TChara& c = *FForm.FCharas[i];
        if (!c.Lines) continue;
        if (c.IsEvt && !c.IsChr) {
            const auto name = FForm.FVariable->BlockNameOf(static_cast<std::int32_t>(i));
            if (name && FMentioned.count(FoldName(*name)) == 0 && FTagLineOf.count(i) > 0)
                Add(FTagLineOf.at(i), Kind::UncalledBlock,
                    "no line names the block " + Shown(*name) + ", so its lines never run; call it from a line or a "
                    "handler, as in " + Shown(*name));
        }
        if (!c.IsEvt) continue;
        for (int k = 0; k < c.Lines->Count(); ++k) {
            const StringItem item = c.Lines->Item(k);
            if (IsScriptBlank(item.text)) continue;
            try {
                Tokenise(item.text, tokens);
                if (tokens.count == 0) continue;
                const Dispatch d = DispatchLine(FForm, &FStandIn, tokens);
                if (d.kind != Dispatch::Kind::BlockCall || d.block == nullptr) continue;
                if (const auto callee = FForm.IndexOf(*d.block)) calls[i].push_back({*callee, item.line});
            } catch (const std::exception&) {
            }
        }
    }
    // Rings of calls: a block reached again from itself. No line of the language chooses, so
    // every call into a ring goes round until the calls nest too deep. A walk with a stack of its
    // own (a chain of a million blocks would overflow the machine's), each ring said once, and
    // only so many rings, each named by its first few blocks.
    constexpr std::size_t kMostRings = 100;
    constexpr std::size_t kRingNamesShown = 8;
    constexpr std::size_t kNotOnPath = SIZE_MAX;
    std::vector<std::uint8_t> done(n, 0);
    std::vector<std::size_t> onPath(n, kNotOnPath);  // where a block stands on the path
    struct Step {
        std::size_t block;
        std::size_t next = 0;  // its next call to follow
    };
    std::vector<Step> path;
    std::set<std::vector<std::size_t>> rings;
    for (std::size_t start = 1; start < n && rings.size() < kMostRings; ++start) {
        if (done[start]) continue;
        path.push_back({start});
        onPath[start] = 0;
        while (!path.empty()) {
            Step& top = path.back();
            if (top.next == calls[top.block].size()) {
                onPath[top.block] = kNotOnPath;
                done[top.block] = 1;
                path.pop_back();
                continue;
            }
            const auto [callee, line] = calls[top.block][top.next++];
            if (onPath[callee] != kNotOnPath) {
                if (rings.size() >= kMostRings) continue;
                std::vector<std::size_t> members;
                for (std::size_t k = onPath[callee]; k < path.size(); ++k) members.push_back(path[k].block);
                std::sort(members.begin(), members.end());
                if (!rings.insert(std::move(members)).second) continue;
                std::string ring;
                const std::size_t length = path.size() - onPath[callee];
                for (std::size_t k = onPath[callee]; k < path.size() && k - onPath[callee] < kRingNamesShown; ++k)
                    ring += NameOf(FForm.FCharas[path[k].block].get()) + " calls ";
                if (length > kRingNamesShown) ring += "... (" + std::to_string(length) + " blocks in all), which calls ";
                ring += NameOf(FForm.FCharas[callee].get());
                Add(line, Kind::CallCycle,
                    ring + ": nothing in a stage can stop such a ring, so once a line calls into it the calls nest "
                           "until the game shows an error box; end the ring");
            } else if (!done[callee]) {
                onPath[callee] = path.size();
                path.push_back({callee});
            }
        }
    }
}

void Checker::LineStartingInRun(int line) {
    if (line <= 0) return;
    Streak& s = FLineStreaks[line];
    if (s.last == FTick) return;
    if (s.last != FTick - 1 || s.first == 0) s.first = FTick;
    s.last = FTick;
}

void Checker::RunErrorBox(const ::ErrorBox& box) {
    const int line = FRunningLine;
    if (!FRunErrors.insert({line, box.text}).second) return;  // the same box again: said once
    Add(line, Kind::RunErrorBox,
        "at tick " + std::to_string(FTick) + " of the run, " + (line > 0 ? "this line" : "the stage") +
            " shows the error box \"" + box.text + "\"" + WhyNotLoaded(box.error));
}

void Checker::LookAtTheRun(std::int64_t ticks, const std::map<std::size_t, std::int64_t>& outside) {
    // A handler that ran on every tick for the last second and more of the run, and still does.
    constexpr std::int64_t kTicksOfASecond = 8;
    for (const auto& [line, s] : FLineStreaks)
        if (s.last == ticks && s.last - s.first + 1 >= kTicksOfASecond)
            Add(line, Kind::EveryTick,
                "this line ran on every tick from tick " + std::to_string(s.first) + " to the end of the run (" +
                    std::to_string(ticks) + "), eight times a second: the handler it belongs to may never change what "
                    "sets it off (move or hide the character, change its Motion or the handler itself); this may be meant");
    for (const auto& [index, since] : outside) {
        if (index >= FForm.FCharas.size() || ticks - since + 1 < kTicksOfASecond) continue;
        const TChara& c = *FForm.FCharas[index];
        const int at = FTagLineOf.count(index) > 0 ? FTagLineOf.at(index) : 0;
        Add(at, Kind::LeftTheMap,
            NameOf(&c) + " left the map at tick " + std::to_string(since) + " of the run and was still out of sight, at " +
                std::to_string(c.X) + "," + std::to_string(c.Y) + ", when it ended at tick " + std::to_string(ticks) +
                "; give it an OnOut that puts it back, or hide it");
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
    std::erase_if(f, [&](const Finding& x) {
        return (x.kind == Kind::BadBitmap || x.kind == Kind::CallCycle) && stopped.count(x.line) > 0;
    });
    return f;
}

}  // namespace

std::vector<Finding> CheckStage(std::int64_t runTicks) {
    TApplication app;
    TfmMain form(app);
    std::int64_t stageBytes = 0;
    if (const auto path = FindStageFile(StageFileName(kStageName))) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(*path, ec);
        if (!ec) stageBytes = static_cast<std::int64_t>(std::min<std::uintmax_t>(size, kMaxStageFileBytes));
    }
    Checker checker(form, stageBytes);
    app.OnErrorBox = [&](const ErrorBox& box) { checker.ErrorBox(box); };
    app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
    // The file's own text first: the lines' findings quote it.
    checker.LookAtTheFile();
    form.Observer = &checker;
    app.Guard(&form.Timer, [&] { form.FormShow(); });
    checker.LookAtLaterLines();
    checker.LookAtTheLoadedStage();
    checker.LookAtTheCalls();
    checker.LookAtThePictures();
    if (runTicks > 0 && form.Timer.Enabled()) {
        // The run: ticks as the window's clock gives them, no key held. A character whose sprite
        // lies wholly off the map is counted from the tick it left.
        checker.FRunning = true;
        std::map<std::size_t, std::int64_t> outside;
        const TBitmap& map = *form.FDataMap;
        for (std::int64_t t = 1; t <= runTicks; ++t) {
            checker.FTick = t;
            if (form.Timer.Enabled()) app.Guard(&form.Timer, [&] { form.TimerTimer(); });
            for (std::size_t i = 2; i < form.FCharas.size(); ++i) {
                const TfmMain::TChara& c = *form.FCharas[i];
                const std::int64_t left = c.DrawLeft(), top = c.DrawTop();
                const bool off = c.Visible && !map.IsEmpty() &&
                                 (left >= map.Width() || top >= map.Height() || left + c.CellWidth <= 0 || top + c.CellHeight <= 0);
                if (!off) outside.erase(i);
                else outside.emplace(i, t);
            }
        }
        checker.FRunning = false;
        checker.LookAtTheRun(runTicks, outside);
    }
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

int RunCheck(std::FILE* out, const std::string& stagePath, CheckFormat format, std::int64_t runTicks) {
    const std::vector<Finding> findings = CheckStage(runTicks);
    if (format == CheckFormat::Json) {
        std::fputs(FindingsJson(findings, stagePath).c_str(), out);
    } else {
        for (const Finding& f : findings) std::fprintf(out, "%s\n", FormatFinding(f, stagePath).c_str());
    }
    std::fflush(out);
    return findings.empty() ? 0 : 1;
}
