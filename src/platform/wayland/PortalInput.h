#pragma once

#include "platform/wayland/GnomeShellOverview.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/WaylandInput.h"

#include <memory>

namespace tabrovo {

// Input through the RemoteDesktop portal (GNOME, KDE), in the session whose stream the program
// reads, so that the pointer's places are the stream's. The desktop gives its pointer and
// keyboard only when asked (the main window asks when the user first wants to play); until
// then every press is dropped and said once in the log.
class PortalInput final : public WaylandInput {
public:
    // `overview`: GNOME Shell's, on GNOME Shell; nothing elsewhere.
    PortalInput(PortalScreenCast& portal, std::unique_ptr<GnomeShellOverview> overview)
        : WaylandInput(portal), portal_(portal), overview_(std::move(overview)) {}

    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    // Key symbols rather than codes, so that the desktop finds the keys on the user's layout.
    void KeyEvent(Key key, Press press) override;
    bool CanSendInput() const override { return portal_.ControlOffered(); }
    bool InputGiven() const override {
        return portal_.ControlOffered() && portal_.ControlState() == ScreenAccessState::Granted;
    }

    std::string DesktopOverWindows() const override;

    static int KeySymbol(Key key);

private:
    PortalScreenCast& portal_;
    std::unique_ptr<GnomeShellOverview> overview_;
};

} // namespace tabrovo
