// Stage bytes to display text (UTF-8 or code page 932), the strict UTF-8 check, and the
// registry's case folding over Shift-JIS.
#include <gtest/gtest.h>

#include <string>

#include "shell/platform/Text.h"

namespace {

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedAndRejectsEveryMalformedShape) {
    const Utf8Case cases[] = {
        {"empty", "", true},
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"two, three and four bytes", "\xC2\xA9 \xE3\x82\xBD \xF0\x9F\x98\x80", true},
        {"last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"U+FFFF", "\xEF\xBF\xBF", true},
        {"continuation byte first", "\x80", false},
        {"overlong two bytes (C0)", "\xC0\xAF", false},
        {"overlong two bytes (C1)", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate D800", "\xED\xA0\x80", false},
        {"surrogate DFFF", "\xED\xBF\xBF", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"cut short at the end", "a\xE3\x82", false},
        {"ASCII where a continuation belongs", "\xE3\x82z", false},
        {"Shift-JIS \"so\" (83 5C)", "\x83\x5C", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string text;  // UTF-8
};

TEST(DecodeForDisplay, KeepsUtf8AndDecodesCodePage932) {
    const DecodeCase cases[] = {
        {"UTF-8 kept as is", "\xE3\x82\xBD.bmp", "\xE3\x82\xBD.bmp"},
        {"trail byte 5C stays inside its character", "\x83\x5C\\\x83\x5C", "\xE3\x82\xBD\\\xE3\x82\xBD"},
        {"5C alone is a backslash, 7E a tilde", "\x83\x5C\x5C\x7E", "\xE3\x82\xBD\\~"},
        {"hiragana and kanji", "\x82\xA0\x8A\xBF", "\xE3\x81\x82\xE6\xBC\xA2"},
        {"half-width katakana", "\xB1\xDF\x83\x5C", "\xEF\xBD\xB1\xEF\xBE\x9F\xE3\x82\xBD"},
        {"full-width Latin", "\x82\x60\x82\x81", "\xEF\xBC\xA1\xEF\xBD\x81"},
        {"NEC row 13", "\x87\x40\x83\x5C", "\xE2\x91\xA0\xE3\x82\xBD"},
        {"control bytes pass through", "\x1A\x1C\x7F\x83\x5C", "\x1A\x1C\x7F\xE3\x82\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.text) << c.what;
}

TEST(DecodeForDisplay, EachUndecodableByteOrPairBecomesOneReplacement) {
    const std::string fffd = "\xEF\xBF\xBD";
    const DecodeCase cases[] = {
        {"unassigned single bytes", "\x80\xA0\xFD\xFE\xFF", fffd + fffd + fffd + fffd + fffd},
        {"lead byte at the end", "A\x83", "A" + fffd},
        {"lead byte before a byte that cannot trail", "\x83 \x83\x5C", fffd + " \xE3\x82\xBD"},
        {"lead byte before DEL", "\x83\x7F", fffd + "\x7F"},
        {"unassigned pair", "\x85\x40" "a", fffd + "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.text) << c.what;
}

struct FoldCaseCase {
    const char* what;
    std::string bytes;
    std::string folded;
};

TEST(FoldCase, FoldsAsciiAndFullWidthLatinButNeverATrailByte) {
    const FoldCaseCase cases[] = {
        {"ASCII letters", "azAZ09_@[`{", "AZAZ09_@[`{"},
        {"full-width a and z", "\x82\x81\x82\x9A", "\x82\x60\x82\x79"},
        {"just outside full-width a..z", "\x82\x80\x82\x9B", "\x82\x80\x82\x9B"},
        {"full-width upper case stays", "\x82\x60\x82\x79", "\x82\x60\x82\x79"},
        {"trail byte 'a' is not a letter", "\x83\x61\x81\x7A", "\x83\x61\x81\x7A"},
        {"81..9A after another lead byte", "\x83\x81\x83\x9A", "\x83\x81\x83\x9A"},
        {"letter after a double-byte character", "\x82\xA0x", "\x82\xA0X"},
        {"half-width katakana is a single byte", "\xB1x", "\xB1X"},
        {"lead byte at the end kept", "ab\x82", "AB\x82"},
        {"full-width b, then a lone lead byte", "\x82\x82\x81", "\x82\x61\x81"},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldCase(c.bytes), c.folded) << c.what;
}

}  // namespace
