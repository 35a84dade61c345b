#pragma once

#include "platform/ScreenCapture.h"

#include <memory>
#include <optional>

namespace tabrovo {

class X11Connection;

// How a capture reads the screen.
enum class CaptureMethod {
    // Through a shared memory segment (MIT-SHM); a capture falls back to the plain request
    // when the server cannot share memory with this process.
    SharedMemory,
    // Through the plain GetImage request, every pixel travelling over the connection.
    Plain,
};

// The screen of an X11 display, read from its root window. Every operation may be called from
// several threads at once; they take turns on the connection.
class X11Capture : public ScreenCapture {
public:
    explicit X11Capture(std::shared_ptr<X11Connection> connection);
    ~X11Capture() override;
    X11Capture(const X11Capture&) = delete;
    X11Capture& operator=(const X11Capture&) = delete;

    bool CaptureInto(const Rect& rect, Bitmap& target) override;
    // The depth of the root window's visual: 8, 16 or 24 on common displays (a 24-bit display
    // stores 32 bits per pixel).
    int Depth() const override;

    // Shared memory is the default; the plain request is there to compare the two.
    void SetCaptureMethod(CaptureMethod method);
    // The way the last capture that read the server was made.
    std::optional<CaptureMethod> LastCaptureMethod() const;

private:
    class Reader;

    std::shared_ptr<X11Connection> connection_;
    std::unique_ptr<Reader> reader_;
};

} // namespace tabrovo
