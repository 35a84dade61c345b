#include "app/WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>

namespace tabrovo {

int PrimaryScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 96;
    }
    return (static_cast<int>(screen->logicalDotsPerInchX()) +
            static_cast<int>(screen->logicalDotsPerInchY())) /
           2;
}

std::optional<Size> ScaledWindowSize(int dpi, Size skin) {
    if (dpi <= 96) {
        return std::nullopt;
    }
    const double factor = dpi <= 120 ? 1.18 : dpi <= 144 ? 1.21 : 1.39;
    return Size{static_cast<int>(skin.width * 1.03), static_cast<int>(skin.height * factor)};
}

} // namespace tabrovo
