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
struct TokenList {
    std::string line;      // the tokenised bytes of the line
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
void Tokenise(std::string_view line, TokenList& tokens);

// True when the line is empty or holds only bytes 0..32.
bool IsScriptBlank(std::string_view line);

// The number rule: optional spaces, then a signed decimal in 32-bit range, or "$", "x", "X",
// "0x", "0X" and up to 32 bits of hex taken as two's complement; nothing after it.
std::optional<std::int32_t> ParseNumber(std::string_view token);
inline std::int32_t ParseNumber(std::string_view token, std::int32_t def) {
    return ParseNumber(token).value_or(def);
}
