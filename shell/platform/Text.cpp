// Stage bytes to UTF-8 for display (code page 932 when they are not UTF-8 already), and the
// registry's case-blind key.
#include "shell/platform/Text.h"

#include <QString>
#include <QStringDecoder>

#include <optional>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

// The first converter name that really is code page 932 here. ICU knows several aliases, and
// a build may lack them all; the probe also rejects a table that maps 0x5C to a Yen sign.
const char* Cp932Name() {
    static const char* const name = []() -> const char* {
        for (const char* candidate : {"Windows-31J", "Shift_JIS", "cp932"}) {
            QStringDecoder decoder(candidate, QStringConverter::Flag::Stateless);
            if (!decoder.isValid()) continue;
            const QString probe = decoder.decode(QByteArrayView("\x83\x5C\x82\xA0", 4));
            if (probe == QString::fromUtf8("\xE3\x82\xBD\xE3\x81\x82")) return candidate;  // "ソあ"
        }
        return nullptr;
    }();
    return name;
}

// Decodes one non-ASCII character (one byte, or a lead byte and its trail byte). ICU marks a
// byte it cannot map with U+001A or U+FFFD instead of failing, so both count as undecodable;
// Qt's error flag is not used because it stays set once raised.
std::optional<QString> DecodeUnit(QStringDecoder* decoder, std::string_view unit) {
    if (!decoder) return std::nullopt;
    const QString s = decoder->decode(QByteArrayView(unit.data(), static_cast<qsizetype>(unit.size())));
    if (s.isEmpty() || s.contains(QChar(0x1A)) || s.contains(QChar(0xFFFD))) return std::nullopt;
    return s;
}

std::string DecodeCp932(std::string_view bytes) {
    std::optional<QStringDecoder> decoder;
    if (const char* name = Cp932Name()) decoder.emplace(name, QStringConverter::Flag::Stateless);
    QStringDecoder* unitDecoder = decoder ? &*decoder : nullptr;

    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // ASCII never goes through the converter: Windows maps it one to one, while ICU's table
        // swaps some control codes.
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (IsSjisLeadByte(b)) {
            // A lead byte without a trail byte decodes to nothing; the next byte starts afresh.
            if (i + 1 >= bytes.size() || !IsSjisTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
                AppendUtf8(out, kReplacement);
                ++i;
                continue;
            }
            length = 2;
        }
        if (const auto s = DecodeUnit(unitDecoder, bytes.substr(i, length)))
            out += s->toStdString();
        else
            AppendUtf8(out, kReplacement);
        i += length;
    }
    return out;
}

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
    return DecodeCp932(bytes);
}

std::string FoldCase(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    ForEachFolded(bytes, [&](unsigned char b) { out.push_back(static_cast<char>(b)); });
    return out;
}
