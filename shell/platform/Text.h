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

// The registry's case-blind key: ASCII letters and the full-width Latin letters of Shift-JIS
// folded to upper case; the trail byte of a double-byte character is never folded.
std::string FoldCase(std::string_view bytes);
