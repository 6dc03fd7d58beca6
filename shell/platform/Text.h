// Text helpers at the edge between the stage's 8-bit bytes and Unicode, and the registry's
// case-blind names. Stage text is Shift-JIS (code page 932) on the machines stages come from;
// the code page and the case folding come from tables generated at build time, so every build
// (the window, headless, the web page) decodes and folds alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// True when byte b opens a Shift-JIS double-byte character.
constexpr bool IsSjisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Bytes as UTF-8: kept when they are valid UTF-8, otherwise decoded as code page 932;
// bytes that still do not decode become U+FFFD.
std::string DecodeForDisplay(std::string_view bytes);

// Unicode's simple case folding of one code point (one code point to one, the same on every
// machine whatever its locale: "ß" stays "ß").
char32_t FoldCodePoint(char32_t c);

// The registry's key of a name: two names have the same key exactly when they are equal
// ignoring letter case. The name is decoded (UTF-8 if valid, else code page 932) and every
// character folded; bytes that do not decode are kept as they are. A UTF-8 and a Shift-JIS
// spelling of the same letters give different keys. key is overwritten; its storage is reused.
void FoldNameInto(std::string_view name, std::string& key);
std::string FoldName(std::string_view name);

// UTF-8 text (valid) with every character folded: equal results mean equal ignoring case.
std::string FoldUtf8(std::string_view utf8);

// Valid UTF-8 text encoded as code page 932, as the stage files of Windows machines are written
// (the studio saves a Shift-JIS stage file so). A character with two encodings takes the first in
// the code page's order. None when a character has no encoding in the code page; unencodable then
// gets the offset of its first byte in utf8.
std::optional<std::string> EncodeCp932(std::string_view utf8, std::size_t* unencodable = nullptr);
