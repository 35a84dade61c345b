#include "app/DialogTimers.h"

#include <QTimer>
#include <algorithm>

namespace tabrovo {

DialogTimers::DialogTimers(QObject& owner, std::function<void(int)> onTimer)
    : owner_(owner), onTimer_(std::move(onTimer)) {}

void DialogTimers::Set(int id, int milliseconds) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(&owner_);
        timer->setObjectName(QStringLiteral("timer%1").arg(id));
        QObject::connect(timer, &QTimer::timeout, &owner_, [this, id] { onTimer_(id); });
    }
    timer->start(std::max(0, milliseconds));
}

void DialogTimers::Kill(int id) {
    const auto found = timers_.find(id);
    if (found != timers_.end()) {
        found->second->stop();
    }
}

void DialogTimers::KillAll() {
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
}

std::optional<int> DialogTimers::Interval(int id) const {
    const auto found = timers_.find(id);
    if (found == timers_.end() || !found->second->isActive()) {
        return std::nullopt;
    }
    return found->second->interval();
}

} // namespace tabrovo
