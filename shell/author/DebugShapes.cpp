// The debug view's content, from the form's state: the one source of what the window and the
// studio draw.
#include "shell/author/DebugShapes.h"

#include <algorithm>

#include <cstdlib>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "shell/host/Dump.h"
#include "shell/platform/Text.h"

// Any colour other than the two named ones reads as "wall", clInvalid included, so an unlisted map
// colour counts as a wall here.
const char* AttributeMeaning(TColor c) {
    if (c == clRed) return "walk";
    if (c == clBlue) return "behind";
    return "wall";
}

// The three numbers are the colour's bytes from the lowest up, so a colour whose middle byte is
// 128 and other bytes are 0 reads "0,128,0 wall". Red and blue get their name in front of the same
// numbers.
std::string AttributeText(TColor c) {
    const std::string rgb = std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string((c >> 16) & 0xFF);
    if (c == clRed) return "red " + rgb + " walk";
    if (c == clBlue) return "blue " + rgb + " behind";
    return rgb + " wall";
}

// The block name is used only when the form has an FVariable and BlockNameOf returns one for this
// index, and it is decoded for display. Otherwise the label is the decimal index, so index 7 with
// no name is "7".
std::string CharaLabelOf(const TfmMain& form, std::size_t i) {
    if (form.FVariable)
        if (const auto name = form.FVariable->BlockNameOf(static_cast<std::int32_t>(i))) return DecodeForDisplay(*name);
    return std::to_string(i);
}

// With no time given, the first line is the form's own TickCount. With a time, it is the tick in
// view, plus how far back it lies when back is not 0, followed by a line of that tick's events if
// there are any.
std::vector<std::string> DebugPanelLines(const TfmMain& form, std::optional<std::pair<int, int>> mouse,
                                         const std::optional<DebugTime>& time) {
    std::vector<std::string> lines;
    if (!time) {
        lines.push_back("tick " + std::to_string(form.TickCount));
    } else {
        // For tick 100 and back 3 this reads "tick 100, 3 back from 103", the newest tick being
        // tick + back.
        lines.push_back(time->back == 0 ? "tick " + std::to_string(time->tick)
                                        : "tick " + std::to_string(time->tick) + ", " + std::to_string(time->back) +
                                              " back from " + std::to_string(time->tick + time->back));
        // A held key repeats many times a tick: the first few events, and how many more.
        constexpr std::size_t kShown = 6;
        if (!time->events.empty()) {
            std::string events = "events: ";
            // With 9 events the line lists the first 6 and ends with " and 3 more"; with 6 or
            // fewer events no count follows.
            for (std::size_t i = 0; i < std::min(kShown, time->events.size()); ++i) events += (i > 0 ? ", " : "") + time->events[i];
            if (time->events.size() > kShown) events += " and " + std::to_string(time->events.size() - kShown) + " more";
            lines.push_back(events);
        }
    }
    // The player's line appears only when the form has an FPlayer, and shows its X and Y as they
    // stand.
    if (form.FPlayer != nullptr) lines.push_back("player " + std::to_string(form.FPlayer->X) + "," + std::to_string(form.FPlayer->Y));
    // The map line needs both a mouse position and an FDataMap. Pixel gives clInvalid for a point
    // off the map, which is shown as a wall rather than as a colour.
    if (mouse && form.FDataMap) {
        const TColor c = form.FDataMap->Pixel(mouse->first, mouse->second);
        std::string at = "map " + std::to_string(mouse->first) + "," + std::to_string(mouse->second) + "  ";
        lines.push_back(at + (c == clInvalid ? std::string("outside the map (wall)") : AttributeText(c)));
    }
    return lines;
}

// The sprites come first, then the panel's lines, built from the same form, mouse and time that
// DebugPanelLines is given, so the window and the page show one state.
DebugShapes DebugShapesOf(const TfmMain& form, std::optional<std::pair<int, int>> mouse, const std::optional<DebugTime>& time) {
    DebugShapes shapes;
    // The loop starts at 1, so FCharas[0] is never drawn, and hidden characters are skipped. Each
    // sprite keeps its FCharas index, so its label matches CharaLabelOf for the same character.
    for (std::size_t i = 1; i < form.FCharas.size(); ++i) {
        const TfmMain::TChara& c = *form.FCharas[i];
        if (!c.Visible) continue;
        DebugSprite s;
        s.index = i;
        s.label = CharaLabelOf(form, i);
        s.left = c.DrawLeft();
        s.top = c.DrawTop();
        s.width = c.CellWidth;
        s.height = c.CellHeight;
        s.hotX = c.X;
        s.hotY = c.Y;
        s.inLeft = c.InLeft;
        s.inRight = c.InRight;
        s.inBottom = c.InBottom;
        // A zero radius means no circle and leaves all three circle fields empty; the JSON then
        // writes null for the circle.
        if (c.Radius != 0) {
            const TfmMain::TPoint centre = TfmMain::CentreOf(c);
            s.circleX = centre.X;
            s.circleY = centre.Y;
            // The radius is widened to 64 bits before llabs, so a negative radius is drawn at its
            // size and the most negative 32-bit value cannot overflow.
            s.radius = std::llabs(static_cast<std::int64_t>(c.Radius));
        }
        shapes.sprites.push_back(std::move(s));
    }
    shapes.lines = DebugPanelLines(form, mouse, time);
    return shapes;
}

