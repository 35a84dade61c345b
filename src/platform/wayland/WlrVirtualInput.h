#pragma once

#include "platform/wayland/WaylandInput.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace tabrovo {

// Input on a wlroots desktop (sway, Hyprland, river) through the compositor's virtual pointer
// and virtual keyboard, which ask the user nothing. The pointer is mapped to the output the
// screen copy reads, so that a point of the frame is the place the pointer goes to, whatever
// the output's scale. Every operation may be called from several threads at once (the window's
// and the auto-play worker's); they take turns on the connection.
class WlrVirtualInput final : public WaylandInput {
public:
    // Connects to the compositor (WAYLAND_DISPLAY's when null) and makes the two devices on
    // its seat, the pointer on its first output: the one WlrScreencopy reads, whose frames
    // `source` holds. Nothing when the compositor lacks either manager (or the pointer's
    // version 2, which maps it to an output); the reason is logged.
    static std::unique_ptr<WlrVirtualInput> Open(const char* display, FrameSource& source);
    ~WlrVirtualInput() override;
    WlrVirtualInput(const WlrVirtualInput&) = delete;
    WlrVirtualInput& operator=(const WlrVirtualInput&) = delete;

    // Points outside the output are refused, with a log line, rather than pressed at its edge.
    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    // evdev's key codes on a US keymap of the device's own, with Control's modifier state sent
    // beside its key so that the browser sees Control+minus as a chord.
    void KeyEvent(Key key, Press press) override;

private:
    struct Wayland;

    WlrVirtualInput(std::unique_ptr<Wayland> wayland, FrameSource& source);
    // Called with `lock_` held: false once the connection has failed (said once in the log).
    bool Usable();
    // Called with `lock_` held: hands the group of requests to the compositor.
    void Send(const char* what);

    std::unique_ptr<Wayland> wayland_;
    std::mutex lock_;
    // What this device holds down now, released when it goes: a bit per button and per key.
    std::uint32_t heldButtons_ = 0;
    std::uint32_t heldKeys_ = 0;
    bool lostLogged_ = false;
};

} // namespace tabrovo
