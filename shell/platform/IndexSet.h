// A set of small indices as one bit each, walked in index order by skipping to the next set bit:
// a walk over a few members of a large range costs a word per 64 indices, not a step per index.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class IndexSet {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    bool Has(std::size_t i) const {
        const std::size_t w = i >> 6;
        return w < FWords.size() && ((FWords[w] >> (i & 63)) & 1) != 0;
    }
    void Set(std::size_t i, bool in) {
        const std::size_t w = i >> 6;
        if (w >= FWords.size()) {
            if (!in) return;
            FWords.resize(w + 1, 0);
        }
        const std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (in) FWords[w] |= bit;
        else FWords[w] &= ~bit;
    }
    // The smallest member at i or beyond, or npos.
    std::size_t Next(std::size_t i) const {
        std::size_t w = i >> 6;
        if (w >= FWords.size()) return npos;
        std::uint64_t bits = FWords[w] & (~std::uint64_t{0} << (i & 63));
        while (bits == 0) {
            if (++w == FWords.size()) return npos;
            bits = FWords[w];
        }
        return (w << 6) + static_cast<std::size_t>(std::countr_zero(bits));
    }
    // Room for the indices below n, so that setting them never allocates.
    void Reserve(std::size_t n) {
        if (((n + 63) >> 6) > FWords.size()) FWords.resize((n + 63) >> 6, 0);
    }
    void Clear() { FWords.clear(); }

private:
    std::vector<std::uint64_t> FWords;
};
