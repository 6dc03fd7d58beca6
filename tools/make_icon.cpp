// Draws the program's icon by code: Pip in a straw hat on a tile of sky and garden. One list of
// shapes becomes an SVG for the scalable theme folder, PNGs at the theme's usual sizes, and a
// header with the PNGs' bytes, which the window shows as its icon. Run at build time.
//
//   make_icon OUT_DIR HEADER
//
// writes OUT_DIR/hicolor/scalable/apps/quenwick.svg, OUT_DIR/hicolor/NxN/apps/quenwick.png and
// HEADER.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every shape coordinate lies on a 256 by 256 canvas, and Render scales by size / kCanvas, so the
// 16 pixel picture draws at a scale of 0.0625.
constexpr int kCanvas = 256;  // the shapes' coordinates
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr double kMinStrokePixels = 0.8;

// Every error ends here with exit status 1, so a build step running this tool sees the failure.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "make_icon: %s\n", why.c_str());
    std::exit(1);
}

// A fill of one colour, or a gradient from top to bottom between two heights.
struct Paint {
    QColor top;
    // When bottom is set, the fill is a gradient from top at y0 to bottom at y1, in canvas
    // coordinates; when it is empty, y0 and y1 are ignored.
    std::optional<QColor> bottom;
    double y0 = 0, y1 = kCanvas;
};

// This leaves bottom empty, which is how Svg and Render tell a solid fill from a gradient.
Paint Solid(QColor c) {
    Paint p;
    p.top = c;
    return p;
}

Paint Vertical(QColor top, QColor bottom, double y0, double y1) { return Paint{top, bottom, y0, y1}; }

// An empty fill means no fill, and an empty stroke means no outline. strokeWidth is in canvas
// units and is read only when stroke is set.
struct Shape {
    QPainterPath path;
    std::optional<Paint> fill;
    std::optional<QColor> stroke;
    double strokeWidth = 0;
};

QPainterPath Circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath Ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

// The icon, back to front.
std::vector<Shape> IconShapes() {
    const QColor outline(74, 48, 28);
    std::vector<Shape> s;

    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    // The tile comes first, so every later shape is drawn over it. Its gradient ends at y = 170,
    // and below that the bottom colour carries on.
    s.push_back({tile, Vertical(QColor(120, 200, 240), QColor(214, 240, 251), 8, 170), std::nullopt, 0});

    Shape sun{Circle(204, 56, 22), Solid(QColor(255, 214, 74)), QColor(236, 160, 20), 5};
    s.push_back(sun);

    // The garden: a gentle hill, cut to the tile.
    QPainterPath hill;
    hill.moveTo(0, 184);
    hill.cubicTo(60, 160, 180, 150, 256, 178);
    hill.lineTo(256, 256);
    hill.lineTo(0, 256);
    hill.closeSubpath();
    // The hill path reaches the canvas corners, so cutting it to the tile keeps the garden inside
    // the tile's rounded corners.
    s.push_back({hill.intersected(tile), Vertical(QColor(112, 196, 76), QColor(62, 150, 52), 160, 248), std::nullopt, 0});

    // The tile's rim, over the garden's edge.
    s.push_back({tile, std::nullopt, QColor(40, 104, 136), 6});

    // Pip's face.
    s.push_back({Circle(128, 164, 58), Solid(QColor(255, 219, 182)), outline, 7});
    // An alpha of 170 makes the cheeks translucent; Svg carries this over as fill-opacity.
    s.push_back({Circle(90, 186, 11), Solid(QColor(245, 140, 140, 170)), std::nullopt, 0});
    s.push_back({Circle(166, 186, 11), Solid(QColor(245, 140, 140, 170)), std::nullopt, 0});
    s.push_back({Ellipse(106, 164, 8, 11), Solid(QColor(43, 29, 20)), std::nullopt, 0});
    s.push_back({Ellipse(150, 164, 8, 11), Solid(QColor(43, 29, 20)), std::nullopt, 0});
    QPainterPath smile;
    smile.moveTo(112, 192);
    smile.quadTo(128, 206, 144, 192);
    // The smile has no fill and ends at (144, 192), away from its start, so SvgPath leaves it
    // open.
    s.push_back({smile, std::nullopt, outline, 6});

    // The straw hat: crown, red band, brim.
    const QColor straw(244, 197, 66), strawEdge(150, 96, 18);
    QPainterPath crown;
    crown.moveTo(80, 116);
    crown.cubicTo(78, 76, 92, 52, 128, 52);
    crown.cubicTo(164, 52, 178, 76, 176, 116);
    crown.closeSubpath();
    s.push_back({crown, Solid(straw), strawEdge, 6});
    QPainterPath band;
    band.addRect(QRectF(70, 80, 116, 18));
    // The band runs from x = 70 to 186, wider than the crown, and the intersection trims it to the
    // crown's curved sides.
    s.push_back({band.intersected(crown), Solid(QColor(214, 69, 61)), std::nullopt, 0});
    // The brim is drawn last and is centred on y = 116, so it covers the crown's flat bottom edge.
    s.push_back({Ellipse(128, 116, 98, 22), Solid(straw), strawEdge, 6});
    return s;
}

