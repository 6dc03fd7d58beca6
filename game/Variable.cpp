// The name registry: an ordered list of name=value entries with an index by folded name.
#include "game/Variable.h"

#include <algorithm>

#include "shell/platform/Text.h"

namespace {

// Values below this (block indices) find their newest Put by place.
constexpr std::int32_t kDenseValues = 1 << 22;

std::uint64_t Hash(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char ch : key) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return h;
}

}  // namespace

std::int64_t TfmMain::TVariable::Find(std::string_view name) const {
    // Folded first in every case: Put keeps the folded name of its lookup.
    FoldNameInto(name, FScratchKey);
    // An entry's name never holds "=", so a name that does matches nothing.
    if (FSlots.empty() || name.find('=') != std::string_view::npos) return -1;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Hash(FScratchKey) & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = FSlots[i];
        if (slot == 0) return -1;
        if (FList[slot - 1].key == FScratchKey) return slot - 1;
    }
}

void TfmMain::TVariable::Grow() {
    std::vector<std::uint32_t> old;
    old.swap(FSlots);
    FSlots.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (std::uint32_t slot : old)
        if (slot != 0) IndexEntry(slot - 1);
}

void TfmMain::TVariable::IndexEntry(std::uint32_t entry) {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = Hash(FList[entry].key) & mask;; i = (i + 1) & mask) {
        if (FSlots[i] == 0) {
            FSlots[i] = entry + 1;
            return;
        }
    }
}

void TfmMain::TVariable::Put(std::string_view name, std::int32_t value, Kind kind) {
    const std::int64_t found = Find(name);
    if (found >= 0) {
        // The whole text is replaced: the value, and the name's letter case.
        Item& e = FList[static_cast<std::size_t>(found)];
        if (kind == Kind::Block || e.kind == Kind::Block) ++FBlockNamesVersion;
        e.text.assign(name);
        e.nameLength = static_cast<std::uint32_t>(name.size());
        e.value = value;
        e.plain = true;
        e.kind = kind;
        e.written = ++FPuts;
        if (kind == Kind::Block) NoteWrite(static_cast<std::uint32_t>(found), value);
        return;
    }
    Item e;
    const auto eq = name.find('=');
    if (eq == std::string_view::npos) {
        e.text.assign(name);
        e.nameLength = static_cast<std::uint32_t>(name.size());
    } else {
        // Stored as written, name=value; found only under the part before its first "=".
        e.text.assign(name);
        e.text += "=" + std::to_string(value);
        e.nameLength = static_cast<std::uint32_t>(eq);
        e.plain = false;
    }
    e.value = value;
    e.kind = kind;
    e.written = ++FPuts;
    if (kind == Kind::Block) ++FBlockNamesVersion;
    // The index answers for the first entry of each folded name only.
    const bool firstOfName = Find(NameOf(e)) < 0;
    e.key = FScratchKey;
    FList.push_back(std::move(e));
    const auto entry = static_cast<std::uint32_t>(FList.size() - 1);
    if (kind == Kind::Block && FList.back().plain) NoteWrite(entry, value);
    if (!firstOfName) return;
    if ((FList.size() + 1) * 2 > FSlots.size()) Grow();
    IndexEntry(static_cast<std::uint32_t>(FList.size() - 1));
}

std::string TfmMain::TVariable::Entry(int i) const {
    const Item& e = FList[static_cast<std::size_t>(i)];
    return e.plain ? e.text + "=" + std::to_string(e.value) : e.text;
}

std::uint32_t& TfmMain::TVariable::NewestWrite(std::int32_t value) const {
    // Block indices are small and dense; any other value goes to the map.
    if (value >= 0 && value < kDenseValues) {
        if (static_cast<std::size_t>(value) >= FNewestByIndex.size()) FNewestByIndex.resize(static_cast<std::size_t>(value) + 1, 0);
        return FNewestByIndex[static_cast<std::size_t>(value)];
    }
    return FNewestOther[value];
}

void TfmMain::TVariable::NoteWrite(std::uint32_t entry, std::int32_t value) {
    // Names written again and again (a stage loaded again) would let the Puts pile up: past twice
    // the entries, only the Put that each entry holds now is kept, this one included.
    if (FWrites.size() >= 2 * FList.size() + 64) {
        std::vector<std::uint32_t> blocks;
        for (std::uint32_t i = 0; i < FList.size(); ++i)
            if (FList[i].plain && FList[i].kind == Kind::Block) blocks.push_back(i);
        std::sort(blocks.begin(), blocks.end(), [&](std::uint32_t a, std::uint32_t b) { return FList[a].written < FList[b].written; });
        FWrites.clear();
        std::fill(FNewestByIndex.begin(), FNewestByIndex.end(), 0);
        FNewestOther.clear();
        for (const std::uint32_t i : blocks) {
            std::uint32_t& newest = NewestWrite(FList[i].value);
            FWrites.push_back({i, FList[i].written, newest});
            newest = static_cast<std::uint32_t>(FWrites.size());
        }
        return;
    }
    std::uint32_t& newest = NewestWrite(value);
    FWrites.push_back({entry, FList[entry].written, newest});
    newest = static_cast<std::uint32_t>(FWrites.size());
}

std::optional<std::string> TfmMain::TVariable::BlockNameOf(std::int32_t value) const {
    // The newest Put of the value whose entry still holds what it wrote; the ones above it were
    // written over, for good, and are passed over from now on.
    std::uint32_t& newest = NewestWrite(value);
    while (newest != 0) {
        const Write& w = FWrites[newest - 1];
        const Item& e = FList[w.entry];
        if (e.written == w.written && e.plain && e.kind == Kind::Block && e.value == value) return std::string(NameOf(e));
        newest = w.previous;
    }
    return std::nullopt;
}

std::int32_t TfmMain::TVariable::Get(std::string_view name) const {
    const std::int64_t i = Find(name);
    if (i < 0) return -1;
    const Item& e = FList[static_cast<std::size_t>(i)];
    return e.plain ? e.value : -1;  // a value text that holds "=" is no number
}

std::int32_t TfmMain::TVariable::GetBlock(std::string_view name) const {
    const std::int64_t i = Find(name);
    if (i < 0) return -1;
    const Item& e = FList[static_cast<std::size_t>(i)];
    return e.plain && e.kind == Kind::Block ? e.value : -1;
}

std::size_t TfmMain::TVariable::Bytes() const {
    std::size_t n = sizeof(*this) + FSlots.size() * sizeof(std::uint32_t) + FList.size() * sizeof(Item);
    for (const Item& e : FList) n += e.text.capacity() + e.key.capacity();
    return n;
}
