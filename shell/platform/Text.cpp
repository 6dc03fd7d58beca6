// Stage bytes to UTF-8 for display (code page 932 when they are not UTF-8 already), and the
// registry's case-blind key, both from the generated tables.
#include "shell/platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>

#include "QuenwickTextTables.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Key bytes that never occur in UTF-8: a key of a code page 932 name starts with kSjisKey, and a
// byte of it that does not decode is written as kRawByte and the byte.
constexpr char kSjisKey = '\xFF';
constexpr char kRawByte = '\xFE';

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsSjisTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Calls unit(code point, bytes) for each character of code page 932 text; a byte or a pair that
// does not decode gives code point 0. ASCII is taken as it is, as Windows does.
template <class F>
void ForEachCp932(std::string_view bytes, F&& unit) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            unit(static_cast<char32_t>(b), bytes.substr(i, 1));
            ++i;
            continue;
        }
        if (!IsSjisLeadByte(b)) {
            unit(static_cast<char32_t>(texttables::kCp932Single[b - 0x80]), bytes.substr(i, 1));
            ++i;
            continue;
        }
        // A lead byte without a trail byte decodes to nothing; the next byte starts afresh.
        if (i + 1 >= bytes.size() || !IsSjisTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            unit(char32_t{0}, bytes.substr(i, 1));
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        const int lead = b <= 0x9F ? b - 0x81 : b - 0xE0 + 31;
        unit(static_cast<char32_t>(texttables::kCp932Pairs[lead * 189 + (trail - 0x40)]), bytes.substr(i, 2));
        i += 2;
    }
}

// Calls f(code point) for each character of valid UTF-8.
template <class F>
void ForEachUtf8(std::string_view utf8, F&& f) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (length > utf8.size() - i) length = utf8.size() - i;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        f(c);
        i += length;
    }
}

bool IsAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

char FoldAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;  // a continuation byte first, C0/C1 (always overlong), or beyond F4
        }
        if (length > bytes.size() - i) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto cont = static_cast<unsigned char>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string DecodeForDisplay(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    ForEachCp932(bytes, [&](char32_t c, std::string_view unit) {
        // Only NUL decodes to code point 0, and it is ASCII.
        AppendUtf8(out, c != 0 || unit == std::string_view("\0", 1) ? c : kReplacement);
    });
    return out;
}

namespace {

// The code points below 0x10000 that fold to another, one bit each: most characters (every kanji
// and kana) fold to themselves, and are answered without a search of the table.
constexpr std::array<std::uint64_t, 0x10000 / 64> kFoldsInBmp = [] {
    std::array<std::uint64_t, 0x10000 / 64> bits{};
    for (const texttables::FoldPair& p : texttables::kCaseFolding)
        if (p.from < 0x10000) bits[p.from >> 6] |= std::uint64_t{1} << (p.from & 63);
    return bits;
}();

// Where the table's entries for each 256 code points of the BMP begin (the table is in order), so
// that a character that folds is searched for among a few entries only.
constexpr std::array<std::uint16_t, 257> kFoldPages = [] {
    std::array<std::uint16_t, 257> starts{};
    std::size_t i = 0;
    for (std::size_t page = 0; page <= 256; ++page) {
        while (i < std::size(texttables::kCaseFolding) && texttables::kCaseFolding[i].from < page * 256) ++i;
        starts[page] = static_cast<std::uint16_t>(i);
    }
    return starts;
}();
static_assert(std::size(texttables::kCaseFolding) < 0x10000, "page starts fit in 16 bits");

}  // namespace

char32_t FoldCodePoint(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const auto* begin = std::begin(texttables::kCaseFolding);
    const auto* end = std::end(texttables::kCaseFolding);
    if (c < 0x10000) {
        if (((kFoldsInBmp[c >> 6] >> (c & 63)) & 1) == 0) return c;
        end = begin + kFoldPages[(c >> 8) + 1];
        begin += kFoldPages[c >> 8];
    }
    const auto* it = std::lower_bound(begin, end, c, [](const texttables::FoldPair& p, char32_t v) { return p.from < v; });
    return it != end && it->from == c ? it->to : c;
}

void FoldNameInto(std::string_view name, std::string& key) {
    key.clear();
    if (IsAscii(name)) {
        for (char ch : name) key += FoldAscii(ch);
        return;
    }
    if (IsValidUtf8(name)) {
        ForEachUtf8(name, [&](char32_t c) { AppendUtf8(key, FoldCodePoint(c)); });
        return;
    }
    key += kSjisKey;
    ForEachCp932(name, [&](char32_t c, std::string_view unit) {
        if (c != 0 || unit == std::string_view("\0", 1)) {
            AppendUtf8(key, FoldCodePoint(c));
            return;
        }
        for (char b : unit) {
            key += kRawByte;
            key += b;
        }
    });
}

std::string FoldName(std::string_view name) {
    std::string key;
    FoldNameInto(name, key);
    return key;
}

std::string FoldUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ForEachUtf8(utf8, [&](char32_t c) { AppendUtf8(out, FoldCodePoint(c)); });
    return out;
}

std::optional<std::string> EncodeCp932(std::string_view utf8, std::size_t* unencodable) {
    // The code page's characters by code point, the first encoding of each kept; made once.
    static const std::unordered_map<char32_t, std::uint16_t> encodings = [] {
        std::unordered_map<char32_t, std::uint16_t> m;
        for (int b = 0; b < 0x80; ++b)
            if (const char32_t c = texttables::kCp932Single[b]; c != 0) m.emplace(c, static_cast<std::uint16_t>(0x80 + b));
        for (int lead = 0; lead < 60; ++lead) {
            const int leadByte = lead < 31 ? 0x81 + lead : 0xE0 + lead - 31;
            for (int trail = 0; trail < 189; ++trail)
                if (const char32_t c = texttables::kCp932Pairs[lead * 189 + trail]; c != 0)
                    m.emplace(c, static_cast<std::uint16_t>((leadByte << 8) | (0x40 + trail)));
        }
        return m;
    }();
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    bool ok = true;
    ForEachUtf8(utf8, [&](char32_t c) {
        const std::size_t here = at;
        at += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (!ok) return;
        if (c < 0x80) {
            out += static_cast<char>(c);
            return;
        }
        const auto it = encodings.find(c);
        if (it == encodings.end()) {
            ok = false;
            if (unencodable != nullptr) *unencodable = here;
            return;
        }
        if (it->second >= 0x100) out += static_cast<char>(it->second >> 8);
        out += static_cast<char>(it->second & 0xFF);
    });
    if (!ok) return std::nullopt;
    return out;
}
