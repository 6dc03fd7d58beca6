// Writes the JSON dump by hand: the format is small and fixed.
#include "shell/host/Dump.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "script/Language.h"
#include "shell/platform/Text.h"

namespace {

// The dump is written by appending to one string: a stage of a million blocks makes hundreds of
// megabytes of it, and temporaries per field would cost more than the writing.
class JsonOut {
public:
    // The whole dump so far; DumpJson moves it out at the end instead of copying it.
    std::string text;

    JsonOut& operator<<(std::string_view s) {
        text.append(s);
        return *this;
    }
    JsonOut& operator<<(std::int64_t n) {
        char buf[24];
        // 24 characters hold any int64 in decimal: the longest, the minimum value, takes 20 with
        // its sign.
        const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
        text.append(buf, static_cast<std::size_t>(end - buf));
        return *this;
    }
    // Both widths are widened to int64, so one formatting path serves every integer.
    JsonOut& operator<<(std::int32_t n) { return *this << static_cast<std::int64_t>(n); }
    JsonOut& operator<<(std::size_t n) { return *this << static_cast<std::int64_t>(n); }
    JsonOut& Bool(bool b) { return *this << (b ? "true" : "false"); }
    JsonOut& String(std::string_view bytes) {
        AppendJsonString(text, bytes);
        return *this;
    }
    // A character field's key, as the language's table names it, with its colon.
    JsonOut& Key(CharaField field, int which = 0) {
        // which picks among a field's keys: Position gives X's key at 0 and Y's at 1. FieldKey's
        // text goes between the quotes unescaped.
        text += '"';
        text.append(FieldKey(field, which));
        text.append("\": ");
        return *this;
    }
    JsonOut& Lines(const Script& s) {
        // A script that is unset is written as null, an empty one as [].
        if (!s) return *this << "null";
        text += '[';
        for (int i = 0; i < s->Count(); ++i) {
            if (i > 0) text += ", ";
            String((*s)[i]);
        }
        text += ']';
        return *this;
    }
};

using F = CharaField;

// The handlers' keys: their words with a small first letter ("onTouch"), made once.
const std::vector<std::string>& HandlerKeys() {
    // Built on the first call, then shared. JsonString already adds the quotes, so key[1] is the
    // word's first letter: "OnTouch" becomes "\"OnTouch\": " and then "\"onTouch\": ".
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const HandlerDef& h : Handlers()) {
            std::string key = JsonString(h.word) + ": ";
            if (key.size() > 1 && key[1] >= 'A' && key[1] <= 'Z') key[1] = static_cast<char>(key[1] - 'A' + 'a');
            k.push_back(std::move(key));
        }
        return k;
    }();
    return keys;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
    // Bytes that are valid UTF-8 are written as they are; others decode as Shift-JIS first.
    const bool utf8 = IsValidUtf8(bytes);
    // decoded stays empty for valid UTF-8, so no copy is made; text views either the input or
    // decoded, which lives to the end of the function.
    const std::string decoded = utf8 ? std::string() : DecodeForDisplay(bytes);
    const std::string_view text = utf8 ? bytes : std::string_view(decoded);
    out += '"';
    for (const unsigned char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    out += '"';
}

std::string JsonString(std::string_view bytes) {
    std::string out;
    AppendJsonString(out, bytes);
    return out;
}

