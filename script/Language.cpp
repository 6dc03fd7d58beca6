// The tables of the stage language. Their order is the language's: dispatch tries the commands
// from the top, and the type table gives each word its value by its place.
#include "script/Language.h"

#include "chara/Chara.h"
#include "script/Commands.h"

namespace {

using M = TfmMain::TMoveType;
using TChara = TfmMain::TChara;

// Each entry holds a kind, the default that CommandLine::Number returns for a token that is not a
// number, and a name. Example: "In 0 0 a b" sets right 730 and bottom 480.
constexpr ArgDef kFileArg[] = {{ArgKind::File, 0, "file name"}};
constexpr ArgDef kImageArgs[] = {
    {ArgKind::File, 0, "file name"}, {ArgKind::CellSize, 64, "cell width"}, {ArgKind::CellSize, 64, "cell height"}};
constexpr ArgDef kPosArgs[] = {{ArgKind::Number, 0, "x"}, {ArgKind::Number, 0, "y"}};
constexpr ArgDef kInArgs[] = {{ArgKind::Number, 0, "left"},
                              {ArgKind::Number, 0, "top"},
                              {ArgKind::Number, 730, "right"},
                              {ArgKind::Number, 480, "bottom"}};
// A single entry: Arg's last-entry rule makes it stand for every frame number on the line.
constexpr ArgDef kMotionArgs[] = {{ArgKind::Frames, 0, "frame"}};
constexpr ArgDef kTypeArg[] = {{ArgKind::TypeWord, 0, "type word"}};
constexpr ArgDef kLengthArg[] = {{ArgKind::Number, 8, "step length"}};
constexpr ArgDef kHotPtArgs[] = {{ArgKind::Number, 64, "hot x"}, {ArgKind::Number, 64, "hot y"}};
constexpr ArgDef kRadiusArg[] = {{ArgKind::Number, 0, "radius"}};
constexpr ArgDef kDrArg[] = {{ArgKind::Number, 0, "direction row"}};
constexpr ArgDef kCArg[] = {{ArgKind::Number, 0, "motion step"}};

using F = CharaField;
constexpr CharaFields kNone = 0;
// Pos shows the character as well as moving it, so it touches both fields.
constexpr CharaFields kPos = F::Position | F::Visible;

// The second column is the least token count, the command token included. "Motion" alone passes
// and clears the list, while "In" needs all four numbers. Back and Data lead the table as the only
// commands without a target; dispatch without a target runs only the entries before the first that
// needs one.
constexpr CommandDef kCommands[] = {
    {"Back", 2, false, Cost::FileRead, kFileArg, "a file name", CmdBack, kNone, Showing::None, SceneEffect::Background},
    {"Data", 2, false, Cost::FileRead, kFileArg, "a file name", CmdData, kNone, Showing::None, SceneEffect::AttributeMap},
    {"Image", 4, true, Cost::FileRead, kImageArgs, "a file name, a cell width and a cell height", CmdImage,
     static_cast<CharaFields>(F::Sheet), Showing::None, SceneEffect::None},
    {"Pos", 3, true, Cost::Line, kPosArgs, "2 numbers (x and y)", CmdPos, kPos, Showing::Shows, SceneEffect::None},
    {"Hide", 1, true, Cost::Line, {}, "nothing", CmdHide, static_cast<CharaFields>(F::Visible), Showing::Hides,
     SceneEffect::None},
    {"In", 5, true, Cost::Line, kInArgs, "4 numbers (left, top, right and bottom)", CmdIn, static_cast<CharaFields>(F::Area),
     Showing::None, SceneEffect::None},
    {"Motion", 1, true, Cost::Line, kMotionArgs, "frame numbers", CmdMotion, static_cast<CharaFields>(F::Motion),
     Showing::None, SceneEffect::None},
    {"Type", 2, true, Cost::Line, kTypeArg, "a type word", CmdType, static_cast<CharaFields>(F::Type), Showing::None,
     SceneEffect::None},
    {"Length", 2, true, Cost::Line, kLengthArg, "a number", CmdLength, static_cast<CharaFields>(F::Length),
     Showing::None, SceneEffect::None},
    {"HotPt", 3, true, Cost::Line, kHotPtArgs, "2 numbers (hot x and hot y)", CmdHotPt,
     static_cast<CharaFields>(F::HotPoint), Showing::None, SceneEffect::None},
    {"Radius", 2, true, Cost::Line, kRadiusArg, "a number", CmdRadius, static_cast<CharaFields>(F::Radius),
     Showing::None, SceneEffect::None},
    {"Dr", 2, true, Cost::Line, kDrArg, "a number", CmdDr, static_cast<CharaFields>(F::Dr), Showing::None,
     SceneEffect::None},
    {"C", 2, true, Cost::Line, kCArg, "a number", CmdC, static_cast<CharaFields>(F::Step), Showing::None,
     SceneEffect::None},
};

// second is the key of a field's second part, as y for Position and drCount for Sheet; it is empty
// for one-part fields.
struct FieldKeyDef {
    CharaField field;
    std::string_view key;
    std::string_view second;
};
constexpr FieldKeyDef kFieldKeys[] = {
    {F::Position, "x", "y"}, {F::Visible, "visible", ""}, {F::Area, "in", ""},   {F::Motion, "motion", ""},
    {F::Type, "type", ""},   {F::Length, "length", ""},   {F::HotPoint, "hot", ""}, {F::Radius, "radius", ""},
    {F::Dr, "dr", ""},       {F::Step, "c", ""},          {F::Sheet, "cell", "drCount"},
};

const HandlerDef kHandlers[] = {
    {"OnTouch", &TChara::OnTouch, RunsFor::CharactersAfterPlayer},
    {"OnEnd", &TChara::OnEnd, RunsFor::AnimatedCharacters},
    {"OnOut", &TChara::OnOut, RunsFor::CharactersAfterPlayer},
    {"OnShift", &TChara::OnShift, RunsFor::Player},
    {"OnNoShift", &TChara::OnNoShift, RunsFor::Player},
};

constexpr MoveTypeDef kMoveTypes[] = {
    {"Key", M::Key}, {"Stop", M::Stop}, {"Fall", M::Fall}, {"Horz", M::Horz}, {"Vert", M::Vert}, {"Random", M::Random},
};
// MoveTypeWord indexes this table by a type's value, so the types must be listed in value order.
static_assert([] {
    for (std::size_t i = 0; i < std::size(kMoveTypes); ++i)
        if (static_cast<std::size_t>(kMoveTypes[i].type) != i) return false;
    return true;
}(), "the type table lists the types in the order of their values");

constexpr TagDef kTags[] = {{"/Chr", true, false}, {"/Evt", false, true}};

// A linear search that returns the first entry whose word matches exactly, or nullptr.
template <class Table>
auto Find(const Table& table, std::string_view word) -> decltype(&table[0]) {
    for (const auto& entry : table)
        if (entry.word == word) return &entry;
    return nullptr;
}

}  // namespace