// This rounds to two decimals, and the stream drops trailing zeros. For example, 8 prints as "8",
// and an alpha of 170 / 255 prints as "0.67".
std::string Num(double v) {
    std::ostringstream o;
    o << std::round(v * 100) / 100;
    return o.str();
}

// HexRgb gives #rrggbb with no alpha, so Svg writes translucency separately.
std::string Hex(const QColor& c) { return c.name(QColor::HexRgb).toStdString(); }

// In a QPainterPath, each curveTo element is followed by two data elements: the second control
// point and the end point. These are read together and then skipped.
std::string SvgPath(const QPainterPath& path) {
    std::string d;
    QPointF start;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            // Every moveTo after the first closes the subpath before it, so only the last
            // subpath's closing depends on the end check below.
            if (i > 0) d += "Z";
            d += "M" + Num(e.x) + " " + Num(e.y);
            start = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            d += "L" + Num(e.x) + " " + Num(e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += "C" + Num(e.x) + " " + Num(e.y) + " " + Num(c2.x) + " " + Num(c2.y) + " " + Num(end.x) + " " + Num(end.y);
            i += 2;
        }
    }
    // A subpath that ends where it began is closed; an open one (the smile) stays open.
    if (path.elementCount() > 0 && path.currentPosition() == start) d += "Z";
    return d;
}

// Gradients are gathered in a separate stream so they land inside <defs>. Each gradient shape gets
// its own id in drawing order: g1, g2, and so on.
std::string Svg(const std::vector<Shape>& shapes) {
    std::ostringstream defs, body;
    int gradients = 0;
    for (const Shape& s : shapes) {
        body << "  <path d=\"" << SvgPath(s.path) << "\"";
        if (s.fill && s.fill->bottom) {
            const std::string id = "g" + std::to_string(++gradients);
            // userSpaceOnUse makes y0 and y1 canvas coordinates, matching Render's
            // QLinearGradient, instead of fractions of each shape's bounding box.
            defs << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << Num(s.fill->y0)
                 << "\" x2=\"0\" y2=\"" << Num(s.fill->y1) << "\">\n"
                 << "      <stop offset=\"0\" stop-color=\"" << Hex(s.fill->top) << "\"/>\n"
                 << "      <stop offset=\"1\" stop-color=\"" << Hex(*s.fill->bottom) << "\"/>\n"
                 << "    </linearGradient>\n";
            body << " fill=\"url(#" << id << ")\"";
        } else if (s.fill) {
            body << " fill=\"" << Hex(s.fill->top) << "\"";
            if (s.fill->top.alpha() < 255) body << " fill-opacity=\"" << Num(s.fill->top.alphaF()) << "\"";
        } else {
            body << " fill=\"none\"";
        }
        // Round joins and caps match the QPen that Render uses, so the SVG and the PNGs outline
        // alike.
        if (s.stroke)
            body << " stroke=\"" << Hex(*s.stroke) << "\" stroke-width=\"" << Num(s.strokeWidth)
                 << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
        body << "/>\n";
    }
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kCanvas << "\" height=\"" << kCanvas
        << "\" viewBox=\"0 0 " << kCanvas << " " << kCanvas << "\">\n"
        << "  <defs>\n" << defs.str() << "  </defs>\n"
        << body.str() << "</svg>\n";
    return svg.str();
}