std::string DumpJson(const TfmMain& f, const RunLog& log, std::int64_t ticks) {
    JsonOut o;
    // Sized up front so that most dumps are written without the string growing again.
    o.text.reserve(4096 + f.FCharas.size() * 512);  // a character without lines takes about 420 bytes
    o << "{\n  \"ticks\": " << ticks << ",\n  \"timer\": ";
    o.Bool(f.Timer.Enabled()) << ",\n  \"client\": [" << f.ClientWidth() << ", " << f.ClientHeight() << "],\n";
    o << "  \"keys\": {\"left\": ";
    o.Bool(f.FKeyLeft) << ", \"right\": ";
    o.Bool(f.FKeyRight) << ", \"up\": ";
    o.Bool(f.FKeyUp) << ", \"down\": ";
    o.Bool(f.FKeyDown) << "},\n  \"shiftOn\": ";
    o.Bool(f.FShiftOn) << ",\n  \"imageLists\": " << f.FImageLists.size() << ",\n  \"registry\": [";
    if (f.FVariable) {
        for (int i = 0; i < f.FVariable->Count(); ++i) {
            if (i > 0) o << ", ";
            o.String(f.FVariable->Entry(i));
        }
    }
    o << "],\n  \"charas\": [";
    // The index i is also the block index that FVariable is asked for a name below.
    for (std::size_t i = 0; i < f.FCharas.size(); ++i) {
        const TfmMain::TChara& c = *f.FCharas[i];
        o << (i > 0 ? ",\n    {" : "\n    {");
        o.Key(F::Position) << c.X << ", ";
        o.Key(F::Position, 1) << c.Y << ", ";
        o.Key(F::Visible).Bool(c.Visible) << ", \"isChr\": ";
        o.Bool(c.IsChr) << ", \"isEvt\": ";
        o.Bool(c.IsEvt) << ",\n     \"lines\": ";
        o.Lines(c.Lines) << ",\n     ";
        // The handlers are written in the table's order, each under its key built once, reading
        // the character's member through the table's member pointer.
        for (std::size_t h = 0; h < Handlers().size(); ++h) {
            if (h > 0) o << ", ";
            o << HandlerKeys()[h];
            o.Lines(c.*Handlers()[h].field);
        }
        o << ",\n     ";
        o.Key(F::Sheet) << "[" << c.CellWidth << ", " << c.CellHeight << "], ";
        o.Key(F::Area) << "[" << c.InLeft << ", " << c.InTop << ", " << c.InRight << ", " << c.InBottom << "], ";
        o.Key(F::Motion) << "[";
        for (std::size_t k = 0; k < c.Motion.size(); ++k) {
            if (k > 0) o << ", ";
            o << c.Motion[k];
        }
        o << "], ";
        o.Key(F::Step) << c.C << ", \"frame\": " << c.CurrentFrame() << ",\n     ";
        o.Key(F::Dr) << c.Dr << ", ";
        o.Key(F::Sheet, 1) << c.DrCount << ", ";
        o.Key(F::HotPoint) << "[" << c.HotX << ", " << c.HotY << "], ";
        o.Key(F::Radius) << c.Radius << ", ";
        o.Key(F::Type) << "\"" << MoveTypeWord(c.Type) << "\", ";
        o.Key(F::Length) << c.Length << ", \"imageList\": ";
        // null when SheetIndexOf finds no sheet for the character's image list.
        if (const std::optional<std::size_t> sheet = f.SheetIndexOf(c.ImageList)) o << *sheet;
        else o << "null";
        o << ", \"name\": ";
        // The name is null when there is no FVariable or it knows no name for this block.
        const std::optional<std::string> name = f.FVariable ? f.FVariable->BlockNameOf(static_cast<std::int32_t>(i)) : std::nullopt;
        if (name) o.String(*name);
        else o << "null";
        o << "}";
    }
    // An empty list closes at once as "[]"; otherwise the last object ends with a newline and the
    // bracket is indented.
    o << (f.FCharas.empty() ? "],\n" : "\n  ],\n") << "  \"errors\": [";
    for (std::size_t i = 0; i < log.errors.size(); ++i) {
        if (i > 0) o << ", ";
        o.String(log.errors[i]);
    }
    o << "],\n  \"messages\": [";
    for (std::size_t i = 0; i < log.messages.size(); ++i) {
        // Each message is written as a two-string array, in the log's pair order.
        o << (i > 0 ? ", [" : "[");
        o.String(log.messages[i].first) << ", ";
        o.String(log.messages[i].second) << "]";
    }
    o << "]\n}\n";
    return std::move(o.text);
}
