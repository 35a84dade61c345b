#include "platform/wayland/PortalInput.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace tabrovo {

int PortalInput::EvdevButton(PhysicalButton button) {
    switch (button) {
    case PhysicalButton::Left:
        return BTN_LEFT;
    case PhysicalButton::Right:
        return BTN_RIGHT;
    case PhysicalButton::Middle:
        return BTN_MIDDLE;
    }
    return BTN_LEFT;
}

int PortalInput::KeySymbol(Key key) {
    switch (key) {
    case Key::Control:
        return XKB_KEY_Control_L;
    case Key::Digit0:
        return XKB_KEY_0;
    case Key::Minus:
        return XKB_KEY_minus;
    }
    return XKB_KEY_NoSymbol;
}

void PortalInput::MovePointer(Point screenPoint) {
    portal_.MovePointer(screenPoint);
}

void PortalInput::Button(PhysicalButton button, Press press) {
    portal_.PointerButton(EvdevButton(button), press == Press::Down);
}

void PortalInput::KeyEvent(Key key, Press press) {
    portal_.Key(KeySymbol(key), press == Press::Down);
}

Size PortalInput::ScreenSize() const {
    return portal_.FrameSize().value_or(Size{0, 0});
}

} // namespace tabrovo