// The commands by their first byte: the first entry that begins with it, and after each entry
// the next that begins like it, so that a word is compared with one or two entries at most.
constexpr std::uint8_t kNoCommand = 255;
// Each command's word is kept here too, beside its neighbours, so that a lookup reads one small
// table and not the commands themselves.
constexpr std::size_t kWordBytes = 8;
// word holds each command's bytes. The zeroed start of the build pads the bytes past size with
// zeros.
struct CommandIndex {
    std::uint8_t first[256];
    std::uint8_t next[std::size(kCommands)];
    std::uint8_t size[std::size(kCommands)];
    char word[std::size(kCommands)][kWordBytes];
};
constexpr CommandIndex kCommandIndex = [] {
    CommandIndex ix{};
    for (std::uint8_t& f : ix.first) f = kNoCommand;
    // Building from the last entry to the first, and pushing each to the front of its chain,
    // leaves chains in table order. Example: 'H' gets HotPt (9), then Hide (4), so first['H'] is 4
    // and next[4] is 9.
    for (std::size_t i = std::size(kCommands); i-- > 0;) {
        const std::string_view w = kCommands[i].word;
        const auto b = static_cast<unsigned char>(w[0]);
        ix.next[i] = ix.first[b];
        ix.first[b] = static_cast<std::uint8_t>(i);
        ix.size[i] = static_cast<std::uint8_t>(w.size());
        for (std::size_t k = 0; k < w.size(); ++k) ix.word[i][k] = w[k];
    }
    return ix;
}();
// Words of at most 8 bytes fit word. Fewer than 255 commands keep every index below kNoCommand and
// inside uint8_t. A non-empty word has a first byte to index by.
static_assert([] {
    for (const CommandDef& c : kCommands)
        if (c.word.empty() || c.word.size() > kWordBytes) return false;
    return std::size(kCommands) < 255;
}(), "command words are short, and few");

