// String lists: the stage's line list, a block's script, a handler. Each line remembers the
// stage file line it came from (0 when it came from nowhere in particular).
//
// A list either owns its lines (Add), or shares a run of lines that a loaded stage holds in one
// block of memory (Share): loading a stage copies no line and makes no list of its own per block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/platform/Errors.h"

struct StringItem {
    std::string_view text;
    int line = 0;  // the stage file's line number, 1-based; 0 if unknown
};

// Lines that several lists share: the text they point into, and the lines themselves.
struct SharedLines {
    std::string content;
    std::vector<StringItem> items;
};

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const { return FShared ? FSharedCount : static_cast<int>(FItems.size()); }
    bool Empty() const { return Count() == 0; }

    // Item i; an index outside 0 .. Count() - 1 raises the list-index error. The text stays
    // valid until the list is changed.
    const StringItem& Item(int i) const {
        if (i < 0 || i >= Count()) throw EListError();
        return FShared ? FSharedFirst[i] : FItems[static_cast<std::size_t>(i)];
    }
    std::string_view operator[](int i) const { return Item(i).text; }

    // What a reader derived from the lines as they are now, and how many times it went through
    // them (the interpreter keeps the tokens of a script that it runs again and again here).
    // Every change to the list drops both.
    struct Derived {
        std::shared_ptr<const void> data;
        int reads = 0;
    };
    Derived& DerivedData() const { return FDerived; }

    // Changes whenever the list changes: two lists with the same stamp hold the same lines, so a
    // copy made under a stamp stays a copy of every list that has that stamp.
    std::uint64_t Stamp() const { return FStamp; }

    // The lines as they are now, in a form that never changes: shared, not copied, when the list
    // shares its lines; copied into a block of their own when it owns them.
    struct Frozen {
        std::shared_ptr<const SharedLines> shared;
        std::size_t first = 0;
        int count = 0;
        std::uint64_t stamp = 0;
    };
    Frozen Freeze() const {
        if (FShared) return {FShared, static_cast<std::size_t>(FSharedFirst - FShared->items.data()), FSharedCount, FStamp};
        auto copy = std::make_shared<SharedLines>();
        std::size_t bytes = 0;
        for (const StringItem& it : FItems) bytes += it.text.size();
        copy->content.reserve(bytes);
        for (const StringItem& it : FItems) copy->content += it.text;
        std::size_t at = 0;
        for (const StringItem& it : FItems) {
            copy->items.push_back({std::string_view(copy->content).substr(at, it.text.size()), it.line});
            at += it.text.size();
        }
        return {std::move(copy), 0, static_cast<int>(FItems.size()), FStamp};
    }
    // The list holds the frozen lines again, under their stamp.
    void Thaw(const Frozen& frozen) {
        Share(frozen.shared, frozen.first, frozen.count);
        FStamp = frozen.stamp;
    }

    // Appends a copy of text.
    void Add(std::string_view text, int line = 0) {
        Own();
        FDerived = {};
        FStamp = NextStamp();
        FOwned.push_back(std::make_unique<std::string>(text));
        FItems.push_back({*FOwned.back(), line});
    }
    // Makes the list the count lines of shared from first on.
    void Share(std::shared_ptr<const SharedLines> shared, std::size_t first, int count) {
        Clear();
        FSharedFirst = shared->items.data() + first;
        FSharedCount = count;
        FShared = std::move(shared);
    }

    void Clear() {
        FDerived = {};
        FStamp = NextStamp();
        FShared.reset();
        FSharedFirst = nullptr;
        FSharedCount = 0;
        FItems.clear();
        FOwned.clear();
    }

private:
    static std::uint64_t NextStamp() {
        static std::atomic<std::uint64_t> stamps{0};
        return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // A shared list turns into an owned one before it changes.
    void Own() {
        if (!FShared) return;
        std::vector<StringItem> items(FSharedFirst, FSharedFirst + FSharedCount);
        std::shared_ptr<const SharedLines> keep = std::move(FShared);
        Clear();
        for (const StringItem& it : items) {
            FOwned.push_back(std::make_unique<std::string>(it.text));
            FItems.push_back({*FOwned.back(), it.line});
        }
    }

    std::shared_ptr<const SharedLines> FShared;
    const StringItem* FSharedFirst = nullptr;
    int FSharedCount = 0;
    std::vector<StringItem> FItems;
    std::vector<std::unique_ptr<std::string>> FOwned;
    mutable Derived FDerived;
    std::uint64_t FStamp = NextStamp();
};
