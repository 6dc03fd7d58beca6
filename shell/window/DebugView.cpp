// The debug view, painted: the shapes, labels and lines of shell/author/DebugShapes, with the
// attribute map's areas tinted on request.
#include "shell/window/DebugView.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <algorithm>

#include "shell/author/DebugShapes.h"

namespace {

// Game coordinates wrap at 32 bits; far beyond the window they draw nothing useful, and Qt's
// rasteriser is happier without them.
constexpr double kFar = 1e6;
double Near(double v) { return std::clamp(v, -kFar, kFar); }

QColor Colour(std::uint32_t rgb, int alpha = 255) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha); }

std::optional<std::pair<int, int>> MapPoint(std::optional<QPoint> mouse) {
    if (!mouse) return std::nullopt;
    return std::make_pair(mouse->x(), mouse->y());
}

// The attribute map's areas as a translucent picture in their tints.
QImage AreaTint(const TBitmap& map) {
    using namespace debugcolours;
    const std::vector<std::uint8_t> kinds = AreaKinds(map);
    QImage tint(map.Width(), map.Height(), QImage::Format_ARGB32_Premultiplied);
    const QRgb walk = Colour(kWalkTint, kWalkTintAlpha).rgba(), behind = Colour(kBehindTint, kBehindTintAlpha).rgba();
    std::size_t at = 0;
    for (int y = 0; y < map.Height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(tint.scanLine(y));
        for (int x = 0; x < map.Width(); ++x, ++at)
            out[x] = kinds[at] == 1 ? qPremultiply(walk) : kinds[at] == 2 ? qPremultiply(behind) : 0;
    }
    return tint;
}

}  // namespace

// The time in view as the shared panel takes it.
std::optional<DebugTime> ToDebugTime(const std::optional<TimeInView>& time) {
    if (!time) return std::nullopt;
    DebugTime t{time->tick, time->back, {}};
    for (const QString& e : time->events) t.events.push_back(e.toStdString());
    return t;
}

QString CharaLabel(const TfmMain& form, std::size_t i) { return QString::fromStdString(CharaLabelOf(form, i)); }

QStringList DebugViewLines(const TfmMain& form, std::optional<QPoint> mouse, const std::optional<TimeInView>& time) {
    QStringList lines;
    for (const std::string& l : DebugPanelLines(form, MapPoint(mouse), ToDebugTime(time))) lines << QString::fromStdString(l);
    return lines;
}

void PaintDebugView(QPainter& painter, const TfmMain& form, int scale, QPoint offset, std::optional<QPoint> mouse,
                    bool tint, const std::optional<TimeInView>& time) {
    using namespace debugcolours;
    const DebugShapes shapes = DebugShapesOf(form, MapPoint(mouse), ToDebugTime(time));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](double x, double y) { return QPointF(Near(offset.x() + x * scale), Near(offset.y() + y * scale)); };
    const auto pen = [](std::uint32_t colour, Qt::PenStyle style = Qt::SolidLine) {
        QPen p(Colour(colour), 1, style);
        p.setCosmetic(true);
        return p;
    };

    // Shapes stay on the picture; fullscreen, the border around it is no part of the map.
    painter.setClipRect(QRect(offset, QSize(form.ClientWidth() * scale, form.ClientHeight() * scale)));
    if (tint && form.FDataMap && !form.FDataMap->IsEmpty()) {
        const TBitmap& map = *form.FDataMap;
        painter.drawImage(QRect(offset, QSize(map.Width() * scale, map.Height() * scale)), AreaTint(map));
    }
    const QFontMetrics labelMetrics(painter.font());
    for (const DebugSprite& s : shapes.sprites) {
        painter.setPen(pen(kRectangle));
        const QPointF topLeft = at(static_cast<double>(s.left), static_cast<double>(s.top));
        painter.drawRect(QRectF(topLeft, at(static_cast<double>(s.left + s.width), static_cast<double>(s.top + s.height))));
        // The block's name on a dark tag at the rectangle's corner, readable over any picture.
        const QString label = QString::fromStdString(s.label);
        const QRectF tag(topLeft, QSizeF(labelMetrics.horizontalAdvance(label) + 4, labelMetrics.height()));
        painter.fillRect(tag, Colour(kLabelBackground, kLabelBackgroundAlpha));
        painter.setPen(pen(kLabel));
        painter.drawText(tag.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        // The line of the area's bottom: a character whose lower edge reaches it is out.
        painter.setPen(pen(kAreaBottom, Qt::DashLine));
        painter.drawLine(at(static_cast<double>(s.inLeft), static_cast<double>(s.inBottom)),
                         at(static_cast<double>(s.inRight), static_cast<double>(s.inBottom)));
        if (s.radius) {
            painter.setPen(pen(kCircle));
            const double r = std::min(kFar, static_cast<double>(*s.radius) * scale);
            painter.drawEllipse(at(static_cast<double>(*s.circleX), static_cast<double>(*s.circleY)), r, r);
        }
        painter.setPen(pen(kHotPoint));
        const QPointF hot = at(static_cast<double>(s.hotX), static_cast<double>(s.hotY));
        painter.drawLine(hot - QPointF(kHotPointArm, 0), hot + QPointF(kHotPointArm, 0));
        painter.drawLine(hot - QPointF(0, kHotPointArm), hot + QPointF(0, kHotPointArm));
    }

    painter.setClipping(false);
    const QStringList lines = DebugViewLines(form, mouse, time);
    const QFontMetrics metrics(painter.font());
    int width = 0;
    for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
    const int lineHeight = metrics.height();
    const QRect panel(4, 4, width + 8, lineHeight * static_cast<int>(lines.size()) + 6);
    painter.fillRect(panel, Colour(kPanelBackground, kPanelAlpha));
    painter.setPen(Qt::white);
    for (int k = 0; k < lines.size(); ++k)
        painter.drawText(QPoint(panel.left() + 4, panel.top() + 3 + metrics.ascent() + k * lineHeight), lines[k]);
    painter.restore();
}
