#pragma once

#include "platform/BitmapResources.h"

#include <QAbstractButton>
#include <QPixmap>

namespace tabrovo {

// A push button drawn from four pictures — normal, hover, pressed and disabled — whose
// caption is part of the pictures. It shows a hand cursor and takes no keyboard focus.
class CBitmapBtn final : public QAbstractButton {
    Q_OBJECT

public:
    CBitmapBtn(const BitmapResources& resources, QWidget* parent);

    // Replaces the four pictures (a missing one stays empty) and forgets the hover.
    void LoadBitmaps(int normalId, int hoverId, int pressedId, int disabledId);
    bool Hover() const { return hover_; }
    QSize sizeHint() const override;

    enum class Look { Normal, Hover, Pressed, Disabled };
    // The picture the button shows now.
    Look CurrentLook() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const BitmapResources& resources_;
    QPixmap pictures_[4];
    bool hover_ = false;
};

} // namespace tabrovo
