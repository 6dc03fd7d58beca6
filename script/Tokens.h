// The tokens of a script line and the number rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Only this many bytes of a line take part in tokenising.
constexpr std::size_t kMaxTokenisedBytes = 4095;

// The tokens of one line. They view a copy of the line that the list holds (and, for quoted
// tokens with doubled quotes, their unescaped text): this list's own storage, reused from line to
// line, or the cached tokens of the script (ScriptTokens), which the run holds while the line
// runs. Either way they stay valid whatever the line's commands do to the list it came from.
// A line whose text nothing can change while it runs (a loaded stage's) is viewed where it is.
struct TokenList {
    std::string line;      // the tokenised bytes of the line, when they were copied
    std::string unquoted;  // unescaped quoted tokens; never reallocated while a line is cut
    std::vector<std::string_view> items;
    int count = 0;

    std::string_view operator[](int i) const { return items[static_cast<std::size_t>(i)]; }
    // Inserts text, a view into storage that outlives the line, as token at.
    void Insert(int at, std::string_view text);
};

class TStringList;

// The tokens of every line of a script, cut once: a script that runs again and again (a handler)
// is not cut again on every run. They hold copies of the lines, so they stay valid after the list
// changes; the list drops them then, and a run picks up the lines anew.
class ScriptTokens {
public:
    explicit ScriptTokens(const TStringList& lines);

    // Whether line i is empty or holds only bytes 0..32 (IsScriptBlank).
    bool Blank(int i) const { return FLines[static_cast<std::size_t>(i)].blank; }
    // The tokens of line i, exactly as Tokenise cuts them, into tokens.
    void CopyTo(int i, TokenList& tokens) const;
    // The bytes of the lines that were cut (the part of each that is read).
    std::size_t Bytes() const { return FBytes; }

private:
    struct Line {
        std::uint32_t first;
        int count;
        bool blank;
    };
    std::vector<Line> FLines;
    std::vector<std::string_view> FTokens;  // views into FText, which never changes once cut
    std::string FText;
    std::size_t FBytes = 0;
};

// Cuts a line into tokens: blanks and commas separate, double quotes quote (a doubled quote
// stands for one), a comma at the end adds an empty token; only the first 4095 bytes count.
// With copy false, the tokens view line itself, which must then outlive them.
void Tokenise(std::string_view line, TokenList& tokens, bool copy = true);

// The tokens of a whole line, however long, as the rule would cut them without the 4095-byte
// bound: how many, and the token at index at (for telling what the bound cuts off).
struct WholeLineTokens {
    std::size_t count = 0;
    std::string tokenAt;
};
WholeLineTokens CountTokens(std::string_view line, std::size_t at);

// The "=" rule on a cut line: the text after the first "=" of token 0 (possibly empty) is inserted
// as token 1. Returns the command word: token 0 up to that "=", or all of it.
inline std::string_view ApplyEqualsRule(TokenList& tokens) {
    const std::string_view word = tokens[0];
    const auto eq = word.find('=');
    if (eq == std::string_view::npos) return word;
    tokens.Insert(1, word.substr(eq + 1));
    return word.substr(0, eq);
}

// True when the line is empty or holds only bytes 0..32.
bool IsScriptBlank(std::string_view line);

// The number rule: optional spaces, then a signed decimal in 32-bit range, or "$", "x", "X",
// "0x", "0X" and up to 32 bits of hex taken as two's complement; nothing after it.
// ReadNumber sets value and says whether the token is a number. Plain decimal digits, which
// nearly every number is, are read inline; the rest out of line.
bool ReadNumberInFull(std::string_view s, std::int32_t& value);
inline bool ReadNumber(std::string_view s, std::int32_t& value) {
    if (!s.empty() && s.size() <= 9) {  // nine digits cannot leave 32 bits
        std::int32_t v = 0;
        std::size_t i = 0;
        for (; i < s.size(); ++i) {
            const unsigned d = static_cast<unsigned char>(s[i]) - '0';
            if (d > 9) break;
            v = v * 10 + static_cast<std::int32_t>(d);
        }
        if (i == s.size()) {
            value = v;
            return true;
        }
    }
    return ReadNumberInFull(s, value);
}
inline std::optional<std::int32_t> ParseNumber(std::string_view token) {
    std::int32_t value = 0;
    if (ReadNumber(token, value)) return value;
    return std::nullopt;
}

inline std::int32_t ParseNumber(std::string_view token, std::int32_t def) {
    std::int32_t value = 0;
    return ReadNumber(token, value) ? value : def;
}
