"""Mutter's own remote-desktop keyboard (org.gnome.Mutter.RemoteDesktop, which asks nobody), for
the Wayland tests' helpers that type as a person at the keyboard would (tests/wayland/portal-consent,
tests/wayland/overview) and for tests/wayland/hold-seat. Run with the environment
tests/wayland/gnome-session printed, as its SESSION_USER."""

import subprocess
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# Linux input event codes: mutter's keycodes are evdev's. Its keysym path cannot be used: on a
# headless mutter 43 it types nothing.
KEY_ESC = 1
KEY_TAB = 15
KEY_LEFTALT = 56
KEY_LEFTSHIFT = 42

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
# How long a call to the desktop may take: mutter answers at once when idle, but while GNOME Shell
# starts on a loaded machine (the other tests' builds and browsers) it may take many seconds.
CALL_TIMEOUT_MS = 30000


def pump(seconds):
    """Runs the main loop (the accessibility library follows its events there) for at most
    SECONDS."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_until(seconds, check, step=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        pump(step)



def seat_capabilities():
    """What the Wayland clients are told the seat has: "pointer", "keyboard", "touch"."""
    seat = subprocess.run(["wayland-info", "-i", "wl_seat"], capture_output=True, text=True,
                          check=False).stdout
    for line in seat.splitlines():
        if line.strip().startswith("capabilities:"):
            return line.split(":", 1)[1].split()
    return []


class Keyboard:
    """Mutter's remote-desktop keyboard: a session of its own, typing into the focused window."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        (self.session,) = self.bus.call_sync(
            REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
            "CreateSession", None, GLib.VariantType("(o)"), 0, CALL_TIMEOUT_MS, None).unpack()
        self._session_call("Start")

    def _session_call(self, method, args=None):
        self.bus.call_sync(REMOTE_DESKTOP, self.session, REMOTE_DESKTOP + ".Session", method,
                           args, None, 0, CALL_TIMEOUT_MS, None)

    def key(self, code, pressed):
        self._session_call("NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))

    def move_pointer(self, dx, dy):
        """Moves the session's pointer by (dx, dy)."""
        self._session_call("NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))

    def tap(self, *codes):
        for code in codes:
            self.key(code, True)
        for code in reversed(codes):
            self.key(code, False)

    def wake(self, seconds):
        """Headless mutter adds the virtual keyboard to the seat only at its first key, and
        that key may be lost: tap Shift, then wait until Wayland clients see a keyboard."""
        self.tap(KEY_LEFTSHIFT)
        return wait_until(seconds, lambda: "keyboard" in seat_capabilities(), step=0.05)

    def close(self):
        try:
            self._session_call("Stop")
        except GLib.Error:
            pass


def overview_active():
    """Whether GNOME Shell shows its overview now (its own org.gnome.Shell property)."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    reply = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties",
                          "Get", GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                          GLib.VariantType("(v)"), 0, CALL_TIMEOUT_MS, None)
    return reply.unpack()[0]
