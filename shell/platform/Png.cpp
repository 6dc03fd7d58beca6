// PNG writing through Qt's image writer, into memory, then written whole.
#include "shell/platform/Png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "shell/platform/Files.h"

bool SavePng(const TBitmap& bmp, const std::string& path, std::string* error) {
    // Our pixels are R, G, B, 255 in memory: exactly Qt's RGBX8888.
    QImage image(reinterpret_cast<const uchar*>(bmp.Data().data()), bmp.Width(), bmp.Height(),
                 bmp.Width() * 4, QImage::Format_RGBX8888);
    if (bmp.IsEmpty()) image = QImage(1, 1, QImage::Format_RGBX8888), image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        if (error != nullptr) *error = writer.errorString().toStdString();
        return false;
    }
    // The system's reason when the file cannot be written (a full disk, a read-only folder), and
    // no half-written file.
    if (const auto failed = WriteWholeFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())))) {
        if (error != nullptr) *error = *failed;
        return false;
    }
    return true;
}
