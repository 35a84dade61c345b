#include "app/CAboutDlg.h"

#include "ui/ResourceImages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace tabrovo {

namespace {

constexpr int kIconId = 128;

QLabel* Label(const QString& text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

} // namespace

LinkArea::LinkArea(QString text, QUrl address, UrlOpener open, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), address_(std::move(address)),
      open_(std::move(open)) {
    // The hand shows over the link's own rectangle only.
    setCursor(Qt::PointingHandCursor);
}

void LinkArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void LinkArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && open_) {
        open_(address_);
    }
    QWidget::mousePressEvent(event);
}

CAboutDlg::CAboutDlg(const BitmapResources& resources, UrlOpener open, const QString& desktop,
                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("About Tabrovo");
    setFixedSize(380, 252);

    auto* icon = new QLabel(this);
    if (const auto picture = resources.LoadBitmap(kIconId)) {
        icon->setPixmap(TransparentPixmap(*picture));
    }
    icon->setGeometry(14, 14, 32, 32);
    Label(QStringLiteral("Tabrovo %1 - Lumora version").arg(Maker::kVersion), {58, 12, 308, 18},
          this);
    Label("Copyright \u00A9 2026 the makers of Tabrovo.\nAll rights reserved.", {58, 32, 308, 36},
          this);
    if (!desktop.isEmpty()) {
        Label(desktop, {58, 62, 308, 16}, this)->setObjectName("desktop");
    }
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("okButton");
    ok->setGeometry(296, 216, 70, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    Label("Contact", {14, 80, 170, 16}, this)->setAlignment(Qt::AlignCenter);
    Label("Website", {196, 80, 170, 16}, this)->setAlignment(Qt::AlignCenter);
    auto* contact =
        new LinkArea(QString::fromLatin1(Maker::kSupportMail),
                     QUrl(QString::fromLatin1(Maker::kSite) + "/contact-support.php"), open, this);
    contact->setObjectName("control1063");
    contact->setGeometry(14, 98, 170, 18);
    auto* site = new LinkArea(QString::fromLatin1(Maker::kSiteName),
                              QUrl(QString::fromLatin1(Maker::kSite) + "/"), open, this);
    site->setObjectName("control1062");
    site->setGeometry(196, 98, 170, 18);

    // The notices in a small font, 11 pixels high.
    QFont small = font();
    small.setPixelSize(11);
    small.setWeight(QFont::Light);
    QLabel* copying =
        Label("Warning: this program is protected by copyright law. Copying or passing it on, in "
              "whole or in part, without the makers' permission is not allowed.",
              {14, 128, 352, 40}, this);
    copying->setObjectName("control1060");
    QLabel* marks = Label("The names of the game sites and games mentioned are trademarks of "
                          "their owners, who have no part in this program.",
                          {14, 170, 352, 40}, this);
    marks->setObjectName("control999");
    for (QLabel* notice : {copying, marks}) {
        notice->setFont(small);
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

} // namespace tabrovo
