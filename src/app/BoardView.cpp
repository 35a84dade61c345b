#include "app/BoardView.h"

#include "ui/QtCanvas.h"

#include <QPainter>

namespace tabrovo {

BoardView::BoardView(Board& board, QWidget* parent) : QWidget(parent), board_(board) {
    setObjectName("boardView");
    // The paint covers every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage BoardView::Draw() const {
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QtCanvas canvas(picture);
        board_.PaintView(canvas);
    }
    return picture;
}

void BoardView::Refresh() {
    QImage picture = Draw();
    if (picture != picture_) {
        picture_ = std::move(picture);
        update();
    }
}

void BoardView::paintEvent(QPaintEvent*) {
    // Shown or resized since the last refresh: the picture is drawn for the size it has now.
    if (picture_.size() != size()) {
        picture_ = Draw();
    }
    ++paints_;
    QPainter(this).drawImage(0, 0, picture_);
}

} // namespace tabrovo
