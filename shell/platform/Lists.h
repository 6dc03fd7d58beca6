// String lists: the stage's line list, a block's script, a handler. Each line remembers the
// stage file line it came from (0 when it came from nowhere in particular).
//
// A list either owns its lines (Add), or shares a run of lines that a loaded stage holds in one
// block of memory (Share): loading a stage copies no line and makes no list of its own per block.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/platform/Errors.h"

struct TStringItem {
    std::string_view Text;
    int Line = 0;  // the stage file's line number, 1-based; 0 if unknown
};

// Lines that several lists share: the text they point into, and the lines themselves.
struct TSharedLines {
    std::string Content;
    std::vector<TStringItem> Items;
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
    const TStringItem& Item(int i) const {
        if (i < 0 || i >= Count()) throw EListError();
        return FShared ? FSharedFirst[i] : FItems[static_cast<std::size_t>(i)];
    }
    std::string_view operator[](int i) const { return Item(i).Text; }

    // Appends a copy of text.
    void Add(std::string_view text, int line = 0) {
        Own();
        FOwned.push_back(std::make_unique<std::string>(text));
        FItems.push_back({*FOwned.back(), line});
    }
    // Makes the list the count lines of shared from first on.
    void Share(std::shared_ptr<const TSharedLines> shared, std::size_t first, int count) {
        Clear();
        FSharedFirst = shared->Items.data() + first;
        FSharedCount = count;
        FShared = std::move(shared);
    }

    void Clear() {
        FShared.reset();
        FSharedFirst = nullptr;
        FSharedCount = 0;
        FItems.clear();
        FOwned.clear();
    }

private:
    // A shared list turns into an owned one before it changes.
    void Own() {
        if (!FShared) return;
        std::vector<TStringItem> items(FSharedFirst, FSharedFirst + FSharedCount);
        std::shared_ptr<const TSharedLines> keep = std::move(FShared);
        Clear();
        for (const TStringItem& it : items) {
            FOwned.push_back(std::make_unique<std::string>(it.Text));
            FItems.push_back({*FOwned.back(), it.Line});
        }
    }

    std::shared_ptr<const TSharedLines> FShared;
    const TStringItem* FSharedFirst = nullptr;
    int FSharedCount = 0;
    std::vector<TStringItem> FItems;
    std::vector<std::unique_ptr<std::string>> FOwned;
};
