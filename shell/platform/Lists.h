// String lists: the stage's line list, a block's script, a handler. Each line remembers the
// stage file line it came from (0 when it came from nowhere in particular).
//
// A list keeps its lines as small records (where the text lies, how long it is, which stage
// line) over one block of text: its own, or a loaded stage's, which many lists share (Share), so
// that loading a stage copies no line and keeps 12 bytes for each.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/platform/Errors.h"

struct StringItem {
    std::string_view text;
    int line = 0;  // the stage file's line number, 1-based; 0 if unknown
};

// One line as a list stores it: its bytes start..start + length of the list's text.
struct LineRecord {
    std::uint32_t start;
    std::uint32_t length;
    std::int32_t line;
};

// The records of a loaded stage's lines, in one block of memory that grows and shrinks by
// realloc: the C library moves a large block by remapping its pages, so neither growing the
// array nor trimming it to its size holds two copies of it (a stage may have a hundred million
// lines). The records are plain data; the block is the array's own and freed with it.
class LineRecords {
public:
    std::size_t size() const { return FSize; }
    const LineRecord* data() const { return FData.get(); }
    const LineRecord& operator[](std::size_t i) const { return FData.get()[i]; }

    void push_back(const LineRecord& r) {
        if (FSize == FCapacity) Resize(FCapacity < 64 ? 64 : FCapacity * 2);
        FData.get()[FSize++] = r;
    }
    // Room for n records in all, or exactly the records there are when n is less.
    void Resize(std::size_t n) {
        n = n < FSize ? FSize : n;
        if (n == FCapacity) return;
        if (n == 0) {
            FData.reset();
            FCapacity = 0;
            return;
        }
        if (n > SIZE_MAX / sizeof(LineRecord)) throw std::bad_alloc();
        void* moved = std::realloc(FData.get(), n * sizeof(LineRecord));
        if (moved == nullptr) throw std::bad_alloc();
        (void)FData.release();  // realloc has taken the old block over
        FData.reset(static_cast<LineRecord*>(moved));
        FCapacity = n;
    }

private:
    struct Free {
        void operator()(LineRecord* p) const { std::free(p); }
    };
    std::unique_ptr<LineRecord, Free> FData;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};

// Lines that several lists share: the text they point into, and the records of the lines.
struct SharedLines {
    std::string content;
    LineRecords items;
};

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }

    // Item i; an index outside 0 .. Count() - 1 raises the list-index error. The text stays
    // valid until the list is changed.
    StringItem Item(int i) const {
        if (i < 0 || i >= FCount) throw EListError();
        const LineRecord& r = FFirst[i];
        return {std::string_view(FText + r.start, r.length), r.line};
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
        if (FShared) return {FShared, static_cast<std::size_t>(FFirst - FShared->items.data()), FCount, FStamp};
        auto copy = std::make_shared<SharedLines>();
        copy->content = FOwnText;
        copy->items.Resize(FOwnItems.size());
        for (const LineRecord& r : FOwnItems) copy->items.push_back(r);
        return {std::move(copy), 0, FCount, FStamp};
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
        // Records hold 32-bit places: a list's own text stays below 4 GiB.
        if (text.size() > UINT32_MAX - FOwnText.size()) throw EListError("a list's lines hold more than 4 GiB");
        const auto start = static_cast<std::uint32_t>(FOwnText.size());
        FOwnText.append(text);
        FOwnItems.push_back({start, static_cast<std::uint32_t>(text.size()), line});
        FText = FOwnText.data();
        FFirst = FOwnItems.data();
        ++FCount;
    }
    // The loaded stage's lines this list shares, if it does: they never change, so a reader that
    // holds them may keep views into them whatever happens to the list.
    const std::shared_ptr<const SharedLines>& SharedText() const { return FShared; }

    // Makes the list the count lines of shared from first on.
    void Share(std::shared_ptr<const SharedLines> shared, std::size_t first, int count) {
        Clear();
        FText = shared->content.data();
        FFirst = shared->items.data() + first;
        FCount = count;
        FShared = std::move(shared);
    }

    void Clear() {
        FDerived = {};
        FStamp = NextStamp();
        FShared.reset();
        FOwnText.clear();
        FOwnItems.clear();
        FText = nullptr;
        FFirst = nullptr;
        FCount = 0;
    }

private:
    static std::uint64_t NextStamp() {
        static std::atomic<std::uint64_t> stamps{0};
        return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // A shared list turns into one with its own text before it changes.
    void Own() {
        if (!FShared) return;
        const std::shared_ptr<const SharedLines> keep = std::move(FShared);
        const LineRecord* first = FFirst;
        const char* text = FText;
        const int count = FCount;
        Clear();
        for (int i = 0; i < count; ++i) Add(std::string_view(text + first[i].start, first[i].length), first[i].line);
    }

    std::shared_ptr<const SharedLines> FShared;
    std::string FOwnText;
    std::vector<LineRecord> FOwnItems;
    const char* FText = nullptr;          // the text the records point into: shared or FOwnText
    const LineRecord* FFirst = nullptr;  // the first record: shared or FOwnItems
    int FCount = 0;
    mutable Derived FDerived;
    std::uint64_t FStamp = NextStamp();
};
