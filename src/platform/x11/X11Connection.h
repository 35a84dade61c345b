#pragma once

#include "base/WindowHandle.h"
#include "image/Geometry.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace tabrovo {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// Replies, errors and key code lists: xcb hands them over allocated with malloc.
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// The connection as the shared segments of captures see it: a segment that a picture still
// holds when the desktop has gone must not talk to the closed connection.
struct ConnectionLife {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
};

// The EWMH atoms of one connection, released with it.
class EwmhAtoms {
public:
    EwmhAtoms() = default;
    ~EwmhAtoms();
    EwmhAtoms(const EwmhAtoms&) = delete;
    EwmhAtoms& operator=(const EwmhAtoms&) = delete;

    bool Intern(xcb_connection_t* connection);
    xcb_ewmh_connection_t* get() { return &atoms_; }

private:
    xcb_ewmh_connection_t atoms_{};
    bool ready_ = false;
};

// One connection to an X display with what every part of the desktop needs from it: the
// screen, the window manager's atoms, the extensions the server has, and property reads.
// The windows, capture and input parts share it. Requests go through Locked, which lets one
// thread at a time use the connection; only values fixed when it opened are read without it.
class X11Connection {
public:
    // Connects to the display (the DISPLAY variable's when null). Nothing, with the reason
    // logged, when no display can be reached.
    static std::shared_ptr<X11Connection> Open(const char* display);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Runs one operation while holding the connection, after taking the events that arrived
    // since the last one. The operation must not call Locked itself.
    template <typename Operation>
    auto Locked(Operation operation) {
        const std::lock_guard lock(mutex_);
        DrainEvents();
        return operation();
    }

    xcb_connection_t* Get() const { return connection_.get(); }
    const xcb_screen_t& Screen() const { return *screen_; }
    int ScreenNumber() const { return screenNumber_; }
    xcb_window_t Root() const { return screen_->root; }
    xcb_ewmh_connection_t* Ewmh() { return ewmh_.get(); }
    // The ICCCM WM_STATE atom, which a window manager puts on the clients it manages.
    xcb_atom_t WmState() const { return wmState_; }
    bool HasXTest() const { return xTest_; }
    bool HasSharedMemory() const { return sharedMemory_; }
    const std::shared_ptr<ConnectionLife>& Life() const { return life_; }
    // How often the keyboard mapping has changed since the connection opened, so that a key
    // table read before can tell it is stale.
    std::uint64_t KeyboardMappingChanges() const { return keyboardMappingChanges_; }
    // Whether the connection has failed for good; every request answers nothing then, and
    // the loss is logged once, here.
    bool Lost() const { return xcb_connection_has_error(connection_.get()) != 0; }

    // The error of a checked request, after waiting for the server to handle it; null when
    // the request succeeded.
    Owned<xcb_generic_error_t> RequestError(xcb_void_cookie_t cookie);

    Owned<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type, std::uint32_t units);
    bool HasProperty(xcb_window_t window, xcb_atom_t property);
    // The bytes of an 8-bit property of this type (any type for XCB_GET_PROPERTY_TYPE_ANY);
    // nothing when the window or the property is missing.
    std::optional<std::string> Text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // The items of a 32-bit property of this type; nothing when the window or the property is
    // missing or of another type.
    std::optional<std::vector<std::uint32_t>> Values32(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type);

    // The root window's size, which is the screen's; zero when the server does not answer.
    Size RootSize();

private:
    struct Deleter {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    X11Connection(std::unique_ptr<xcb_connection_t, Deleter> connection, const xcb_screen_t* screen,
                  int screenNumber);
    bool Initialise();
    void DrainEvents();

    std::unique_ptr<xcb_connection_t, Deleter> connection_;
    const xcb_screen_t* screen_;
    int screenNumber_;
    EwmhAtoms ewmh_;
    xcb_atom_t wmState_ = XCB_NONE;
    bool xTest_ = false;
    bool sharedMemory_ = false;
    std::shared_ptr<ConnectionLife> life_;
    std::mutex mutex_;
    std::uint64_t keyboardMappingChanges_ = 0;
    bool lossReported_ = false;
};

} // namespace tabrovo
