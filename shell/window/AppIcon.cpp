// The program's icon from the PNG files that tools/make_icon.cpp drew at build time.
#include "shell/window/AppIcon.h"

#include <QImage>
#include <QPixmap>

#include "QuenwickIconData.h"

QIcon QuenwickIcon() {
    QIcon icon;
    for (const IconPng& png : kIconPngs) {
        QImage image;
        if (image.loadFromData(png.bytes, static_cast<int>(png.length), "PNG")) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
