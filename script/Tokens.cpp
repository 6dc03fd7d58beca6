// The tokenising rule and the number rule.
#include "script/Tokens.h"

#include <algorithm>
#include <array>

#include "shell/platform/Lists.h"

void TokenList::Insert(int at, std::string_view text) {
    if (static_cast<std::size_t>(count) == items.size()) items.emplace_back();
    for (int i = count; i > at; --i) items[static_cast<std::size_t>(i)] = items[static_cast<std::size_t>(i - 1)];
    items[static_cast<std::size_t>(at)] = text;
    ++count;
}

bool IsScriptBlank(std::string_view line) {
    for (char ch : line)
        if (static_cast<unsigned char>(ch) > 32) return false;
    return true;
}

namespace {

// Byte classes of the tokenising rule, looked up in one table.
enum : unsigned char { kOther = 0, kBlank = 1, kComma = 2, kQuote = 4, kEndsToken = kBlank | kComma };
constexpr auto kClass = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 1; b <= 32; ++b) t[static_cast<std::size_t>(b)] = kBlank;
    t[','] = kComma;
    t['"'] = kQuote;
    return t;
}();

unsigned char ClassOf(char ch) { return kClass[static_cast<unsigned char>(ch)]; }

// Reads the quoted token whose opening quote is at p - 1: up to the next quote that is not
// doubled, each doubled quote standing for one; unterminated, it runs to the end of the line.
// Moves p past the closing quote.
std::string_view ReadQuoted(std::string_view line, std::size_t& p, std::string& unquoted) {
    const std::size_t q = line.find('"', p);
    if (q == std::string_view::npos) {  // unterminated: to the end of the line
        const std::string_view token = line.substr(p);
        p = line.size();
        return token;
    }
    if (q + 1 >= line.size() || line[q + 1] != '"') {  // no doubled quote: a view will do
        const std::string_view token = line.substr(p, q - p);
        p = q + 1;
        return token;
    }
    // Unescaped text never outgrows the line: with room for the line, unquoted never moves while
    // the line is cut, and tokens unescaped before stay where they are.
    if (unquoted.capacity() < line.size()) unquoted.reserve(line.size());
    const std::size_t start = unquoted.size();
    for (;;) {
        const std::size_t r = line.find('"', p);
        if (r == std::string_view::npos) {
            unquoted.append(line.substr(p));
            p = line.size();
            break;
        }
        unquoted.append(line.substr(p, r - p));
        if (r + 1 < line.size() && line[r + 1] == '"') {  // a doubled quote stands for one
            unquoted.push_back('"');
            p = r + 2;
        } else {
            p = r + 1;
            break;
        }
    }
    return std::string_view(unquoted).substr(start);
}

}  // namespace

namespace {

// The tokenising rule over line: emit(token) for each token in order. A quoted token with doubled
// quotes views its unescaped text at the end of unquoted.
template <class Emit>
void CutTokens(std::string_view line, std::string& unquoted, Emit&& emit) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    while (p < end && ClassOf(*p) == kBlank) ++p;
    while (p < end) {
        if (*p == '"') {
            std::size_t at = static_cast<std::size_t>(p + 1 - begin);
            emit(ReadQuoted(line, at, unquoted));
            p = begin + at;
        } else {
            // Up to the next blank or comma; a double quote here is an ordinary byte.
            const char* const start = p;
            while (p < end && (ClassOf(*p) & kEndsToken) == 0) ++p;
            emit(std::string_view(start, static_cast<std::size_t>(p - start)));
        }
        while (p < end && ClassOf(*p) == kBlank) ++p;
        if (p == end) break;
        if (*p == ',') {
            ++p;
            while (p < end && ClassOf(*p) == kBlank) ++p;
            // A comma at the end adds an empty last token.
            if (p == end) emit(std::string_view(end, 0));
        }
    }
}

}  // namespace

