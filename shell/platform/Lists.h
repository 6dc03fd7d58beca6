// String lists: the stage's line list, a block's script, a handler. Each line remembers the
// stage file line it came from (0 when it came from nowhere in particular).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/platform/Errors.h"

struct TStringItem {
    std::string Text;
    int Line = 0;  // the stage file's line number, 1-based; 0 if unknown
};

class TStringList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }

    // Item i; an index outside 0 .. Count() - 1 raises the list-index error.
    const TStringItem& Item(int i) const {
        if (i < 0 || i >= Count()) throw EListError();
        return FItems[static_cast<std::size_t>(i)];
    }
    const std::string& operator[](int i) const { return Item(i).Text; }

    void Add(std::string text, int line = 0) { FItems.push_back({std::move(text), line}); }
    void Clear() { FItems.clear(); }
    void Reserve(std::size_t n) { FItems.reserve(n); }

    const std::vector<TStringItem>& Items() const { return FItems; }

private:
    std::vector<TStringItem> FItems;
};
