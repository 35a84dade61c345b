#pragma once

#include "platform/wayland/FrameSource.h"

#include <cstdint>
#include <string>
#include <vector>

// GLib's own forward declaration, so that the callers need not see GLib's headers.
typedef struct _GDBusConnection GDBusConnection;

namespace tabrovo {

// One picture of KWin's whole workspace, at the outputs' own resolution.
struct WorkspaceShot {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelOrder order = PixelOrder::BGRx;

    FrameView View() const { return {pixels.data(), width, height, stride, order, false}; }
};

// KWin's own screenshots (org.kde.KWin.ScreenShot2), the way to KDE Plasma's screen where the
// portal's stream of it carries no picture: KWin without a GPU (a virtual machine without 3D,
// a headless session) records nothing into a stream of an output. KWin shows its workspace only
// to programs whose desktop file names the interface (X-KDE-DBUS-Restricted-Interfaces), and
// writes the picture's raw pixels into a pipe the caller hands it.
class KWinScreenShot {
public:
    enum class Outcome {
        Taken,
        Refused,     // KWin does not let this program take screenshots
        Unavailable, // no such interface on the bus
        Failed,      // a call or a picture that went wrong, said in `error`
    };

    // `bus` carries the calls to `busName` (null on a peer-to-peer connection); the object holds
    // its own reference to the connection. Calls block the calling thread, each for at most
    // `timeoutMs` (the call, and then the picture's bytes).
    KWinScreenShot(GDBusConnection* bus, const char* busName, int timeoutMs = 3000);
    ~KWinScreenShot();
    KWinScreenShot(const KWinScreenShot&) = delete;
    KWinScreenShot& operator=(const KWinScreenShot&) = delete;

    // Whether KWin offers the interface at all (its Version property answers).
    bool Offered() const;
    // Takes one picture of the whole workspace into `shot`; on any other outcome `error` says
    // why and `shot` is left as it was.
    Outcome CaptureWorkspace(WorkspaceShot& shot, std::string& error) const;

    // The pictures the program reads: 32-bit pixels, in KWin's (Qt's) numbering of formats.
    static bool ReadableFormat(std::uint32_t qtFormat, PixelOrder& order);
    // The largest picture taken in, a side and in all (a 16K workspace).
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxBytes = std::int64_t{16384} * 8192 * 4;

private:
    GDBusConnection* bus_;
    std::string busName_;
    bool peerToPeer_;
    int timeoutMs_;
};

} // namespace tabrovo
