// Writes the JSON dump by hand: the format is small and fixed.
#include "shell/host/Dump.h"

#include <cstdio>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "script/Language.h"
#include "shell/platform/Text.h"

namespace {

std::string Bool(bool b) { return b ? "true" : "false"; }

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
        o += "\"x\": " + std::to_string(c.X) + ", \"y\": " + std::to_string(c.Y);
        o += ", \"visible\": " + Bool(c.Visible) + ", \"isChr\": " + Bool(c.IsChr) + ", \"isEvt\": " + Bool(c.IsEvt);
        o += ",\n     \"lines\": " + Lines(c.Lines);
        o += ",\n     \"onTouch\": " + Lines(c.OnTouch) + ", \"onEnd\": " + Lines(c.OnEnd) +
             ", \"onOut\": " + Lines(c.OnOut) + ", \"onShift\": " + Lines(c.OnShift) +
             ", \"onNoShift\": " + Lines(c.OnNoShift);
        o += ",\n     \"cell\": [" + std::to_string(c.CellWidth) + ", " + std::to_string(c.CellHeight) + "]";
        o += ", \"in\": [" + std::to_string(c.InLeft) + ", " + std::to_string(c.InTop) + ", " +
             std::to_string(c.InRight) + ", " + std::to_string(c.InBottom) + "]";
        o += ", \"motion\": [";
        for (std::size_t k = 0; k < c.Motion.size(); ++k) {
            if (k > 0) o += ", ";
            o += std::to_string(c.Motion[k]);
        }
        o += "], \"c\": " + std::to_string(c.C) + ", \"frame\": " + std::to_string(c.CurrentFrame());
        o += ",\n     \"dr\": " + std::to_string(c.Dr) + ", \"drCount\": " + std::to_string(c.DrCount);
        o += ", \"hot\": [" + std::to_string(c.HotX) + ", " + std::to_string(c.HotY) + "]";
        o += ", \"radius\": " + std::to_string(c.Radius) + ", \"type\": \"" + std::string(MoveTypeWord(c.Type)) + "\"";
        o += ", \"length\": " + std::to_string(c.Length) + ", \"imageList\": ";
        const std::optional<std::size_t> sheet = f.SheetIndexOf(c.ImageList);
        const std::string il = sheet ? std::to_string(*sheet) : "null";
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
