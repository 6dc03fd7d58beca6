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

// The text lines of the view: the tick count, the player's position, and the attribute-map
// colour under the mouse (mouse: map coordinates, none when the pointer is off the picture).
QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse);

// Draws the view; a map pixel (x, y) is at offset + (x, y) * scale in the window. tint: the
// walkable (red) and behind (blue) areas of the attribute map are tinted in their colours.
void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse,
                    bool tint = false);
