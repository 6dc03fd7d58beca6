// The nearest name to a word: names grouped by length, and a banded edit distance that gives up
// as soon as the word is out of reach.
#include "shell/author/Nearest.h"

#include <algorithm>
#include <bit>

namespace {

std::string InAsciiCapitals(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::size_t BoundedEditDistance(std::string_view a, std::string_view b, std::size_t maxEdits, std::int64_t* filled) {
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    const std::size_t over = maxEdits + 1;
    if ((la > lb ? la - lb : lb - la) > maxEdits) return over;
    // Three rows of the table over b (a swap looks two rows back); a cell outside the band holds
    // "over", as do the cells just beside it that the next row reads. The rows are kept from call
    // to call: the checker compares one word with many names.
    thread_local std::vector<std::size_t> cells;
    cells.assign(3 * (lb + 1), over);
    std::size_t* before = cells.data();            // row i - 2
    std::size_t* previous = before + (lb + 1);     // row i - 1
    std::size_t* current = previous + (lb + 1);    // row i
    for (std::size_t j = 0; j <= std::min(lb, maxEdits); ++j) previous[j] = j;
    std::size_t previousLeast = 0;
    for (std::size_t i = 1; i <= la; ++i) {
        const std::size_t first = i > maxEdits ? i - maxEdits : 1;
        const std::size_t last = std::min(lb, i + maxEdits);
        current[first - 1] = first == 1 && i <= maxEdits ? i : over;
        std::size_t least = current[first - 1];
        for (std::size_t j = first; j <= last; ++j) {
            std::size_t v = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, before[j - 2] + 1);
            current[j] = std::min(v, over);
            least = std::min(least, current[j]);
        }
        if (last < lb) current[last + 1] = over;
        if (filled != nullptr) *filled += static_cast<std::int64_t>(last + 2 - first);
        if (least > maxEdits && previousLeast > maxEdits) return over;  // no later cell can come back within reach
        previousLeast = least;
        std::size_t* const reused = before;
        before = previous;
        previous = current;
        current = reused;
    }
    return std::min(previous[lb], over);
}

std::uint64_t NearestNames::Letters(std::string_view s) {
    std::uint64_t bits = 0;
    for (const char ch : s) bits |= std::uint64_t{1} << ((static_cast<unsigned char>(ch) * 0x9E3779B1u) >> 26);
    return bits;
}

NearestNames::NearestNames(std::vector<std::string> names) : FNames(std::move(names)) {
    FLetters.reserve(FNames.size());
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        FByLength[FNames[i].size()].push_back(static_cast<std::uint32_t>(i));
        FLetters.push_back(Letters(FNames[i]));
        FByCapitals.emplace(InAsciiCapitals(FNames[i]), static_cast<std::uint32_t>(i));
    }
}

std::string NearestNames::Nearest(std::string_view word, std::int64_t* effort) const {
    if (const auto same = FByCapitals.find(InAsciiCapitals(word)); same != FByCapitals.end()) return FNames[same->second];
    if (word.size() < 3) return {};
    if (effort != nullptr && *effort <= 0) return {};
    const std::size_t allowed = word.size() > 4 ? 2 : 1;
    const std::uint64_t letters = Letters(word);
    // The names of each length within reach; of equally near names the first in order wins, so a
    // name before the best so far may also be as near as it.
    std::size_t best = allowed + 1;
    std::uint32_t bestIndex = UINT32_MAX;
    std::int64_t spent = 0;
    for (std::size_t length = std::max<std::size_t>(word.size() - allowed, 2); length <= word.size() + allowed; ++length) {
        const auto bucket = FByLength.find(length);
        if (bucket == FByLength.end()) continue;
        for (const std::uint32_t i : bucket->second) {
            if (effort != nullptr && spent > *effort) {
                *effort = 0;
                return {};  // out of effort: no name, rather than one that may not be the nearest
            }
            ++spent;
            const std::size_t reach = i < bestIndex ? best : best - 1;  // the edits that would still do
            if (reach == 0 && i > bestIndex) continue;
            if (static_cast<std::size_t>(std::popcount(letters ^ FLetters[i])) > 2 * reach) continue;
            const std::size_t d = BoundedEditDistance(word, FNames[i], reach, &spent);
            if (d < best || (d == best && i < bestIndex)) {
                best = d;
                bestIndex = i;
            }
        }
    }
    if (effort != nullptr) *effort -= std::min(spent, *effort);
    return best <= allowed ? FNames[bestIndex] : std::string();
}
