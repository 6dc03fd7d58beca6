// Stage bytes to display text (UTF-8 or code page 932), the strict UTF-8 check, and the
// registry's case folding over Shift-JIS.
#include <gtest/gtest.h>

#include <string>

#include "shell/platform/Text.h"

namespace {

struct Utf8Case {
    const char* what;
    // Building the bytes with an explicit length keeps embedded NULs, so the NUL row is three
    // bytes long rather than ending at the first zero.
    std::string bytes;
    bool valid;
};

// The rows cover accepted sequences at the range edges and rejected shapes: overlong forms,
// surrogates, values past the top code point, a bad lead byte, truncation, a non-continuation
// byte, and a double-byte pair from another encoding.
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
    // Every row is checked on its own, and the label streamed after the check names the row that
    // failed.
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
}

// One row for DecodeForDisplay: the input bytes, and the UTF-8 text it must return.
struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string text;  // UTF-8
};

// Input that is already valid UTF-8 comes back unchanged; anything else is read as code page 932,
// where a trail byte with the backslash's value belongs to its double-byte character and is not a
// separator.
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
    // Each row compares the whole decoded string, so a lost or extra byte anywhere fails it.
    for (const auto& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.text) << c.what;
}

// The studio saves a Shift-JIS stage file with this: each decoded text encodes back to its bytes,
// and a character the code page lacks is named by its place.
TEST(EncodeCp932, EncodesWhatDecodesAndNamesWhatItCannot) {
    // These inputs include CR LF line ends and the empty string, which must also survive the round
    // trip.
    const std::string bytes[] = {"\x83\x5C\\\x83\x5C", "\x82\xA0\x8A\xBF", "\xB1\xDF\x83\x5C", "\x82\x60\x82\x81",
                                 "\x87\x40\x83\x5C", "\x1A\x1C\x7F\x83\x5C", "Pos,1,2\r\n", ""};
    // Decoding and then encoding must give back the exact bytes; the decoded text labels the
    // failure.
    for (const std::string& b : bytes) EXPECT_EQ(EncodeCp932(DecodeForDisplay(b)), b) << DecodeForDisplay(b);
    // A character with two encodings (APPROXIMATELY EQUAL OR THE IMAGE OF: 81E0, and 8790 in NEC's
    // row 13) takes the first.
    EXPECT_EQ(EncodeCp932("\xE2\x89\x92"), "\x81\xE0");
    // The out-parameter starts at a value that no case produces, so the checks below prove
    // EncodeCp932 wrote it.
    std::size_t at = 99;
    // A failed encoding returns nullopt and stores a byte offset into the UTF-8 input: "ab" takes
    // two bytes and the kana three, so the offending character starts at 5.
    EXPECT_EQ(EncodeCp932("ab\xE3\x82\xBD\xF0\x9F\x99\x82c", &at), std::nullopt);  // an emoji
    EXPECT_EQ(at, 5u);
    // The same variable is reused, so the 0 here must have been written by this call, where the
    // first character already fails.
    EXPECT_EQ(EncodeCp932("\xEA\xB0\x80", &at), std::nullopt);  // Hangul
    EXPECT_EQ(at, 0u);
}

