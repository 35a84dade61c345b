#include "screen/Mouse.h"

#include <cmath>

namespace tabrovo {

Mouse::Mouse(InputSystem& input, const WindowSystem& windows, Clock& clock, std::uint32_t seed)
    : input_(input), windows_(windows), clock_(clock), random_(seed == 0 ? 1 : seed) {}

int Mouse::Rand() {
    return static_cast<int>(random_() & 0x7FFF);
}

int Mouse::MoveMouseAbsolute(int x, int y) {
    input_.MovePointer({x, y});
    return 1;
}

PhysicalButton Mouse::Physical(MouseButton button) const {
    if (button == MouseButton::Middle) {
        return PhysicalButton::Middle;
    }
    const bool primary = button == MouseButton::Primary;
    return primary != input_.ButtonsSwapped() ? PhysicalButton::Left : PhysicalButton::Right;
}

bool Mouse::ClickInRect(WindowHandle window, const Rect& rect, MouseButton button,
                        CursorRestore restore, ClickCount count, int restoreDelayMs,
                        int preClickDelayMs) {
    const PhysicalButton physical = Physical(button);
    // An empty rectangle clicks its corner rather than dividing by zero.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int x = rect.left + (width > 0 ? Rand() % width : 0);
    const int y = rect.top + (height > 0 ? Rand() % height : 0);
    if (!windows_.IsWindow(window)) {
        return false;
    }
    const auto outer = windows_.OuterRect(window);
    if (!outer) {
        return false;
    }
    const auto remembered = input_.PointerPosition();
    MoveMouseAbsolute(outer->left + x, outer->top + y);
    clock_.SleepMs(preClickDelayMs);
    const int presses = count == ClickCount::Double ? 2 : 1;
    for (int i = 0; i < presses; ++i) {
        if (i > 0) {
            clock_.SleepMs(10);
        }
        input_.Button(physical, Press::Down);
        clock_.SleepMs(8 + Rand() % 8);
        input_.Button(physical, Press::Up);
    }
    if (restore == CursorRestore::Yes && remembered) {
        clock_.SleepMs(restoreDelayMs);
        RestorePointer(remembered);
    }
    return true;
}

void Mouse::RestorePointer(const std::optional<Point>& place) {
    if (place) {
        MoveMouseAbsolute(place->x, place->y);
    }
}

bool Mouse::IsMouseButtonDown(MouseButton button) const {
    return input_.IsButtonHeld(Physical(button));
}

float PointDistance(int x0, int y0, int x1, int y1) {
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

} // namespace tabrovo
