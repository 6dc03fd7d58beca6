// What the debug view shows, worked out once for every host that draws it (the window with
// QPainter, the studio page on a canvas): sprite rectangles named by their blocks, hot points,
// contact circles, area bottoms, the panel's lines and the attribute map's tinted areas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/MainForm.h"

// The view's colours, as 0xRRGGBB (with an alpha where the view blends).
namespace debugcolours {
constexpr std::uint32_t kRectangle = 0x00FF00;
constexpr std::uint32_t kLabel = 0xA0FFA0;
constexpr std::uint32_t kLabelBackground = 0x000000;
constexpr int kLabelBackgroundAlpha = 150;
constexpr std::uint32_t kAreaBottom = 0xFFA000;  // drawn dashed
constexpr std::uint32_t kCircle = 0x00C8FF;
constexpr std::uint32_t kHotPoint = 0xFF00FF;
constexpr int kHotPointArm = 4;  // screen pixels either side of the hot point
constexpr std::uint32_t kPanelBackground = 0x000000;
constexpr int kPanelAlpha = 170;
constexpr std::uint32_t kWalkTint = 0xFF0000;
constexpr int kWalkTintAlpha = 96;
constexpr std::uint32_t kBehindTint = 0x0040FF;
constexpr int kBehindTintAlpha = 112;
}  // namespace debugcolours

// One visible character as the view draws it, in map pixels (64-bit: game coordinates wrap at
// 32 bits, and a rectangle's far edge may lie beyond them).
struct DebugSprite {
    std::size_t index = 0;
    std::string label;  // UTF-8: its block name as the registry gives it, else its index
    std::int64_t left = 0, top = 0, width = 0, height = 0;  // where Draw puts its cell
    std::int64_t hotX = 0, hotY = 0;                         // its position
    std::int64_t inLeft = 0, inRight = 0, inBottom = 0;      // the area's bottom line
    std::optional<std::int64_t> circleX, circleY, radius;   // the contact circle, when it has one
};

struct DebugShapes {
    std::vector<DebugSprite> sprites;  // in FCharas order, the Start record left out
    std::vector<std::string> lines;    // UTF-8: the panel's lines
};

// What an attribute-map colour means to the player's step: "walk", "behind" or "wall".
const char* AttributeMeaning(TColor c);
// The colour as the authors' guide writes colours, with its meaning: "red 255,0,0 walk",
// "blue 0,0,255 behind", "0,128,0 wall".
std::string AttributeText(TColor c);
// A character's label: its block name as the registry gives it, else its index (UTF-8).
std::string CharaLabelOf(const TfmMain& form, std::size_t i);

// Where the game is in time: the tick in view, how many ticks it lies before the newest (after
// steps back), and the events of that tick as an input file words them.
struct DebugTime {
    std::int64_t tick = 0;
    std::int64_t back = 0;
    std::vector<std::string> events;
};

// The panel's lines: the tick (and where it lies in time, when given), the player's position,
// and the attribute-map colour under the mouse (mouse: map coordinates, none when the pointer is
// off the picture).
std::vector<std::string> DebugPanelLines(const TfmMain& form, std::optional<std::pair<int, int>> mouse,
                                         const std::optional<DebugTime>& time = std::nullopt);

DebugShapes DebugShapesOf(const TfmMain& form, std::optional<std::pair<int, int>> mouse,
                          const std::optional<DebugTime>& time = std::nullopt);

// The attribute map's areas, a byte a pixel from the top-left row: 1 walk, 2 behind, 0 neither.
std::vector<std::uint8_t> AreaKinds(const TBitmap& map);

// The shapes and lines as JSON, for the page: {"sprites": [...], "lines": [...]}.
std::string DebugShapesJson(const DebugShapes& shapes);
