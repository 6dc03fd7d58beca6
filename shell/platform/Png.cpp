// PNG writing through Qt's image writer.
#include "shell/platform/Png.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

bool SavePng(const TBitmap& bmp, const std::string& path, std::string* error) {
    // Our pixels are R, G, B, 255 in memory: exactly Qt's RGBX8888.
    QImage image(reinterpret_cast<const uchar*>(bmp.Data().data()), bmp.Width(), bmp.Height(),
                 bmp.Width() * 4, QImage::Format_RGBX8888);
    if (bmp.IsEmpty()) image = QImage(1, 1, QImage::Format_RGBX8888), image.fill(Qt::white);
    QImageWriter writer(QString::fromStdString(path), "png");
    if (writer.write(image)) return true;
    if (error != nullptr) *error = writer.errorString().toStdString();
    return false;
}