QImage Render(const std::vector<Shape>& shapes, int size) {
    // Painting happens on a premultiplied image, which is converted to plain ARGB32 before it is
    // returned for PNG encoding.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // This scale also scales pen widths, which is why the minimum stroke below is divided by it.
    p.scale(static_cast<double>(size) / kCanvas, static_cast<double>(size) / kCanvas);
    for (const Shape& s : shapes) {
        if (s.fill && s.fill->bottom) {
            QLinearGradient g(0, s.fill->y0, 0, s.fill->y1);
            g.setColorAt(0, s.fill->top);
            g.setColorAt(1, *s.fill->bottom);
            p.setBrush(g);
        } else if (s.fill) {
            p.setBrush(s.fill->top);
        } else {
            p.setBrush(Qt::NoBrush);
        }
        // Small pictures keep every line at least one pixel wide, or the outlines fade away.
        const double scale = static_cast<double>(size) / kCanvas;
        if (s.stroke)
            p.setPen(QPen(*s.stroke, std::max(s.strokeWidth, kMinStrokePixels / scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(Qt::NoPen);
        p.drawPath(s.path);
    }
    // Painting is ended before the image is converted, so the converted copy holds every shape.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    // Missing folders such as hicolor/48x48/apps are created first. The stream check after writing
    // also catches a file that could not be opened.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) Fail("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: make_icon OUT_DIR HEADER");
    const fs::path out = argv[1];
    const std::vector<Shape> shapes = IconShapes();
    // The SVG is written before any PNG, from the same shape list.
    WriteFile(out / "hicolor/scalable/apps/quenwick.svg", Svg(shapes));

    std::ostringstream header;
    // The header defines IconPng itself, so it needs only <cstddef>.
    header << "// The program's icon as PNG files, one per size; written by tools/make_icon.cpp.\n"
           << "#pragma once\n\n#include <cstddef>\n\n"
           << "struct IconPng {\n    int size;\n    const unsigned char* bytes;\n    std::size_t length;\n};\n\n";
    std::ostringstream table;
    for (int size : kSizes) {
        QByteArray png;
        // Encoding into memory lets the same PNG bytes go to both the file and the header.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!Render(shapes, size).save(&buffer, "PNG")) Fail("cannot encode the " + std::to_string(size) + " pixel picture");
        const std::string bytes(png.constData(), static_cast<std::size_t>(png.size()));
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        WriteFile(out / "hicolor" / dir / "apps/quenwick.png", bytes);
        header << "inline constexpr unsigned char kIconPng" << size << "[] = {";
        for (std::size_t i = 0; i < bytes.size(); ++i)
            header << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
        header << "\n};\n";
        // sizeof gives each array's length in bytes because the elements are unsigned char.
        table << "    {" << size << ", kIconPng" << size << ", sizeof kIconPng" << size << "},\n";
    }
    // The table comes after all the arrays, so every kIconPngN it names is already declared.
    header << "\ninline constexpr IconPng kIconPngs[] = {\n" << table.str() << "};\n";
    // The header is written last. If encoding fails, Fail exits before the header is written,
    // although PNG files for earlier sizes may already exist.
    WriteFile(argv[2], header.str());
    return 0;
}
