#pragma once

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandInput.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_v1;

namespace tabrovo {

class WlrScreencopy;

// Input on a wlroots desktop (sway, Hyprland, river) through the compositor's virtual pointer
// and virtual keyboard, which ask the user nothing. The pointer is mapped to the very output
// object the screen copy reads, on the screen copy's own connection, so that a point of the
// frame is the place the pointer goes to, whatever the output's scale. Every operation may be
// called from several threads at once (the window's and the auto-play worker's); they take
// turns on the devices, and only send: the screen copy's thread reads the connection.
class WlrVirtualInput final : public WaylandInput {
public:
    // Makes the two devices on the compositor's seat, the pointer on the output `screen` copies.
    // Nothing when the compositor lacks either manager (or the pointer's version 2, which maps
    // it to an output); the reason is logged. The devices are used while `screen` lasts.
    static std::unique_ptr<WlrVirtualInput> Open(WlrScreencopy& screen);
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
    WlrVirtualInput(WlrScreencopy& screen, std::uint32_t controlMask);
    // Called with `lock_` held: the pointer on the output the screen copy reads now, made anew
    // when the copy has moved to another output.
    void FollowScreen();
    // Called with `lock_` held: lets go of every button and key this device holds.
    void ReleaseHeld();
    // Called with `lock_` held: false once the connection has failed (said once in the log).
    bool Usable();
    // Called with `lock_` held: hands the group of requests to the compositor.
    void Send(const char* what);

    WaylandConnection& wayland_;
    WlrScreencopy& screen_;
    WaylandProxy<zwlr_virtual_pointer_v1> pointer_;
    std::uint64_t pointerGeneration_ = 0;
    WaylandProxy<zwp_virtual_keyboard_v1> keyboard_;
    std::uint32_t controlMask_ = 0;
    bool lost_ = false;
    std::mutex lock_;
    // What this device holds down now, released when it goes: a bit per button and per key.
    std::uint32_t heldButtons_ = 0;
    std::uint32_t heldKeys_ = 0;
    bool lostLogged_ = false;
};

} // namespace tabrovo
