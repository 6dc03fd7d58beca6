// The name registry: an ordered list of name=value entries with an index by folded name.
#include "game/Variable.h"

#include <charconv>

#include "shell/platform/Text.h"

namespace {

std::string_view EntryName(const std::string& text) {
    const auto eq = text.find('=');
    return eq == std::string::npos ? std::string_view(text) : std::string_view(text).substr(0, eq);
}

}  // namespace

const TfmMain::TVariable::TEntry* TfmMain::TVariable::Find(std::string_view name) const {
    // An entry's name never holds "=", so a name that does matches nothing.
    if (name.find('=') != std::string_view::npos) return nullptr;
    const auto it = FIndex.find(FoldCase(name));
    return it == FIndex.end() ? nullptr : &FList[it->second];
}

void TfmMain::TVariable::Put(const std::string& name, std::int32_t value, TKind kind) {
    std::string text = name + "=" + std::to_string(value);
    if (const TEntry* found = Find(name)) {
        auto& entry = FList[static_cast<std::size_t>(found - FList.data())];
        entry.text = std::move(text);  // the name takes this call's letter case
        entry.kind = kind;
        return;
    }
    FList.push_back({std::move(text), kind});
    // Index the entry under its name unless an earlier entry already answers for it.
    FIndex.try_emplace(FoldCase(EntryName(FList.back().text)), FList.size() - 1);
}

std::int32_t TfmMain::TVariable::ValueOf(const TEntry& e, std::string_view name) const {
    // The value text is what follows the name's length and the "=".
    const std::string_view value = std::string_view(e.text).substr(name.size() + 1);
    std::string_view digits = value;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty()) return -1;
    for (char ch : digits)
        if (ch < '0' || ch > '9') return -1;
    std::int64_t v = 0;
    for (char ch : digits) {
        v = v * 10 + (ch - '0');
        if (v > std::int64_t{2147483648}) return -1;
    }
    if (value.front() == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return -1;
    return static_cast<std::int32_t>(v);
}

std::int32_t TfmMain::TVariable::Get(std::string_view name) const {
    const TEntry* e = Find(name);
    return e == nullptr ? -1 : ValueOf(*e, name);
}

std::int32_t TfmMain::TVariable::GetBlock(std::string_view name) const {
    const TEntry* e = Find(name);
    if (e == nullptr || e->kind != TKind::Block) return -1;
    return ValueOf(*e, name);
}
