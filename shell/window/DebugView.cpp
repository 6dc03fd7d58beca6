// The debug view: sprite rectangles, hot points, contact circles, area bottoms and a text panel.
#include "shell/window/DebugView.h"

#include <QFontMetrics>
#include <QPen>
#include <algorithm>

#include "chara/Chara.h"

namespace {

// Game coordinates wrap at 32 bits; far beyond the window they draw nothing useful, and Qt's
// rasteriser is happier without them.
constexpr double kFar = 1e6;
double Near(double v) { return std::clamp(v, -kFar, kFar); }

QString Hex(TColor c) { return "0x" + QStringLiteral("%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

const char* AttributeMeaning(TColor c) {
    if (c == clRed) return "walk";
    if (c == clBlue) return "behind";
    return "wall";
}

QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse) {
    QStringList lines;
    lines << QStringLiteral("tick %1").arg(form.TickCount);
    if (form.FPlayer != nullptr) lines << QStringLiteral("player %1,%2").arg(form.FPlayer->X).arg(form.FPlayer->Y);
    if (mouse && form.FDataMap) {
        const TColor c = form.FDataMap->Pixel(mouse->x(), mouse->y());
        QString at = QStringLiteral("map %1,%2  ").arg(mouse->x()).arg(mouse->y());
        if (c == clInvalid) at += QStringLiteral("outside the map (wall)");
        else at += Hex(c) + " " + AttributeMeaning(c);
        lines << at;
    }
    return lines;
}

void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](double x, double y) { return QPointF(Near(offset.x() + x * scale), Near(offset.y() + y * scale)); };
    const auto pen = [](QColor colour, Qt::PenStyle style = Qt::SolidLine) {
        QPen p(colour, 1, style);
        p.setCosmetic(true);
        return p;
    };

    // Shapes stay on the picture; fullscreen, the border around it is no part of the map.
    painter.setClipRect(QRect(offset, QSize(form.ClientWidth() * scale, form.ClientHeight() * scale)));
    for (std::size_t i = 1; i < form.FCharas.size(); ++i) {
        const TfmMain::TChara& c = *form.FCharas[i];
        if (!c.Visible) continue;
        // The sprite's rectangle, where Draw puts its cell.
        painter.setPen(pen(QColor(0, 255, 0)));
        const QPointF topLeft = at(c.DrawLeft(), c.DrawTop());
        painter.drawRect(QRectF(topLeft, at(static_cast<double>(c.DrawLeft()) + c.CellWidth,
                                            static_cast<double>(c.DrawTop()) + c.CellHeight)));
        painter.drawText(topLeft + QPointF(2, 12), QString::number(i));
        // The line of the area's bottom: a character whose lower edge reaches it is out.
        painter.setPen(pen(QColor(255, 160, 0), Qt::DashLine));
        painter.drawLine(at(c.InLeft, c.InBottom), at(c.InRight, c.InBottom));
        // The contact circle, around the centre that CentreDistance2 measures from.
        if (c.Radius != 0) {
            painter.setPen(pen(QColor(0, 200, 255)));
            const TfmMain::TPoint centre = TfmMain::CentreOf(c);
            const QPointF middle = at(centre.X, centre.Y);
            const double r = std::min(kFar, std::abs(static_cast<double>(c.Radius)) * scale);
            painter.drawEllipse(middle, r, r);
        }
        // The hot point: the character's position.
        painter.setPen(pen(QColor(255, 0, 255)));
        const QPointF hot = at(c.X, c.Y);
        painter.drawLine(hot - QPointF(4, 0), hot + QPointF(4, 0));
        painter.drawLine(hot - QPointF(0, 4), hot + QPointF(0, 4));
    }

    painter.setClipping(false);
    const QStringList lines = DebugViewLines(form, mouse);
    const QFontMetrics metrics(painter.font());
    int width = 0;
    for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
    const int lineHeight = metrics.height();
    const QRect panel(4, 4, width + 8, lineHeight * static_cast<int>(lines.size()) + 6);
    painter.fillRect(panel, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    for (int k = 0; k < lines.size(); ++k)
        painter.drawText(QPoint(panel.left() + 4, panel.top() + 3 + metrics.ascent() + k * lineHeight), lines[k]);
    painter.restore();
}