// The result holds one byte per pixel, in rows from the top, with the pixel at x,y at index y *
// Width + x; a 3 x 2 map gives 6 bytes.
std::vector<std::uint8_t> AreaKinds(const TBitmap& map) {
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(map.Width()) * static_cast<std::size_t>(map.Height()));
    std::size_t at = 0;
    for (int y = 0; y < map.Height(); ++y) {
        const std::uint32_t* row = map.ScanLine(y);
        for (int x = 0; x < map.Width(); ++x, ++at) {
            // Only the low 24 bits are compared, so whatever the top byte of a scan-line pixel
            // holds does not change its kind.
            const TColor c = row[x] & 0xFFFFFFu;
            kinds[at] = c == clRed ? 1 : c == clBlue ? 2 : 0;
        }
    }
    return kinds;
}

// The text is built by hand: numbers in decimal, labels and lines through JsonString, and every
// sprite with the same keys in the same order.
std::string DebugShapesJson(const DebugShapes& shapes) {
    const auto number = [](std::int64_t v) { return std::to_string(v); };
    std::string out = "{\"sprites\": [";
    for (std::size_t i = 0; i < shapes.sprites.size(); ++i) {
        const DebugSprite& s = shapes.sprites[i];
        if (i > 0) out += ", ";
        out += "{\"label\": " + JsonString(s.label) + ", \"rect\": [" + number(s.left) + ", " + number(s.top) + ", " +
               number(s.width) + ", " + number(s.height) + "], \"hot\": [" + number(s.hotX) + ", " + number(s.hotY) +
               "], \"bottom\": [" + number(s.inLeft) + ", " + number(s.inRight) + ", " + number(s.inBottom) + "]";
        // circle is [x, y, radius] when a radius is set, else null. The three optionals are always
        // set together, so radius alone decides.
        out += ", \"circle\": " + (s.radius ? "[" + number(*s.circleX) + ", " + number(*s.circleY) + ", " + number(*s.radius) + "]"
                                            : std::string("null"));
        out += "}";
    }
    out += "], \"lines\": [";
    for (std::size_t i = 0; i < shapes.lines.size(); ++i) out += (i > 0 ? ", " : "") + JsonString(shapes.lines[i]);
    // The colours, so that the page draws in the window's.
    using namespace debugcolours;
    // Each colour comes out as [red, green, blue, alpha] from 0xRRGGBB, high byte first, unlike
    // AttributeText, which starts at the low byte. For example, kCircle 0x00C8FF gives [0, 200,
    // 255, 255]; alpha is 255 when none is given.
    const auto colour = [](const char* name, std::uint32_t rgb, int alpha = 255) {
        return std::string("\"") + name + "\": [" + std::to_string(rgb >> 16) + ", " + std::to_string((rgb >> 8) & 0xFF) + ", " +
               std::to_string(rgb & 0xFF) + ", " + std::to_string(alpha) + "]";
    };
    // Only the label background, the panel and the two area tints carry their own alpha. The arm
    // length of the hot point's cross goes out as a plain number beside the colours.
    out += "], \"colours\": {" + colour("rectangle", kRectangle) + ", " + colour("label", kLabel) + ", " +
           colour("labelBackground", kLabelBackground, kLabelBackgroundAlpha) + ", " + colour("areaBottom", kAreaBottom) + ", " +
           colour("circle", kCircle) + ", " + colour("hotPoint", kHotPoint) + ", " + colour("panel", kPanelBackground, kPanelAlpha) +
           ", " + colour("walk", kWalkTint, kWalkTintAlpha) + ", " + colour("behind", kBehindTint, kBehindTintAlpha) +
           "}, \"hotPointArm\": " + std::to_string(kHotPointArm) + "}";
    return out;
}
