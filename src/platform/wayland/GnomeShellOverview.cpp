#include "platform/wayland/GnomeShellOverview.h"

#include "base/Log.h"

#include <atomic>
#include <gio/gio.h>

namespace tabrovo {
namespace {

constexpr const char* kShellName = "org.gnome.Shell";
// A press waits for the answer: a shell that is slow to give it must not hold play up long.
constexpr int kAnswerTimeoutMs = 250;

std::atomic<bool> unansweredSaid{false};

} // namespace

std::unique_ptr<GnomeShellOverview> GnomeShellOverview::Open() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        LogWarning("no session bus to ask GNOME Shell on: ", error->message);
        g_error_free(error);
        return nullptr;
    }
    // The object holds its own reference to the connection.
    std::unique_ptr<GnomeShellOverview> overview(new GnomeShellOverview(bus));
    g_object_unref(bus);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kShellName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs * 4, nullptr, &error);
    if (reply == nullptr) {
        LogWarning("the session bus does not say whether GNOME Shell is on it: ", error->message);
        g_error_free(error);
        return nullptr;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (!owned) {
        return nullptr;
    }
    LogInfo("GNOME Shell is asked before each press whether its overview lies over the windows");
    return overview;
}

GnomeShellOverview::GnomeShellOverview(GDBusConnection* bus)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {}

GnomeShellOverview::~GnomeShellOverview() {
    g_object_unref(bus_);
}

bool GnomeShellOverview::Shown() const {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, kShellName, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kShellName, "OverviewActive"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        if (!unansweredSaid.exchange(true)) {
            LogWarning("GNOME Shell does not say whether its overview shows: ", error->message);
        }
        g_error_free(error);
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool shown = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                       g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(reply);
    return shown;
}

} // namespace tabrovo
