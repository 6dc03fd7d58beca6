// The paused mark: a short label that says how to go on.
#include "shell/window/Paused.h"

#include <QFontMetrics>
#include <algorithm>
#include <QString>

void PaintPausedMark(QPainter& painter, const QRect& area) {
    const QString text = QStringLiteral("paused: F5 resumes, F6 runs one tick, F7 steps back");
    const QFontMetrics metrics(painter.font());
    // The box is the text's advance plus 6 pixels of padding on each side, but no wider than the
    // area less 8 pixels.
    const int w = std::min(area.width() - 8, metrics.horizontalAdvance(text) + 12);
    const QRect box(area.right() - 3 - w, area.top() + 4, w, metrics.height() + 6);
    // save and restore give the caller back its pen after the fill and the yellow text.
    painter.save();
    painter.fillRect(box, QColor(0, 0, 0, 190));
    painter.setPen(QColor(255, 220, 0));
    painter.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}
