// The checker's "did you mean": the name nearest to a word that is none of the names. An edit is a
// byte inserted, deleted or replaced, or two neighbouring bytes swapped; a word of three or four
// bytes may be one edit from the name it meant, a longer word two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The edits from a to b when they are at most maxEdits, else maxEdits + 1. Only the cells of the
// table within maxEdits of its diagonal are filled, and the filling stops once two rows hold none
// within maxEdits: the time grows with the length of a times 2 maxEdits + 1, never with a x b.
// cells, when given, is increased by the cells filled.
std::size_t BoundedEditDistance(std::string_view a, std::string_view b, std::size_t maxEdits,
                                std::int64_t* cells = nullptr);

// Names in the order in which they are preferred, indexed by length: a word is compared only
// with the names it can be near.
class NearestNames {
public:
    NearestNames() = default;
    explicit NearestNames(std::vector<std::string> names);

    // The first name that differs from word only in the letter case of ASCII letters; else the
    // nearest name within the edits allowed for a word of its length (none for words shorter than
    // three bytes, and no name shorter than two bytes), the first of equally near ones; else empty.
    // effort, when given, is what the search may still spend (a unit for each name looked at and
    // each cell of a table filled); it is spent, and a search that runs out of it finds nothing.
    std::string Nearest(std::string_view word, std::int64_t* effort = nullptr) const;

private:
    // The bytes a name holds, as 64 bits (a byte sets bit hash(byte)): an edit changes at most two
    // bits, so names whose bits differ from a word's in more than twice the edits allowed are out
    // of reach without a table.
    static std::uint64_t Letters(std::string_view s);

    std::vector<std::string> FNames;
    std::vector<std::uint64_t> FLetters;
    std::unordered_map<std::string, std::uint32_t> FByCapitals;  // name in ASCII capitals -> its first index
    std::unordered_map<std::size_t, std::vector<std::uint32_t>> FByLength;  // length -> indices, in order
};
