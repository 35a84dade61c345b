#pragma once

#include "platform/x11/X11Capture.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11Windows.h"

#include <memory>

namespace tabrovo {

// The desktop of an X11 display: its windows, its screen and its input, reached through one
// connection that the three parts share. Every operation may be called from several threads
// at once; they take turns on the connection.
class X11Desktop final : public X11Windows, public X11Capture, public X11Input {
public:
    // Connects to the display (the DISPLAY variable's when null). Nothing, with the reason
    // logged, when no display can be reached.
    static std::unique_ptr<X11Desktop> Open(const char* display = nullptr);

private:
    explicit X11Desktop(const std::shared_ptr<X11Connection>& connection);
};

} // namespace tabrovo
