#include "ui/QtCanvas.h"

#include "ui/ResourceImages.h"

namespace tabrovo {
namespace {

QColor ColourOf(ColorRef colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

} // namespace

QtCanvas::QtCanvas(QImage& image) : image_(image), painter_(&image) {}

Size QtCanvas::GetSize() const {
    return {image_.width(), image_.height()};
}

void QtCanvas::CopyBitmap(const Bitmap& picture, Point at) {
    painter_.drawImage(at.x, at.y, ToQImage(picture));
}

void QtCanvas::DrawTransparent(const Bitmap& picture, Point at) {
    painter_.drawPixmap(at.x, at.y, TransparentPixmap(picture));
}

void QtCanvas::CopyPart(const Bitmap& picture, const Rect& part, Point at) {
    painter_.drawImage(at.x, at.y, ToQImage(picture), part.left, part.top, part.Width(),
                       part.Height());
}

void QtCanvas::FillRect(const Rect& rect, ColorRef colour) {
    painter_.fillRect(rect.left, rect.top, rect.Width(), rect.Height(), ColourOf(colour));
}

void QtCanvas::SetPixel(Point at, ColorRef colour) {
    painter_.fillRect(at.x, at.y, 1, 1, ColourOf(colour));
}

void QtCanvas::DrawText(const std::string& text, const Rect& rect, const TextStyle& style) {
    painter_.save();
    painter_.setFont(FontOf(style));
    painter_.setPen(ColourOf(style.colour));
    const QRect box(rect.left, rect.top, rect.Width(), rect.Height());
    painter_.setClipRect(box);
    const int flags = Qt::TextSingleLine | Qt::AlignTop |
                      (style.align == TextAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
    painter_.drawText(box, flags, QString::fromStdString(text));
    painter_.restore();
}

QFont FontOf(const TextStyle& style) {
    QFont font(QString::fromStdString(style.face));
    // Character height in pixels at 96 dots per inch, as the layout was made for.
    font.setPixelSize((style.points * 96 + 36) / 72);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace tabrovo
