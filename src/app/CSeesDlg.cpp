#include "app/CSeesDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>

namespace tabrovo {

namespace {

// The zoom steps: a whole screen fits at the smallest, a pixel is a 32-pixel square at the
// largest.
constexpr std::array<int, 8> kZoomSteps = {25, 50, 100, 200, 400, 800, 1600, 3200};

} // namespace

CSeesDlg::CSeesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("What Tabrovo sees"));
    setObjectName(QStringLiteral("seesWindow"));
    // A window of its own beside the main one, not a modal question.
    setModal(false);

    image_ = new ZoomedPicture;
    image_->setObjectName(QStringLiteral("picture"));
    scroll_ = new QScrollArea;
    scroll_->setWidget(image_);
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Dark);

    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("findings"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(scroll_);
    splitter->addWidget(text_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // The picture first: the findings read well in a few lines' height.
    splitter->setSizes({440, 220});

    auto* zoomOut = new QPushButton(QStringLiteral("Zoom &out"));
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom &in"));
    zoomText_ = new QLabel;
    auto* save = new QPushButton(QStringLiteral("&Save report..."));
    save->setObjectName(QStringLiteral("saveReport"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    connect(zoomOut, &QPushButton::clicked, this, &CSeesDlg::ZoomOut);
    connect(zoomIn, &QPushButton::clicked, this, &CSeesDlg::ZoomIn);
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSaveReport) {
            onSaveReport();
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(zoomOut);
    buttons->addWidget(zoomIn);
    buttons->addWidget(zoomText_);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(900, 700);
    SetZoom(100);
}

void CSeesDlg::ShowLook(const QImage& picture, const QString& findings) {
    picture_ = picture;
    // The findings keep their place while they are read: only a changed text is put anew.
    if (text_->toPlainText() != findings) {
        const int scrolled = text_->verticalScrollBar()->value();
        text_->setPlainText(findings);
        text_->verticalScrollBar()->setValue(scrolled);
    }
    ShowPicture();
}

void CSeesDlg::SetZoom(int percent) {
    zoom_ = std::clamp(percent, kZoomSteps.front(), kZoomSteps.back());
    zoomText_->setText(QStringLiteral("%1 %").arg(zoom_));
    ShowPicture();
}

void CSeesDlg::ZoomIn() {
    const auto next = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    SetZoom(next == kZoomSteps.end() ? kZoomSteps.back() : *next);
}

void CSeesDlg::ZoomOut() {
    const auto next = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    SetZoom(next == kZoomSteps.begin() ? kZoomSteps.front() : *std::prev(next));
}

QString CSeesDlg::Findings() const {
    return text_->toPlainText();
}

QSize CSeesDlg::ShownSize() const {
    return image_->size();
}

void CSeesDlg::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel zoom, as in picture viewers; the wheel alone scrolls.
    if ((event->modifiers() & Qt::ControlModifier) == 0) {
        QDialog::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() > 0) {
        ZoomIn();
    } else if (event->angleDelta().y() < 0) {
        ZoomOut();
    }
    event->accept();
}

void CSeesDlg::ShowPicture() {
    image_->SetPicture(picture_, zoom_);
}

ZoomedPicture::ZoomedPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 60);
}

void ZoomedPicture::SetPicture(const QImage& picture, int zoomPercent) {
    picture_ = picture;
    zoom_ = zoomPercent;
    resize(picture_.isNull() ? QSize(200, 60) : picture_.size() * zoom_ / 100);
    update();
}

void ZoomedPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().dark());
    if (picture_.isNull()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Nothing seen yet"));
        return;
    }
    // The part of the picture under the exposed rectangle, whole pixels, drawn without
    // smoothing so that every pixel is a sharp square.
    const double scale = zoom_ / 100.0;
    const QRect exposed = event->rect();
    const int left = static_cast<int>(exposed.left() / scale);
    const int top = static_cast<int>(exposed.top() / scale);
    const int right = std::min(picture_.width(), static_cast<int>(exposed.right() / scale) + 2);
    const int bottom = std::min(picture_.height(), static_cast<int>(exposed.bottom() / scale) + 2);
    if (right <= left || bottom <= top) {
        return;
    }
    const QRect source(left, top, right - left, bottom - top);
    const QRectF target(left * scale, top * scale, source.width() * scale, source.height() * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture_, source);
}

} // namespace tabrovo
