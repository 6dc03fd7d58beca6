// TfmMain::TVariable, the name registry: text name -> integer, names compared without regard to
// letter case, -1 for a missing name. One namespace for block names and sprite-sheet keys.
// The entries stay an ordered list (first match wins); an index by folded name finds the first
// match without scanning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/MainForm.h"

class TfmMain::TVariable {
public:
    // Who wrote an entry last: a block name (the loader) or a sprite-sheet key (Image).
    enum class TKind : std::uint8_t { Block, Sheet };

    TVariable() = default;

    void Put(const std::string& name, std::int32_t value, TKind kind = TKind::Block);
    std::int32_t Get(std::string_view name) const;
    // Get, for the interpreter: only entries last written as block names count; a sheet key's
    // value indexes the image lists, not the characters, and is read as no block (-1).
    std::int32_t GetBlock(std::string_view name) const;

    int Count() const { return static_cast<int>(FList.size()); }
    const std::string& Entry(int i) const { return FList[static_cast<std::size_t>(i)].text; }

private:
    struct TEntry {
        std::string text;  // name=value
        TKind kind;
    };
    const TEntry* Find(std::string_view name) const;
    std::int32_t ValueOf(const TEntry& e, std::string_view name) const;

    std::vector<TEntry> FList;
    std::unordered_map<std::string, std::size_t> FIndex;  // folded entry name -> first entry
};
