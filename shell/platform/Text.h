// Text helpers at the edge between the stage's 8-bit bytes and Unicode, and the registry's
// case folding. Stage text is Shift-JIS (code page 932) on the machines stages come from.
#pragma once

#include <string>
#include <string_view>

// True when byte b opens a Shift-JIS double-byte character.
constexpr bool IsSjisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes as UTF-8: kept when they are valid UTF-8, otherwise decoded as code page 932;
// bytes that still do not decode become U+FFFD.
std::string DecodeForDisplay(std::string_view bytes);

// True when bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Case folding for the registry's case-blind names: ASCII letters and the full-width Latin
// letters of Shift-JIS fold to upper case; the trail byte of a double-byte character is never
// folded as ASCII. Folding keeps every byte in its place.
constexpr unsigned char FoldAscii(unsigned char b) {
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 32) : b;
}
// Full-width "ａ".."ｚ" (82 81..82 9A) sit 0x21 above "Ａ".."Ｚ" (82 60..82 79).
constexpr unsigned char FoldSjisTrail(unsigned char lead, unsigned char trail) {
    return lead == 0x82 && trail >= 0x81 && trail <= 0x9A ? static_cast<unsigned char>(trail - 0x21) : trail;
}
// Calls emit(byte) for each folded byte of s, walking whole double-byte characters.
template <class F>
void ForEachFolded(std::string_view s, F&& emit) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (IsSjisLeadByte(b) && i + 1 < s.size()) {
            emit(b);
            emit(FoldSjisTrail(b, static_cast<unsigned char>(s[i + 1])));
            ++i;
            continue;
        }
        emit(FoldAscii(b));
    }
}

// The folded form of bytes.
std::string FoldCase(std::string_view bytes);
