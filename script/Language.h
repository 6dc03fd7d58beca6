// The stage language, defined once: the block tags, the commands in their dispatch order, the
// handler words and the movement types. The interpreter's dispatch, the stage checker, the dump
// and the tools read these tables; nothing else spells a keyword.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/MainForm.h"

struct CommandLine;

// What an argument token is read as.
enum class ArgKind : std::uint8_t {
    File,      // a bitmap file name
    Number,    // by the number rule, with the argument's default
    CellSize,  // a number as above that must be at least 1, or the line does nothing
    TypeWord,  // a word of the movement-type table
    Frames,    // every token from here on, each a number with the default
};

struct ArgDef {
    ArgKind kind;
    std::int32_t def;       // the default of a number
    std::string_view name;  // for messages: "x", "cell width"
};

// What running a command costs toward a run's work bound: an ordinary line, or a line that reads
// a bitmap file, which counts by the file's size on top.
enum class Cost : std::uint8_t { Line, FileRead };

// The fields of a character that a command sets, one bit each; a command's set of them is a
// CharaFields.
enum class CharaField : std::uint16_t {
    Position = 1 << 0,  // X and Y
    Visible = 1 << 1,
    Area = 1 << 2,      // InLeft, InTop, InRight, InBottom
    Motion = 1 << 3,
    Type = 1 << 4,
    Length = 1 << 5,
    HotPoint = 1 << 6,  // HotX and HotY
    Radius = 1 << 7,
    Dr = 1 << 8,
    Step = 1 << 9,      // C
    Sheet = 1 << 10,    // CellWidth, CellHeight, ImageList and DrCount, through LoadImage
};
using CharaFields = std::uint16_t;
constexpr CharaFields operator|(CharaField a, CharaField b) {
    return static_cast<CharaFields>(static_cast<CharaFields>(a) | static_cast<CharaFields>(b));
}
constexpr CharaFields operator|(CharaFields a, CharaField b) { return static_cast<CharaFields>(a | static_cast<CharaFields>(b)); }
// The fields by the names the dump gives them ("x" and "y" for Position, "in" for Area), which
// messages use too: FieldKey(field, 1) is the second name of a field that has two.
std::string_view FieldKey(CharaField field, int which = 0);

// What a command does to its target's part in the picture: Pos places and shows it, Hide hides it.
enum class Showing : std::uint8_t { None, Shows, Hides };
// What a command changes of the form's scene: the background picture, or the attribute map (which
// sizes the back buffer and the window's client area).
enum class SceneEffect : std::uint8_t { None, Background, AttributeMap };

// One command: its word, the least token count (the word included), whether it needs a line
// target, its cost (a command that costs a file read loads a bitmap file), its arguments (and a
// description of them for messages), what runs it, and what it changes: the target's fields, its
// showing, the scene.
struct CommandDef {
    std::string_view word;
    int minTokens;
    bool needsTarget;
    Cost cost;
    std::span<const ArgDef> args;
    std::string_view arguments;
    void (*run)(const CommandLine& line);
    CharaFields sets;
    Showing showing;
    SceneEffect scene;

    bool Sets(CharaField field) const { return (sets & static_cast<CharaFields>(field)) != 0; }
    bool LoadsFile() const { return cost == Cost::FileRead; }
};

// The thirteen commands, in dispatch order: the first whose word matches and whose token count
// holds takes the line.
std::span<const CommandDef> Commands();
// The command whose word is word (case-sensitive), or nullptr.
const CommandDef* FindCommand(std::string_view word);
// The first command of the table that needs a line target: a line without one reaches only the
// commands before it.
const CommandDef* FirstCommandNeedingTarget();

// A word that begins with this goes to the handler commands, whether or not it names one.
inline constexpr std::string_view kHandlerPrefix = "On";

// Whose handler of a kind the game ever runs: the tick runs OnTouch and OnOut of the characters
// after the player; the animation runs OnEnd of the player and of those characters; the keys run
// the player's OnShift and OnNoShift. The Start block is never stepped.
enum class RunsFor : std::uint8_t { CharactersAfterPlayer, AnimatedCharacters, Player };

struct HandlerDef {
    std::string_view word;
    Script TfmMain::TChara::*field;
    RunsFor runsFor;
    // Whether the game ever runs this handler of the character at index of FCharas.
    bool RunsAt(std::size_t index) const;
};
// The five handler words, in the order they are compared.
std::span<const HandlerDef> Handlers();
const HandlerDef* FindHandler(std::string_view word);
// The handler of a field of the character record.
const HandlerDef* HandlerFor(Script TfmMain::TChara::*field);

struct MoveTypeDef {
    std::string_view word;
    TfmMain::TMoveType type;
};
// The movement-type words, in the order they are compared; entry i has the value i.
std::span<const MoveTypeDef> MoveTypes();
const MoveTypeDef* FindMoveType(std::string_view word);
std::string_view MoveTypeWord(TfmMain::TMoveType type);

// The tags that open a block, and what they make of it; any other "/" opens a block that is both.
struct TagDef {
    std::string_view tag;
    bool isChr;
    bool isEvt;
};
std::span<const TagDef> Tags();
inline constexpr std::string_view kTagMark = "/";

// The two fixed block names, matched exactly by the loader.
inline constexpr std::string_view kStartName = "Start";
inline constexpr std::string_view kPlayerName = "Player";

// "a, b and c" of the words of a table, for messages.
template <class Table>
std::string WordList(const Table& table, std::string_view lastJoin = " and ") {
    std::string s;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) s += i + 1 == table.size() ? std::string(lastJoin) : std::string(", ");
        s += table[i].word;
    }
    return s;
}
