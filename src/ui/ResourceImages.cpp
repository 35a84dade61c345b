#include "ui/ResourceImages.h"

#include <QBitmap>
#include <cstring>

namespace tabrovo {

QImage ToQImage(const Bitmap& bitmap) {
    if (bitmap.IsEmpty()) {
        return {};
    }
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* source = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[x] = 0xFF000000u | (source[x] & 0x00FFFFFFu);
        }
    }
    return image;
}

QPixmap TransparentPixmap(const Bitmap& bitmap) {
    const QImage image = ToQImage(bitmap);
    if (image.isNull()) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(
        QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}

QIcon ResourceIcon(const BitmapResources& resources, int id) {
    const auto bitmap = resources.LoadBitmap(id);
    return bitmap ? QIcon(TransparentPixmap(*bitmap)) : QIcon();
}

} // namespace tabrovo
