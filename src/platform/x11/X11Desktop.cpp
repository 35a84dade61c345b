#include "platform/x11/X11Desktop.h"

#include "platform/x11/X11Connection.h"

namespace tabrovo {

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* display) {
    const auto connection = X11Connection::Open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11Desktop>(new X11Desktop(connection));
}

X11Desktop::X11Desktop(const std::shared_ptr<X11Connection>& connection)
    : X11Windows(connection), X11Capture(connection), X11Input(connection) {}

} // namespace tabrovo
