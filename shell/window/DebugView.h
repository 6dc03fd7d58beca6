// The debug view (F3): the geometry the game works with, drawn over the window's picture only.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "game/MainForm.h"

// What an attribute-map colour means to the player's step: "walk", "behind" or "wall".
const char* AttributeMeaning(TColor c);

// The text lines of the view: the tick count, the player's position, and the attribute-map
// colour under the mouse (mouse: map coordinates, none when the pointer is off the picture).
QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse);

// Draws the view; a map pixel (x, y) is at offset + (x, y) * scale in the window.
void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse);
