#pragma once

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

namespace tabrovo {

// A canvas over a Qt image; a window paints into one image and shows it in one piece.
class QtCanvas final : public Canvas {
public:
    explicit QtCanvas(QImage& image);

    Size GetSize() const override;
    void CopyBitmap(const Bitmap& picture, Point at) override;
    void DrawTransparent(const Bitmap& picture, Point at) override;
    void CopyPart(const Bitmap& picture, const Rect& part, Point at) override;
    void FillRect(const Rect& rect, ColorRef colour) override;
    void SetPixel(Point at, ColorRef colour) override;
    void DrawText(const std::string& text, const Rect& rect, const TextStyle& style) override;

private:
    QImage& image_;
    QPainter painter_;
};

// The font a text style asks for, sized in pixels for 96 dots per inch as the program's
// windows are laid out.
QFont FontOf(const TextStyle& style);

} // namespace tabrovo
