#include "ui/StatusBarTicker.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <ctime>

namespace tabrovo {

namespace {

// How many leading characters of the text fit into the width.
std::size_t Fitting(const QFontMetrics& metrics, const QString& text, int width) {
    std::size_t low = 0;
    std::size_t high = static_cast<std::size_t>(text.size());
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(static_cast<qsizetype>(middle))) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

TickerWindow::TickerWindow(std::vector<TickerItem> items, std::vector<std::string> tags,
                           QColor text, QColor background, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), tags_(std::move(tags)), text_(text) {
    setObjectName(QStringLiteral("ticker"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    line_ = Compose();
    if (!line_.empty()) {
        show();
        update();
    }
    repaint_ = new QTimer(this);
    connect(repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint_->start(150);
    recompose_ = new QTimer(this);
    connect(recompose_, &QTimer::timeout, this, &TickerWindow::Recompose);
    recompose_->start(1000);
}

std::string TickerWindow::Compose() const {
    std::string line;
    ComposeText(items_, counter_, tags_, std::time(nullptr), line);
    return line;
}

void TickerWindow::Recompose() {
    line_ = Compose();
    if (line_.empty()) {
        repaint_->stop();
        recompose_->stop();
        hide();
        deleteLater();
    }
    ++counter_;
}

void TickerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString whole = QString::fromLatin1(line_.data(), static_cast<qsizetype>(line_.size()));
    const std::string shown = ScrollText(line_, Fitting(metrics, whole, width()), scroll_);
    drawn_ = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
    painter.setPen(text_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, drawn_);
}

StatusBarTicker::StatusBarTicker() = default;

StatusBarTicker::~StatusBarTicker() {
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void StatusBarTicker::Setup(QWidget* parent, int placeholderId, std::string address,
                            std::vector<std::string> tags, QColor text, QColor background) {
    parent_ = parent;
    placeholderId_ = placeholderId;
    address_ = std::move(address);
    tags_ = std::move(tags);
    text_ = text;
    background_ = background;
    SetError({});
}

void StatusBarTicker::StartWorker() {
    if (worker_.joinable()) {
        return;
    }
    done_ = false;
    worker_ = std::thread([this] { Worker(); });
}

std::string StatusBarTicker::LastError() const {
    const std::lock_guard guard(errorMutex_);
    return lastError_;
}

void StatusBarTicker::SetError(std::string text) {
    const std::lock_guard guard(errorMutex_);
    lastError_ = std::move(text);
}

void StatusBarTicker::Worker() {
    std::string text;
    if (!DownloadHttps(address_, limits_, cancel_, text)) {
        SetError("Failed to download ticker file");
        done_ = true;
        return;
    }
    std::vector<TickerItem> items;
    ParseTickerFile(text, items);
    if (items.empty()) {
        SetError("Ticker file is empty");
        done_ = true;
        return;
    }
    QMetaObject::invokeMethod(
        &relay_, [this, items = std::move(items)]() mutable { Show(std::move(items)); },
        Qt::QueuedConnection);
    done_ = true;
}

void StatusBarTicker::Show(std::vector<TickerItem> items) {
    QWidget* placeholder =
        parent_ ? parent_->findChild<QWidget*>(QStringLiteral("control%1").arg(placeholderId_))
                : nullptr;
    if (placeholder == nullptr) {
        SetError("Wrong resource ID or window handle");
        return;
    }
    const QRect rect = placeholder->geometry();
    if (rect.isEmpty()) {
        SetError("Failed to get size of the status bar");
        return;
    }
    window_ =
        new TickerWindow(std::move(items), tags_, text_, background_, placeholder->parentWidget());
    window_->setGeometry(rect);
    window_->raise();
}

} // namespace tabrovo
