#pragma once

#include <cstdint>
#include <gio/gio.h>
#include <memory>
#include <string>

namespace tabrovo {

// The RemoteDesktop portal's input calls, sent one at a time: each goes once the one before it
// has been answered. The portal handles method calls on threads of its own, so calls sent back
// to back reach the compositor in any order (GNOME's mutter was seen to get a key's release
// before its press, and Control after the minus it was to hold). A call that fails is logged
// and the next one goes.
//
// Every method runs on the thread whose default main context was current when the queue was
// made; the answers arrive there too. Calls still queued or under way when the queue goes are
// dropped, and an answer that comes later touches nothing.
class PortalInputQueue {
public:
    // `bus` carries the calls to `busName` (null on a peer-to-peer connection), at the portal's
    // object path; the queue holds its own reference to the connection.
    PortalInputQueue(GDBusConnection* bus, const char* busName);
    ~PortalInputQueue();
    PortalInputQueue(const PortalInputQueue&) = delete;
    PortalInputQueue& operator=(const PortalInputQueue&) = delete;

    // The session the calls belong to (its object path); a new one drops the calls still
    // queued for the old, an empty one drops them and sends nothing until a session is set.
    void SetSession(const std::string& handle);

    // The portal's Notify calls of the same names, in the stream's own units.
    void PointerMotion(double dx, double dy);
    void PointerMotionAbsolute(std::uint32_t stream, double x, double y);
    void PointerButton(int evdevButton, bool pressed);
    void KeyboardKeysym(int keysym, bool pressed);

    // Calls queued or under way.
    std::size_t Waiting() const;

    // How long a call may go unanswered before the next one goes anyway.
    static constexpr int kCallTimeoutMs = 2000;

private:
    struct Shared;
    void Push(const char* method, GVariant* arguments);
    std::shared_ptr<Shared> shared_;
};

} // namespace tabrovo
