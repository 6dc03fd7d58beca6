// The checker's "did you mean": the banded edit distance against the whole table, and the nearest
// name by length against a comparison with every name.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "shell/author/Nearest.h"

namespace {

// The whole table: inserts, deletions, replacements and swaps of neighbours.
std::size_t FullEditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// A word of a few letters, often one or two edits from another, so that every distance occurs.
std::string RandomWord(std::mt19937& rng, std::size_t maxLength) {
    std::string w(rng() % (maxLength + 1), 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 3);
    return w;
}

TEST(Nearest, BandedDistanceAgreesWithTheWholeTable) {
    std::mt19937 rng(4);
    for (int round = 0; round < 20000; ++round) {
        const std::string a = RandomWord(rng, 9);
        const std::string b = RandomWord(rng, 9);
        const std::size_t maxEdits = rng() % 4;
        const std::size_t full = FullEditDistance(a, b);
        ASSERT_EQ(BoundedEditDistance(a, b, maxEdits), std::min(full, maxEdits + 1)) << a << " / " << b << " within " << maxEdits;
    }
    // Long words cost a band, not a table: 100,000 bytes against 100,002.
    const std::string longWord(100000, 'x');
    EXPECT_EQ(BoundedEditDistance(longWord, "yy" + longWord, 2), 2u);
    EXPECT_EQ(BoundedEditDistance(longWord, std::string(100002, 'y'), 2), 3u);
}

// What the checker suggested when it compared every name with a whole table, kept as the model.
std::string NearestByEveryName(const std::string& word, const std::vector<std::string>& names) {
    const auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    for (const std::string& n : names)
        if (sameIgnoringCase(n, word)) return n;
    if (word.size() < 3) return {};
    std::string best;
    std::size_t bestDistance = word.size() > 4 ? 3 : 2;
    for (const std::string& n : names) {
        if (n.size() < 2) continue;
        const std::size_t d = FullEditDistance(word, n);
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

TEST(Nearest, TheNearestNameIsTheOneEveryNameWouldGive) {
    std::mt19937 rng(9);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i) names.push_back(RandomWord(rng, 7));
        if (round % 2) names.push_back("Image");  // a name in capitals, for the letter-case rule
        const NearestNames index(names);
        for (int k = 0; k < 20; ++k) {
            std::string word = RandomWord(rng, 8);
            if (k == 0) word = "imAGE";
            ASSERT_EQ(index.Nearest(word), NearestByEveryName(word, names)) << word;
        }
    }
}

// The search spends the effort it is given; one that runs out finds no name rather than one that
// may not be the nearest, and later searches find none either.
TEST(Nearest, ASearchWithinItsEffortOrNone) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("Name" + std::to_string(100 + i));
    names.push_back("Jump");
    const NearestNames index(names);
    std::int64_t effort = 1'000'000;
    EXPECT_EQ(index.Nearest("Jmup", &effort), "Jump");
    EXPECT_LT(effort, 1'000'000);
    EXPECT_GT(effort, 0);
    effort = 10;  // fewer than the names of its length
    EXPECT_EQ(index.Nearest("Nane150", &effort), "");
    EXPECT_EQ(effort, 0);
    EXPECT_EQ(index.Nearest("Jmup", &effort), "");
    // Letter case alone costs no search.
    EXPECT_EQ(index.Nearest("jump", &effort), "Jump");
}

}  // namespace
