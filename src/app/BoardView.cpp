#include "app/BoardView.h"

#include "ui/QtCanvas.h"

#include <QImage>
#include <QPainter>

namespace tabrovo {

BoardView::BoardView(Board& board, QWidget* parent) : QWidget(parent), board_(board) {
    setObjectName("boardView");
    // The paint covers every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::paintEvent(QPaintEvent*) {
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QtCanvas canvas(picture);
        board_.PaintView(canvas);
    }
    QPainter(this).drawImage(0, 0, picture);
}

std::optional<Size> ScaledWindowSize(int dpi, Size skin) {
    if (dpi <= 96) {
        return std::nullopt;
    }
    const double factor = dpi <= 120 ? 1.18 : dpi <= 144 ? 1.21 : 1.39;
    return Size{static_cast<int>(skin.width * 1.03), static_cast<int>(skin.height * factor)};
}

} // namespace tabrovo
