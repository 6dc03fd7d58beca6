// The nearest name to a word: names grouped by length, and a banded edit distance that gives up
// as soon as the word is out of reach.
#include "shell/author/Nearest.h"

#include <algorithm>

namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::size_t BoundedEditDistance(std::string_view a, std::string_view b, std::size_t maxEdits) {
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    const std::size_t over = maxEdits + 1;
    if ((la > lb ? la - lb : lb - la) > maxEdits) return over;
    // Three rows of the table over b (a swap looks two rows back); a cell outside the band holds
    // "over", as do the cells just beside it that the next row reads.
    std::vector<std::size_t> cells(3 * (lb + 1), over);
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
        if (least > maxEdits && previousLeast > maxEdits) return over;  // no later cell can come back within reach
        previousLeast = least;
        std::size_t* const reused = before;
        before = previous;
        previous = current;
        current = reused;
    }
    return std::min(previous[lb], over);
}

NearestNames::NearestNames(std::vector<std::string> names) : FNames(std::move(names)) {
    for (std::size_t i = 0; i < FNames.size(); ++i) FByLength[FNames[i].size()].push_back(static_cast<std::uint32_t>(i));
}

std::string NearestNames::Nearest(std::string_view word) const {
    if (const auto same = FByLength.find(word.size()); same != FByLength.end())
        for (const std::uint32_t i : same->second)
            if (SameIgnoringAsciiCase(FNames[i], word)) return FNames[i];
    if (word.size() < 3) return {};
    const std::size_t allowed = word.size() > 4 ? 2 : 1;
    // The names whose length is within reach, in their order.
    std::vector<std::uint32_t> within;
    for (std::size_t length = std::max<std::size_t>(word.size() - allowed, 2); length <= word.size() + allowed; ++length)
        if (const auto it = FByLength.find(length); it != FByLength.end())
            within.insert(within.end(), it->second.begin(), it->second.end());
    std::sort(within.begin(), within.end());
    std::size_t best = allowed + 1;
    std::string nearest;
    for (const std::uint32_t i : within) {
        const std::size_t d = BoundedEditDistance(word, FNames[i], best - 1);
        if (d < best) {
            best = d;
            nearest = FNames[i];
            if (best == 0) break;
        }
    }
    return nearest;
}