TEST(DecodeForDisplay, EachUndecodableByteOrPairBecomesOneReplacement) {
    // The UTF-8 bytes of the replacement character, built once and concatenated into the expected
    // outputs.
    const std::string fffd = "\xEF\xBF\xBD";
    // A lead byte followed by a byte that cannot trail yields one replacement, and the following
    // byte is then decoded on its own rather than being consumed.
    const DecodeCase cases[] = {
        {"unassigned single bytes", "\x80\xA0\xFD\xFE\xFF", fffd + fffd + fffd + fffd + fffd},
        {"lead byte at the end", "A\x83", "A" + fffd},
        {"lead byte before a byte that cannot trail", "\x83 \x83\x5C", fffd + " \xE3\x82\xBD"},
        {"lead byte before DEL", "\x83\x7F", fffd + "\x7F"},
        {"unassigned pair", "\x85\x40" "a", fffd + "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.text) << c.what;
}

// Pairs of names that the registry takes as one name, or as two.
struct FoldNameCase {
    // Label printed on failure; a and b are the two names compared, and same says whether their
    // folded forms must match.
    const char* what;
    std::string a;
    std::string b;
    bool same;
};

// The test compares FoldName results with each other and never checks the folded text itself, so
// the two spellings of a letter only need to fold to the same key.
TEST(FoldName, NamesEqualIgnoringLetterCaseInEveryScriptAndExactOtherwise) {
    const FoldNameCase cases[] = {
        {"ASCII", "Player", "pLAYER", true},
        {"ASCII differs in a letter", "Player", "Playor", false},
        {"ASCII keeps blanks and punctuation", "a b_1", "A B_1", true},
        {"ASCII: a blank counts", "ab", "a b", false},
        {"full-width Latin, Shift-JIS", "\x82\x60\x82\x79", "\x82\x81\x82\x9A", true},
        {"full-width Latin, UTF-8", "\xEF\xBC\xA1", "\xEF\xBD\x81", true},
        {"Greek alpha, Shift-JIS", "\x83\x9F", "\x83\xBF", true},
        {"Greek alpha, UTF-8", "\xCE\x91", "\xCE\xB1", true},
        {"Greek alpha and beta", "\x83\x9F", "\x83\xC0", false},
        {"Cyrillic A, Shift-JIS", "\x84\x40", "\x84\x70", true},
        {"Cyrillic A, UTF-8", "\xD0\x90", "\xD0\xB0", true},
        {"Cyrillic and Latin A look alike but differ", "\xD0\x90", "A", false},
        {"UTF-8 and Shift-JIS spellings of one letter stay apart", "\xCE\x91", "\x83\x9F", false},
        {"sharp s stays sharp s: not ss", "\xC3\x9F", "ss", false},
        {"capital sharp s folds to sharp s", "\xE1\xBA\x9E", "\xC3\x9F", true},
        {"kana has no case", "\x83\x5C", "\x83\x5C", true},
        {"a name that does not decode folds its ASCII letters", "a\x85\x40" "b\x80", "A\x85\x40" "B\x80", true},
        {"bytes that do not decode count exactly", "\x85\x40", "\x85\x41", false},
        {"a trail byte that looks like a letter is no letter", "\x83\x61", "\x83\x41", false},
        {"Greek in Shift-JIS beside ASCII", "Dog\x83\x9F", "dOG\x83\xBF", true},
    };
    // Equality of the folded keys decides whether two names count as one, which is the rule the
    // registry's lookups follow.
    for (const auto& c : cases) EXPECT_EQ(FoldName(c.a) == FoldName(c.b), c.same) << c.what;
}

// Simple folding maps one code point to one; a code point whose only folding needs several code
// points is returned unchanged.
TEST(FoldCodePoint, SimpleFoldingOfOneCodePoint) {
    EXPECT_EQ(FoldCodePoint(U'Z'), U'z');
    EXPECT_EQ(FoldCodePoint(U'z'), U'z');
    EXPECT_EQ(FoldCodePoint(U'\u0130'), U'\u0130');  // I with dot: its only folding is to two code points
    EXPECT_EQ(FoldCodePoint(U'\u03A3'), U'\u03C3');  // capital sigma
    EXPECT_EQ(FoldCodePoint(U'\u03C2'), U'\u03C3');  // final sigma
    EXPECT_EQ(FoldCodePoint(U'\u0401'), U'\u0451');  // Cyrillic IO
    // Checks that folding also covers code points above U+FFFF.
    EXPECT_EQ(FoldCodePoint(U'\U00010400'), U'\U00010428');  // Deseret, beyond the BMP
    // Two spellings of a word that differ only in the case of the first letter must fold to the
    // same text.
    EXPECT_EQ(FoldUtf8("\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"), FoldUtf8("\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"));
}

}  // namespace