void Tokenise(std::string_view source, TokenList& tokens, bool copy) {
    std::string_view line(source.data(), std::min(source.size(), kMaxTokenisedBytes));
    if (copy) {
        tokens.line.assign(line);
        line = tokens.line;
    }
    // A line of n bytes has at most n + 1 tokens (n commas): with room for them all, tokens are
    // stored without asking. The unescaped text never outgrows the line, so it never moves once
    // there is room for the line (made when a quoted token needs it).
    if (tokens.items.size() <= line.size()) tokens.items.resize(line.size() + 1);
    tokens.unquoted.clear();
    std::string_view* const out = tokens.items.data();
    int count = 0;
    CutTokens(line, tokens.unquoted, [&](std::string_view token) { out[count++] = token; });
    tokens.count = count;
}

WholeLineTokens CountTokens(std::string_view line, std::size_t at) {
    WholeLineTokens whole;
    std::string unquoted;
    CutTokens(line, unquoted, [&](std::string_view token) {
        if (whole.count++ == at) whole.tokenAt.assign(token);
        unquoted.clear();  // each token is done with once counted
    });
    return whole;
}

ScriptTokens::ScriptTokens(const TStringList& lines) {
    // Room for every line's tokenised bytes and its unescaped text at once: the views into FText
    // are taken as it fills, so it must never move.
    std::size_t room = 0;
    for (int i = 0; i < lines.Count(); ++i) room += 2 * std::min(lines[i].size(), kMaxTokenisedBytes);
    FText.reserve(room);
    FLines.reserve(static_cast<std::size_t>(lines.Count()));
    TokenList cut;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view text = lines[i];
        Line line{static_cast<std::uint32_t>(FTokens.size()), 0, IsScriptBlank(text)};
        if (!line.blank) {
            Tokenise(text, cut);
            FBytes += cut.line.size();
            const std::size_t lineAt = FText.size();
            FText += cut.line;
            const std::size_t unquotedAt = FText.size();
            FText += cut.unquoted;
            const char* base = FText.data();
            const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
            for (int k = 0; k < cut.count; ++k) {
                const std::string_view t = cut[k];
                // A token views the line or the unescaped text: the same bytes at the same place
                // here. An empty token has no place to keep.
                std::size_t at = lineAt;
                if (!t.empty()) {
                    const bool inLine = address(t.data()) >= address(cut.line.data()) &&
                                        address(t.data()) < address(cut.line.data()) + cut.line.size();
                    at = inLine ? lineAt + static_cast<std::size_t>(t.data() - cut.line.data())
                                : unquotedAt + static_cast<std::size_t>(t.data() - cut.unquoted.data());
                }
                FTokens.emplace_back(base + at, t.size());
            }
            line.count = cut.count;
        }
        FLines.push_back(line);
    }
}

void ScriptTokens::CopyTo(int i, TokenList& tokens) const {
    const Line& line = FLines[static_cast<std::size_t>(i)];
    if (tokens.items.size() < static_cast<std::size_t>(line.count)) tokens.items.resize(static_cast<std::size_t>(line.count));
    std::copy_n(FTokens.begin() + line.first, line.count, tokens.items.begin());
    tokens.count = line.count;
}

bool ReadNumberInFull(std::string_view s, std::int32_t& value) {
    const auto hexDigit = [](char ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    const char* p = s.data();
    const char* const e = p + s.size();
    while (p < e && *p == ' ') ++p;
    if (p == e) return false;

    const bool hex = *p == '$' || *p == 'x' || *p == 'X' || (*p == '0' && e - p >= 2 && (p[1] == 'x' || p[1] == 'X'));
    if (hex) {
        p += *p == '0' ? 2 : 1;
        if (p == e) return false;
        std::uint64_t v = 0;
        for (; p < e; ++p) {
            const int d = hexDigit(*p);
            if (d < 0) return false;
            v = v * 16 + static_cast<std::uint64_t>(d);
            if (v > 0xFFFFFFFFull) return false;
        }
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p == e) return false;
    std::int64_t v = 0;
    for (; p < e; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        if (d > 9) return false;
        v = v * 10 + d;
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}
