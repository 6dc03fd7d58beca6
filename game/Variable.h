// TfmMain::TVariable, the name registry: text name -> integer, names compared without regard to
// letter case, -1 for a missing name. One namespace for block names and sprite-sheet keys.
// The entries stay an ordered list (first match wins); an open-addressing index by folded name
// finds the first match in time linear in the name's length, whatever the number of entries, and
// a second index by value finds the block name written last for a value in constant time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/MainForm.h"

class TfmMain::TVariable {
public:
    // Who wrote an entry last: a block name (the loader) or a sprite-sheet key (Image).
    enum class Kind : std::uint8_t { Block, Sheet };

    TVariable() = default;

    void Put(std::string_view name, std::int32_t value, Kind kind = Kind::Block);
    std::int32_t Get(std::string_view name) const;
    // Get, for the interpreter: only entries last written as block names count; a sheet key's
    // value indexes the image lists, not the characters, and is read as no block (-1).
    std::int32_t GetBlock(std::string_view name) const;

    // The block name that maps to value: of the block entries that hold it, the one written last
    // (its name as last written); none when no block name maps to it.
    std::optional<std::string> BlockNameOf(std::int32_t value) const;

    int Count() const { return static_cast<int>(FList.size()); }
    // How many times an entry was written: the registry is the same while it stays the same.
    std::uint64_t Puts() const { return FPuts; }
    // About how many bytes the registry holds.
    std::size_t Bytes() const;
    // Changes whenever a block name is written, or an entry stops being one: what was learnt of
    // the block names holds while it stays the same.
    std::uint64_t BlockNamesVersion() const { return FBlockNamesVersion; }
    // The entry's text: name=value.
    std::string Entry(int i) const;

private:
    struct Item {
        std::string text;         // the name as last written, or for a name holding "=" the whole text
        std::int32_t value = 0;   // the value, for a plain entry
        std::uint32_t nameLength; // bytes of the entry's name (the text before its first "=")
        bool plain = true;        // false: the name held "=", so the value text is not a number
        Kind kind = Kind::Block;
        std::string key;          // the name folded (FoldNameInto): what lookups compare
        std::uint64_t written = 0;  // when it was last written, counting Puts
    };
    std::string_view NameOf(const Item& e) const { return std::string_view(e.text).substr(0, e.nameLength); }
    // Index of the first entry whose name matches, or -1.
    std::int64_t Find(std::string_view name) const;
    void IndexEntry(std::uint32_t entry);
    void Grow();

    // Every Put of a block name, newest last: the entry it wrote, when, and the Put of the same
    // value before it. A Put is still what its entry holds while the entry's stamp is its own.
    struct Write {
        std::uint32_t entry;
        std::uint64_t written;
        std::uint32_t previous;  // index + 1 into FWrites; 0: none
    };
    void NoteWrite(std::uint32_t entry, std::int32_t value);
    std::uint32_t& NewestWrite(std::int32_t value) const;  // index + 1 into FWrites; 0: none

    std::vector<Item> FList;
    std::vector<std::uint32_t> FSlots;  // entry index + 1; 0 is an empty slot
    std::uint64_t FPuts = 0;
    std::uint64_t FBlockNamesVersion = 0;
    std::vector<Write> FWrites;
    // The newest Put of each value: values 0, 1, 2... (block indices) by place, others by map.
    // Lookups drop Puts that were written over, so they are mutable.
    mutable std::vector<std::uint32_t> FNewestByIndex;
    mutable std::unordered_map<std::int32_t, std::uint32_t> FNewestOther;
    mutable std::string FScratchKey;    // the folded name of the last lookup; reused, so lookups do not allocate
};
