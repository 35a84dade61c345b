#include "ui/CBitmapBtn.h"

#include "ui/ResourceImages.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

namespace tabrovo {

CBitmapBtn::CBitmapBtn(const BitmapResources& resources, QWidget* parent)
    : QAbstractButton(parent), resources_(resources) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CBitmapBtn::LoadBitmaps(int normalId, int hoverId, int pressedId, int disabledId) {
    const int ids[4] = {normalId, hoverId, pressedId, disabledId};
    for (int i = 0; i < 4; ++i) {
        const auto bitmap = resources_.LoadBitmap(ids[i]);
        pictures_[i] = bitmap ? QPixmap::fromImage(ToQImage(*bitmap)) : QPixmap();
    }
    hover_ = false;
    update();
}

QSize CBitmapBtn::sizeHint() const {
    return {96, 28};
}

CBitmapBtn::Look CBitmapBtn::CurrentLook() const {
    if (isDown()) {
        return Look::Pressed;
    }
    if (hover_) {
        return Look::Hover;
    }
    return isEnabled() ? Look::Normal : Look::Disabled;
}

void CBitmapBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = pictures_[static_cast<int>(CurrentLook())];
    if (!picture.isNull()) {
        painter.drawPixmap(0, 0, picture);
    }
}

void CBitmapBtn::enterEvent(QEnterEvent* event) {
    // A drag that started elsewhere does not light the button up.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) || hover_) {
        hover_ = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CBitmapBtn::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    hover_ = false;
    update();
}

} // namespace tabrovo
