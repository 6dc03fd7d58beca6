// The pieces of script line evaluation: the tokens of a line and the number rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Only this many bytes of a line take part in tokenising.
constexpr std::size_t kMaxTokenisedBytes = 4095;
// Block calls nest at most this deep; one more raises ECallDepthError.
constexpr int kMaxCallDepth = 1000;

// A token list whose strings keep their storage from line to line.
struct TTokenList {
    std::vector<std::string> Items;
    int Count = 0;

    const std::string& operator[](int i) const { return Items[static_cast<std::size_t>(i)]; }
    std::string& Append();
    void Insert(int at, std::string_view text);
};

// Cuts a line into tokens: blanks and commas separate, double quotes quote (a doubled quote
// stands for one), a comma at the end adds an empty token; only the first 4095 bytes count.
void Tokenise(std::string_view line, TTokenList& tokens);

// True when the line is empty or holds only bytes 0..32.
bool IsScriptBlank(std::string_view line);

// The number rule: optional spaces, then a signed decimal in 32-bit range, or "$", "x", "X",
// "0x", "0X" and up to 32 bits of hex taken as two's complement; nothing after it.
std::optional<std::int32_t> ParseNumber(std::string_view token);
inline std::int32_t ParseNumber(std::string_view token, std::int32_t def) {
    return ParseNumber(token).value_or(def);
}
