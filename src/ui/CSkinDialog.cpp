#include "ui/CSkinDialog.h"

#include "platform/Canvas.h"
#include "ui/QtCanvas.h"
#include "ui/ResourceImages.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace tabrovo {

class CSkinDialog::SkinClient final : public QWidget {
public:
    explicit SkinClient(CSkinDialog& dialog) : QWidget(&dialog), dialog_(dialog) {
        setObjectName(QStringLiteral("skinClient"));
        // The skin covers every pixel.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        dialog_.PaintClient(painter);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        dialog_.PlacePanels(event->size().width(), event->size().height());
    }

private:
    CSkinDialog& dialog_;
};

CSkinDialog::CSkinDialog(int skinId, const BitmapResources& resources, QWidget* parent)
    : QDialog(parent), resources_(resources) {
    client_ = new SkinClient(*this);
    const auto skin = resources.LoadBitmap(skinId);
    if (skin) {
        skin_ = QPixmap::fromImage(ToQImage(*skin));
    }
    const int ids[4] = {1004, 1012, 1011, 1013};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = new CBitmapBtn(resources, client_);
        buttons_[i]->setObjectName(QStringLiteral("button%1").arg(ids[i]));
        buttons_[i]->resize(96, 28);
    }
    // The skin is the first four rows of the button table: Start, Play Hint, Show Hint and
    // Collapse, each normal, hover, pressed, disabled.
    buttons_[kStart]->LoadBitmaps(56, 54, 55, 57);
    buttons_[kPlayHint]->LoadBitmaps(66, 67, 68, 69);
    buttons_[kShowHint]->LoadBitmaps(52, 50, 51, 53);
    buttons_[kCollapse]->LoadBitmaps(60, 58, 59, 61);
}

bool CSkinDialog::SetPanelText(int index, const QString& text, bool redraw) {
    if (index != 0 && index != 1) {
        return false;
    }
    panelTexts_[static_cast<std::size_t>(index)] = text;
    if (redraw) {
        client_->update(panelRects_[static_cast<std::size_t>(index)]);
    }
    return true;
}

void CSkinDialog::SetPanelFont(const std::string& face, int points, bool bold, bool italic) {
    panelFont_ = FontOf({face, points, bold, 0, TextAlign::Left});
    panelFont_.setItalic(italic);
    panelFontSet_ = true;
}

void CSkinDialog::SetMenuBar(QMenuBar* menuBar) {
    const QSize client = client_->size();
    menuBar_ = menuBar;
    menuBar_->setParent(this);
    menuBar_->show();
    ResizeClient(client.width(), client.height());
}

int CSkinDialog::MenuBarHeight() const {
    return menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
}

void CSkinDialog::ResizeClient(int width, int height) {
    ResizeWindow(width, height + MenuBarHeight());
}

void CSkinDialog::ResizeWindow(int width, int height) {
    // The skin does not stretch: the user cannot resize the window, only the program.
    setFixedSize(width, height);
    // A window not shown yet hears of its size only when it shows; its parts are placed now.
    PlaceChildren(width, height);
}

void CSkinDialog::PlaceChildren(int width, int height) {
    const int top = MenuBarHeight();
    if (menuBar_ != nullptr) {
        menuBar_->setGeometry(0, 0, width, top);
    }
    client_->setGeometry(0, top, width, std::max(0, height - top));
}

void CSkinDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceChildren(event->size().width(), event->size().height());
}

void CSkinDialog::PlacePanels(int width, int height) {
    if (height <= 0) {
        return;
    }
    panelRects_[0] = QRect(QPoint(9, height - 20), QPoint(width - 60 - 1, height - 2 - 1));
    panelRects_[1] = QRect(QPoint(158, height - 20), QPoint(width - 1, height - 2 - 1));
}

void CSkinDialog::PaintClient(QPainter& painter) {
    const int top = expanded ? 0 : collapseOffset;
    painter.fillRect(client_->rect(), Qt::black);
    const int width = client_->width();
    const int height = client_->height();
    const int shown = skin_.height() - top;
    if (height <= shown || shown <= kStatusStripHeight) {
        painter.drawPixmap(0, 0, skin_, 0, top, width, height);
    } else {
        // A window made taller than the skin (for the larger text of a dense screen) keeps
        // the status strip at its bottom, where the panels are, and continues the skin's
        // background above it.
        const int strip = skin_.height() - kStatusStripHeight;
        painter.drawPixmap(0, 0, skin_, 0, top, width, strip - top);
        painter.drawPixmap(QRect(0, strip - top, width, height - shown), skin_,
                           QRect(0, strip - 1, width, 1));
        painter.drawPixmap(0, height - kStatusStripHeight, skin_, 0, strip, width,
                           kStatusStripHeight);
    }
    if (!panelFontSet_) {
        SetPanelFont("Arial", 10, false, false);
    }
    painter.setFont(panelFont_);
    painter.setPen(QColor(216, 226, 0));
    for (std::size_t i = 0; i < 2; ++i) {
        painter.save();
        painter.setClipRect(panelRects_[i]);
        painter.drawText(panelRects_[i], Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         panelTexts_[i]);
        painter.restore();
    }
}

} // namespace tabrovo
