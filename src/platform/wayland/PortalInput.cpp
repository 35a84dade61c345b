#include "platform/wayland/PortalInput.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace tabrovo {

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
    portal_.PointerButton(static_cast<int>(EvdevButton(button)), press == Press::Down);
}

void PortalInput::KeyEvent(Key key, Press press) {
    portal_.Key(KeySymbol(key), press == Press::Down);
}

std::string PortalInput::DesktopOverWindows() const {
    return overview_ && overview_->Shown() ? "GNOME Shell's overview" : "";
}

} // namespace tabrovo
