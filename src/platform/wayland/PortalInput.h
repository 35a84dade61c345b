#pragma once

#include "platform/InputSystem.h"
#include "platform/wayland/PortalScreenCast.h"

namespace tabrovo {

// Input through the RemoteDesktop portal (GNOME, KDE), in the session whose stream the program
// reads, so that the pointer's places are the stream's. The desktop gives its pointer and
// keyboard only when asked (the main window asks when the user first wants to play); until
// then every press is dropped and said once in the log.
class PortalInput final : public InputSystem {
public:
    explicit PortalInput(PortalScreenCast& portal) : portal_(portal) {}

    void MovePointer(Point screenPoint) override;
    // The portal takes evdev codes, which the desktop delivers as the buttons they name: the
    // user's swapped buttons (a setting of the physical mouse) do not apply to them.
    void Button(PhysicalButton button, Press press) override;
    // Key symbols rather than codes, so that the desktop finds the keys on the user's layout.
    void KeyEvent(Key key, Press press) override;
    // Where the user's pointer is and what is held are not a client's to know on Wayland.
    std::optional<Point> PointerPosition() const override { return std::nullopt; }
    bool IsButtonHeld(PhysicalButton) const override { return false; }
    bool ButtonsSwapped() const override { return false; }
    Size ScreenSize() const override;
    bool IsControlHeld() const override { return false; }
    bool SeesUserButtons() const override { return false; }
    bool CanSendInput() const override { return portal_.ControlOffered(); }

    static int EvdevButton(PhysicalButton button);
    static int KeySymbol(Key key);

private:
    PortalScreenCast& portal_;
};

} // namespace tabrovo
