// The debug view (F3), drawn over the window's picture only: what shell/author/DebugShapes works
// out (the same shapes and words the studio draws), with QPainter.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "game/MainForm.h"

// A character's label in the view: its block name as the registry gives it, else its index.
QString CharaLabel(const TfmMain& form, std::size_t i);

// Where the game is in time: the tick in view, how many ticks it lies before the newest (after
// steps back), and the events of that tick as an input file words them.
struct TimeInView {
    std::int64_t tick = 0;
    std::int64_t back = 0;
    QStringList events;
};

// The text lines of the view: the tick (and where it lies in time, when given), the player's
// position, and the attribute-map colour under the mouse (mouse: map coordinates, none when the
// pointer is off the picture).
QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse, const std::optional<TimeInView>& time = {});

// Draws the view; a map pixel (x, y) is at offset + (x, y) * scale in the window. tint: the
// walkable (red) and behind (blue) areas of the attribute map are tinted in their colours.
void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse,
                    bool tint = false, const std::optional<TimeInView>& time = {});
