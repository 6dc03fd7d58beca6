// The window's mark of a paused clock (F5), drawn over the picture only, never into a frame.
#pragma once

#include <QPainter>
#include <QRect>

// Draws the mark in the top-right corner of area.
void PaintPausedMark(QPainter& painter, const QRect& area);
