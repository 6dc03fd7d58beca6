// Writes the JSON dump by hand: the format is small and fixed.
#include "shell/host/Dump.h"

#include <cstdio>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "script/Language.h"
#include "shell/platform/Text.h"

namespace {

using F = CharaField;

std::string Bool(bool b) { return b ? "true" : "false"; }

// A character field's key, as the language's table names it, with its colon.
std::string Key(CharaField field, int which = 0) { return "\"" + std::string(FieldKey(field, which)) + "\": "; }

// A handler's key: its word with a small first letter ("onTouch").
std::string HandlerKey(std::string_view word) {
    std::string key(word);
    if (!key.empty() && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] - 'A' + 'a');
    return key;
}

std::string Lines(const Script& s) {
    if (!s) return "null";
    std::string out = "[";
    for (int i = 0; i < s->Count(); ++i) {
        if (i > 0) out += ", ";
        out += JsonString(std::string((*s)[i]));
    }
    return out + "]";
}

}  // namespace

std::string JsonString(std::string_view bytes) {
    const std::string text = DecodeForDisplay(bytes);
    std::string out = "\"";
    for (unsigned char ch : text) {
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
    return out + "\"";
}

std::string DumpJson(const TfmMain& f, const RunLog& log, std::int64_t ticks) {
    std::string o = "{\n";
    o += "  \"ticks\": " + std::to_string(ticks) + ",\n";
    o += "  \"timer\": " + Bool(f.Timer.Enabled()) + ",\n";
    o += "  \"client\": [" + std::to_string(f.ClientWidth()) + ", " + std::to_string(f.ClientHeight()) + "],\n";
    o += "  \"keys\": {\"left\": " + Bool(f.FKeyLeft) + ", \"right\": " + Bool(f.FKeyRight) +
         ", \"up\": " + Bool(f.FKeyUp) + ", \"down\": " + Bool(f.FKeyDown) + "},\n";
    o += "  \"shiftOn\": " + Bool(f.FShiftOn) + ",\n";
    o += "  \"imageLists\": " + std::to_string(f.FImageLists.size()) + ",\n";
    o += "  \"registry\": [";
    if (f.FVariable) {
        for (int i = 0; i < f.FVariable->Count(); ++i) {
            if (i > 0) o += ", ";
            o += JsonString(f.FVariable->Entry(i));
        }
    }
    o += "],\n";
    o += "  \"charas\": [";
    for (std::size_t i = 0; i < f.FCharas.size(); ++i) {
        const TfmMain::TChara& c = *f.FCharas[i];
        o += i > 0 ? ",\n    {" : "\n    {";
        o += Key(F::Position) + std::to_string(c.X) + ", " + Key(F::Position, 1) + std::to_string(c.Y);
        o += ", " + Key(F::Visible) + Bool(c.Visible) + ", \"isChr\": " + Bool(c.IsChr) + ", \"isEvt\": " + Bool(c.IsEvt);
        o += ",\n     \"lines\": " + Lines(c.Lines) + ",\n     ";
        for (const HandlerDef& h : Handlers())
            o += (&h == &Handlers().front() ? "" : ", ") + JsonString(HandlerKey(h.word)) + ": " + Lines(c.*h.field);
        o += ",\n     " + Key(F::Sheet) + "[" + std::to_string(c.CellWidth) + ", " + std::to_string(c.CellHeight) + "]";
        o += ", " + Key(F::Area) + "[" + std::to_string(c.InLeft) + ", " + std::to_string(c.InTop) + ", " +
             std::to_string(c.InRight) + ", " + std::to_string(c.InBottom) + "]";
        o += ", " + Key(F::Motion) + "[";
        for (std::size_t k = 0; k < c.Motion.size(); ++k) {
            if (k > 0) o += ", ";
            o += std::to_string(c.Motion[k]);
        }
        o += "], " + Key(F::Step) + std::to_string(c.C) + ", \"frame\": " + std::to_string(c.CurrentFrame());
        o += ",\n     " + Key(F::Dr) + std::to_string(c.Dr) + ", " + Key(F::Sheet, 1) + std::to_string(c.DrCount);
        o += ", " + Key(F::HotPoint) + "[" + std::to_string(c.HotX) + ", " + std::to_string(c.HotY) + "]";
        o += ", " + Key(F::Radius) + std::to_string(c.Radius) + ", " + Key(F::Type) + "\"" + std::string(MoveTypeWord(c.Type)) + "\"";
        o += ", " + Key(F::Length) + std::to_string(c.Length) + ", \"imageList\": ";
        std::string il = "null";
        for (std::size_t k = 0; k < f.FImageLists.size(); ++k)
            if (&f.FImageLists[k]->list == c.ImageList) il = std::to_string(k);
        const std::optional<std::string> name = f.FVariable ? f.FVariable->BlockNameOf(static_cast<std::int32_t>(i)) : std::nullopt;
        o += il + ", \"name\": " + (name ? JsonString(*name) : std::string("null")) + "}";
    }
    o += f.FCharas.empty() ? "],\n" : "\n  ],\n";
    o += "  \"errors\": [";
    for (std::size_t i = 0; i < log.errors.size(); ++i) o += (i > 0 ? ", " : "") + JsonString(log.errors[i]);
    o += "],\n  \"messages\": [";
    for (std::size_t i = 0; i < log.messages.size(); ++i)
        o += (i > 0 ? ", [" : "[") + JsonString(log.messages[i].first) + ", " + JsonString(log.messages[i].second) + "]";
    o += "]\n}\n";
    return o;
}
