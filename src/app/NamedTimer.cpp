#include "app/NamedTimer.h"

#include <QTimer>
#include <algorithm>

namespace tabrovo {

NamedTimer::NamedTimer(QObject& owner, const char* name, std::function<void()> onTick)
    : timer_(new QTimer(&owner)), onTick_(std::move(onTick)) {
    timer_->setObjectName(QString::fromUtf8(name));
    QObject::connect(timer_, &QTimer::timeout, &owner, [this] { onTick_(); });
}

NamedTimer::~NamedTimer() {
    // Goes before the window does: no tick may reach a handler whose owner is half gone.
    delete timer_;
}

void NamedTimer::Start(int milliseconds) {
    timer_->start(std::max(0, milliseconds));
}

void NamedTimer::Stop() {
    timer_->stop();
}

std::optional<int> NamedTimer::Interval() const {
    if (!timer_->isActive()) {
        return std::nullopt;
    }
    return timer_->interval();
}

} // namespace tabrovo