std::span<const CommandDef> Commands() { return kCommands; }
const CommandDef* FindCommand(std::string_view word) {
    if (word.empty()) return nullptr;
    // Lengths are compared before bytes. Example: for "Dr", the 'D' chain tries Data (size 4,
    // skipped), then Dr, where byte 1 matches, so it is found. "Da" fails on Dr and ends at
    // kNoCommand with nullptr. The match is case sensitive.
    for (std::size_t i = kCommandIndex.first[static_cast<unsigned char>(word[0])]; i != kNoCommand; i = kCommandIndex.next[i]) {
        if (kCommandIndex.size[i] != word.size()) continue;
        std::size_t k = 1;  // the first bytes are equal
        while (k < word.size() && kCommandIndex.word[i][k] == word[k]) ++k;
        if (k == word.size()) return &kCommands[i];
    }
    return nullptr;
}
const CommandDef* FirstCommandNeedingTarget() {
    // This is fixed at compile time: Image, index 2. With no such entry it would point one past
    // the end. Dispatch compares pointers against it, which relies on the table order.
    constexpr std::size_t first = [] {
        std::size_t i = 0;
        while (i < std::size(kCommands) && !kCommands[i].needsTarget) ++i;
        return i;
    }();
    return kCommands + first;
}

std::string_view FieldKey(CharaField field, int which) {
    for (const FieldKeyDef& f : kFieldKeys)
        if (f.field == field) return which == 0 ? f.key : f.second;
    // A field missing from kFieldKeys gives an empty key, and so does any which other than 0 for a
    // one-part field.
    return {};
}

bool HandlerDef::RunsAt(std::size_t index) const {
    // Index 0 is the Start block and 1 the player.
    switch (runsFor) {
        case RunsFor::CharactersAfterPlayer: return index >= 2;
        case RunsFor::AnimatedCharacters: return index >= 1;
        case RunsFor::Player: return index == 1;
    }
    // This is reached only for a runsFor outside the three listed kinds.
    return false;
}

std::span<const HandlerDef> Handlers() { return kHandlers; }
const HandlerDef* FindHandler(std::string_view word) { return Find(kHandlers, word); }
// The reverse of FindHandler: it searches by member pointer and gives nullptr for a member that is
// no handler.
const HandlerDef* HandlerFor(Script TChara::*field) {
    for (const HandlerDef& h : kHandlers)
        if (h.field == field) return &h;
    return nullptr;
}

std::span<const MoveTypeDef> MoveTypes() { return kMoveTypes; }
const MoveTypeDef* FindMoveType(std::string_view word) { return Find(kMoveTypes, word); }
std::string_view MoveTypeWord(TfmMain::TMoveType type) {
    const auto i = static_cast<std::size_t>(type);
    // A value past the table gives an empty word, not an out-of-range read.
    return i < std::size(kMoveTypes) ? kMoveTypes[i].word : std::string_view();
}

std::span<const TagDef> Tags() { return kTags; }
