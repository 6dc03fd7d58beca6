// The debug view: sprite rectangles labelled with their block names, hot points, contact circles,
// area bottoms, the attribute map's areas tinted, and a text panel.
#include "shell/window/DebugView.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <algorithm>

#include "chara/Chara.h"
#include "game/Variable.h"
#include "shell/platform/Text.h"

namespace {

// Game coordinates wrap at 32 bits; far beyond the window they draw nothing useful, and Qt's
// rasteriser is happier without them.
constexpr double kFar = 1e6;
double Near(double v) { return std::clamp(v, -kFar, kFar); }

// The attribute map as a picture of translucent red where the player walks, blue where it walks
// behind, and nothing elsewhere.
QImage AreaTint(const TBitmap& map) {
    QImage tint(map.Width(), map.Height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < map.Height(); ++y) {
        const std::uint32_t* in = map.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(tint.scanLine(y));
        for (int x = 0; x < map.Width(); ++x) {
            const TColor c = in[x] & 0xFFFFFFu;
            out[x] = c == clRed ? qPremultiply(qRgba(255, 0, 0, 96)) : c == clBlue ? qPremultiply(qRgba(0, 64, 255, 112)) : 0;
        }
    }
    return tint;
}

}  // namespace

QString CharaLabel(const TfmMain& form, std::size_t i) {
    if (form.FVariable)
        if (const auto name = form.FVariable->BlockNameOf(static_cast<std::int32_t>(i)))
            return QString::fromStdString(DecodeForDisplay(*name));
    return QString::number(i);
}

QString AttributeText(TColor c) {
    const QString rgb = QStringLiteral("%1,%2,%3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
    if (c == clRed) return "red " + rgb + " walk";
    if (c == clBlue) return "blue " + rgb + " behind";
    return rgb + " wall";
}

const char* AttributeMeaning(TColor c) {
    if (c == clRed) return "walk";
    if (c == clBlue) return "behind";
    return "wall";
}

QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse, const std::optional<TimeInView>& time) {
    QStringList lines;
    if (!time) {
        lines << QStringLiteral("tick %1").arg(form.TickCount);
    } else {
        lines << (time->back == 0 ? QStringLiteral("tick %1").arg(time->tick)
                                  : QStringLiteral("tick %1, %2 back from %3").arg(time->tick).arg(time->back).arg(time->tick + time->back));
        // A held key repeats many times a tick: the first few events, and how many more.
        constexpr int kShown = 6;
        if (!time->events.isEmpty())
            lines << QStringLiteral("events: ") + time->events.mid(0, kShown).join(QStringLiteral(", ")) +
                         (time->events.size() > kShown ? QStringLiteral(" and %1 more").arg(time->events.size() - kShown) : QString());
    }
    if (form.FPlayer != nullptr) lines << QStringLiteral("player %1,%2").arg(form.FPlayer->X).arg(form.FPlayer->Y);
    if (mouse && form.FDataMap) {
        const TColor c = form.FDataMap->Pixel(mouse->x(), mouse->y());
        QString at = QStringLiteral("map %1,%2  ").arg(mouse->x()).arg(mouse->y());
        if (c == clInvalid) at += QStringLiteral("outside the map (wall)");
        else at += AttributeText(c);
        lines << at;
    }
    return lines;
}

void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse,
                    bool tint, const std::optional<TimeInView>& time) {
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
    if (tint && form.FDataMap && !form.FDataMap->IsEmpty()) {
        const TBitmap& map = *form.FDataMap;
        painter.drawImage(QRect(offset, QSize(map.Width() * scale, map.Height() * scale)), AreaTint(map));
    }
    for (std::size_t i = 1; i < form.FCharas.size(); ++i) {
        const TfmMain::TChara& c = *form.FCharas[i];
        if (!c.Visible) continue;
        // The sprite's rectangle, where Draw puts its cell.
        painter.setPen(pen(QColor(0, 255, 0)));
        const QPointF topLeft = at(c.DrawLeft(), c.DrawTop());
        painter.drawRect(QRectF(topLeft, at(static_cast<double>(c.DrawLeft()) + c.CellWidth,
                                            static_cast<double>(c.DrawTop()) + c.CellHeight)));
        // The block's name on a dark tag at the rectangle's corner, readable over any picture.
        const QString label = CharaLabel(form, i);
        const QFontMetrics labelMetrics(painter.font());
        const QRectF tag(topLeft, QSizeF(labelMetrics.horizontalAdvance(label) + 4, labelMetrics.height()));
        painter.fillRect(tag, QColor(0, 0, 0, 150));
        painter.setPen(pen(QColor(160, 255, 160)));
        painter.drawText(tag.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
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
    const QStringList lines = DebugViewLines(form, mouse, time);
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
