// The tokenising rule and the number rule.
#include "script/Script.h"

namespace {

// Byte 0 is not a separator here, so a NUL inside a line stays part of a token, although
// IsScriptBlank counts it as blank.
bool IsBlank(unsigned char b) { return b >= 1 && b <= 32; }

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

// Reuses the string after the last live token when there is one, clearing it but keeping its
// capacity; Items grows only when every slot is in use.
std::string& TTokenList::Append() {
    if (static_cast<std::size_t>(Count) == Items.size()) Items.emplace_back();
    std::string& s = Items[static_cast<std::size_t>(Count++)];
    s.clear();
    return s;
}

// Appends an empty slot, then swaps it down to at. For example, inserting x at 1 into [a,b,c] goes
// [a,b,c,""] to [a,b,"",c] to [a,"",b,c], giving [a,x,b,c] with no token text copied.
void TTokenList::Insert(int at, std::string_view text) {
    Append();
    for (int i = Count - 1; i > at; --i) Items[static_cast<std::size_t>(i)].swap(Items[static_cast<std::size_t>(i - 1)]);
    Items[static_cast<std::size_t>(at)].assign(text);
}

bool IsScriptBlank(std::string_view line) {
    for (char ch : line)
        if (static_cast<unsigned char>(ch) > 32) return false;
    return true;
}

void Tokenise(std::string_view line, TTokenList& tokens) {
    tokens.Count = 0;
    if (line.size() > kMaxTokenisedBytes) line = line.substr(0, kMaxTokenisedBytes);
    const std::size_t end = line.size();
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < end && IsBlank(static_cast<unsigned char>(line[p]))) ++p;
    };
    skipBlanks();
    // A line of only blanks yields zero tokens, not one empty token.
    if (p == end) return;
    for (;;) {
        std::string& token = tokens.Append();
        // A quote opens a quoted token only at its first byte; later in a token it is an ordinary
        // byte.
        if (p < end && line[p] == '"') {
            ++p;
            for (;;) {
                const std::size_t q = line.find('"', p);
                if (q == std::string_view::npos) {  // unterminated: to the end of the line
                    token.append(line.substr(p));
                    p = end;
                    break;
                }
                token.append(line.substr(p, q - p));
                if (q + 1 < end && line[q + 1] == '"') {  // a doubled quote
                    token.push_back('"');
                    p = q + 2;
                } else {
                    p = q + 1;
                    break;
                }
            }
        } else {
            const std::size_t start = p;
            while (p < end && line[p] != ',' && !IsBlank(static_cast<unsigned char>(line[p]))) ++p;
            token.assign(line.substr(start, p - start));
        }
        skipBlanks();
        if (p == end) return;
        // Only one comma is taken between tokens, so "a,,b" cuts to a, an empty token and b, and a
        // trailing comma leaves p at end for one more empty token.
        if (line[p] == ',') {
            ++p;
            skipBlanks();
        }
    }
}

std::optional<std::int32_t> ParseNumber(std::string_view s) {
    std::size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    s.remove_prefix(p);
    if (s.empty()) return std::nullopt;

    std::size_t prefix = 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') prefix = 1;
    else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) prefix = 2;
    if (prefix > 0) {
        const std::string_view digits = s.substr(prefix);
        if (digits.empty()) return std::nullopt;
        std::uint64_t v = 0;
        for (char ch : digits) {
            const int d = HexDigit(ch);
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(d);
            if (v > 0xFFFFFFFFull) return std::nullopt;
        }
        // "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
        // 2147483648 is let through so that "-2147483648" parses; without a minus sign it is
        // rejected below.
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(v);
}
