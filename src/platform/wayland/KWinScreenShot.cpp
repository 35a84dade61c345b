#include "platform/wayland/KWinScreenShot.h"

#include "platform/wayland/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

namespace tabrovo {

namespace {

constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
// KWin's error for a caller whose desktop file does not name the interface.
constexpr const char* kNotAuthorised = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";

// Qt's numbers of the 32-bit formats KWin hands out (QImage::Format).
constexpr std::uint32_t kFormatRGB32 = 4;
constexpr std::uint32_t kFormatARGB32 = 5;
constexpr std::uint32_t kFormatARGB32Premultiplied = 6;
constexpr std::uint32_t kFormatRGBX8888 = 16;
constexpr std::uint32_t kFormatRGBA8888 = 17;
constexpr std::uint32_t kFormatRGBA8888Premultiplied = 18;

// Reads exactly `size` bytes from `fd` into `into`, waiting at most `timeoutMs` in all; false
// with the reason in `error` when the writer stops early or takes too long.
bool ReadAll(int fd, std::uint8_t* into, std::size_t size, int timeoutMs, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            error = "the picture's bytes did not come within " + std::to_string(timeoutMs) +
                    " ms (" + std::to_string(done) + " of " + std::to_string(size) + ")";
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            error = std::string("cannot wait for the picture: ") + std::strerror(errno);
            return false;
        }
        if (ready == 0) {
            continue;
        }
        const ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            error = std::string("cannot read the picture: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            error = "the picture ended after " + std::to_string(done) + " of " +
                    std::to_string(size) + " bytes";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

KWinScreenShot::KWinScreenShot(GDBusConnection* bus, const char* busName, int timeoutMs)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), busName_(busName != nullptr ? busName : ""),
      peerToPeer_(busName == nullptr), timeoutMs_(timeoutMs) {}

KWinScreenShot::~KWinScreenShot() {
    g_object_unref(bus_);
}

bool KWinScreenShot::ReadableFormat(std::uint32_t qtFormat, PixelOrder& order) {
    switch (qtFormat) {
    case kFormatRGB32:
    case kFormatARGB32:
    case kFormatARGB32Premultiplied:
        // 0xAARRGGBB in a little-endian word: blue first in memory.
        order = PixelOrder::BGRx;
        return true;
    case kFormatRGBX8888:
    case kFormatRGBA8888:
    case kFormatRGBA8888Premultiplied:
        order = PixelOrder::RGBx;
        return true;
    default:
        return false;
    }
}

bool KWinScreenShot::Offered() const {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, peerToPeer_ ? nullptr : busName_.c_str(), kPath, "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", kInterface, "Version"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr, nullptr);
    if (reply == nullptr) {
        return false;
    }
    g_variant_unref(reply);
    return true;
}

KWinScreenShot::Outcome KWinScreenShot::CaptureWorkspace(WorkspaceShot& shot,
                                                         std::string& error) const {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("no pipe for the picture: ") + std::strerror(errno);
        return Outcome::Failed;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    GUnixFDList* handed = g_unix_fd_list_new();
    GError* failure = nullptr;
    g_unix_fd_list_append(handed, writeEnd.Get(), &failure);
    // The picture at the outputs' own pixels, as the portal's stream would show them; the
    // pointer is not drawn into it.
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    GVariant* reply = failure != nullptr
                          ? nullptr
                          : g_dbus_connection_call_with_unix_fd_list_sync(
                                bus_, peerToPeer_ ? nullptr : busName_.c_str(), kPath, kInterface,
                                "CaptureWorkspace", g_variant_new("(a{sv}h)", &options, 0),
                                G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                timeoutMs_, handed, nullptr, nullptr, &failure);
    g_object_unref(handed);
    // Only KWin writes now: the pipe ends when KWin is done with it.
    writeEnd = UniqueFd();
    if (reply == nullptr) {
        Outcome outcome = Outcome::Failed;
        if (failure != nullptr && g_dbus_error_is_remote_error(failure)) {
            gchar* name = g_dbus_error_get_remote_error(failure);
            if (g_strcmp0(name, kNotAuthorised) == 0) {
                outcome = Outcome::Refused;
            } else if (g_strcmp0(name, "org.freedesktop.DBus.Error.ServiceUnknown") == 0 ||
                       g_strcmp0(name, "org.freedesktop.DBus.Error.UnknownMethod") == 0 ||
                       g_strcmp0(name, "org.freedesktop.DBus.Error.UnknownObject") == 0) {
                outcome = Outcome::Unavailable;
            }
            g_free(name);
            g_dbus_error_strip_remote_error(failure);
        }
        error = failure != nullptr ? failure->message : "no answer";
        if (failure != nullptr) {
            g_error_free(failure);
        }
        return outcome;
    }
    GVariant* results = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    guint32 width = 0;
    guint32 height = 0;
    guint32 stride = 0;
    guint32 format = 0;
    const gchar* type = nullptr;
    const bool described = g_variant_lookup(results, "width", "u", &width) &&
                           g_variant_lookup(results, "height", "u", &height) &&
                           g_variant_lookup(results, "stride", "u", &stride) &&
                           g_variant_lookup(results, "format", "u", &format);
    const bool raw = !g_variant_lookup(results, "type", "&s", &type) || g_strcmp0(type, "raw") == 0;
    const std::string typeName = type != nullptr ? type : "";
    g_variant_unref(results);
    PixelOrder order = PixelOrder::BGRx;
    if (!described || !raw) {
        error = !described ? "KWin did not say the picture's size and format"
                           : "KWin's picture is of type " + typeName + ", not raw";
        return Outcome::Failed;
    }
    if (!ReadableFormat(format, order)) {
        error = "KWin's picture is in format " + std::to_string(format) +
                ", which the program does not read";
        return Outcome::Failed;
    }
    const std::int64_t bytes = std::int64_t{stride} * height;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::int64_t{stride} < std::int64_t{width} * 4 || bytes > kMaxBytes) {
        error = "KWin's picture has an impossible size (" + std::to_string(width) + " x " +
                std::to_string(height) + ", stride " + std::to_string(stride) + ")";
        return Outcome::Failed;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytes));
    if (!ReadAll(readEnd.Get(), pixels.data(), pixels.size(), timeoutMs_, error)) {
        return Outcome::Failed;
    }
    shot.pixels = std::move(pixels);
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.stride = static_cast<int>(stride);
    shot.order = order;
    return Outcome::Taken;
}

} // namespace tabrovo
