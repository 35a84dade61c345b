"""What a person at a GNOME test desktop sees and where they click: a picture of the first
monitor and a pointer that clicks at a place in it, through mutter's own remote-desktop session
with a screen cast of the monitor linked to it (org.gnome.Mutter.RemoteDesktop and .ScreenCast,
which ask nobody). For the Wayland tests' helpers (tests/wayland/portal-consent). Run with the
environment tests/wayland/gnome-session printed, as its SESSION_USER."""

import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

from mutter_keyboard import CALL_TIMEOUT_MS, pump  # noqa: E402

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
BTN_LEFT = 0x110
CURSOR_HIDDEN = 0
CURSOR_EMBEDDED = 1


class Picture:
    """One frame of the monitor: `width` x `height` pixels of 4 bytes, blue, green, red and one
    unused, `stride` bytes a row."""

    def __init__(self, width, height, stride, data):
        self.width, self.height, self.stride, self.data = width, height, stride, data

    def pixel(self, x, y):
        at = y * self.stride + 4 * x
        return self.data[at + 2], self.data[at + 1], self.data[at]


class Screen:
    """The first monitor of the desktop, seen and clicked on. Coordinates are the picture's
    pixels; `scale` is the monitor's (pixels per logical pixel of the desktop)."""

    def __init__(self, pointer=True, cursor=False):
        """`pointer`: a pointer that clicks comes with the picture (a remote-desktop session);
        `cursor`: the pointer is drawn in the picture."""
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        state = self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                           "GetCurrentState", None, "(ua((ssss)a(siiddada{sv})a{sv})"
                           "a(iiduba(ssss)a{sv})a{sv})")
        connector = state[1][0][0][0]
        self.scale = next((logical[2] for logical in state[2]
                           if any(m[0] == connector for m in logical[5])), 1.0)
        self.session = None
        cast_options = {}
        if pointer:
            (self.session,) = self._call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                                         REMOTE_DESKTOP, "CreateSession", None, "(o)")
            session_id = self._call(
                REMOTE_DESKTOP, self.session, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (REMOTE_DESKTOP + ".Session", "SessionId")), "(v)")[0]
            cast_options["remote-desktop-session-id"] = GLib.Variant("s", session_id)
        (self.cast,) = self._call(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST,
                                  "CreateSession", GLib.Variant("(a{sv})", (cast_options,)), "(o)")
        mode = CURSOR_EMBEDDED if cursor else CURSOR_HIDDEN
        (self.stream,) = self._call(
            SCREEN_CAST, self.cast, SCREEN_CAST + ".Session", "RecordMonitor",
            GLib.Variant("(sa{sv})", (connector, {"cursor-mode": GLib.Variant("u", mode)})),
            "(o)")
        self.nodes = []
        self.bus.signal_subscribe(SCREEN_CAST, SCREEN_CAST + ".Stream", "PipeWireStreamAdded",
                                  self.stream, None, Gio.DBusSignalFlags.NONE,
                                  lambda *signal: self.nodes.append(signal[5][0]))
        # A screen cast linked to a remote-desktop session starts with it.
        if pointer:
            self._session_call("Start")
        else:
            self._call(SCREEN_CAST, self.cast, SCREEN_CAST + ".Session", "Start", None, None)
        deadline = time.monotonic() + 10
        while not self.nodes and time.monotonic() < deadline:
            pump(0.05)
        if not self.nodes:
            self.close()
            raise RuntimeError("mutter started no stream of the monitor")
        Gst.init(None)

    def _call(self, name, path, interface, method, args, reply):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None, 0,
                                  CALL_TIMEOUT_MS, None).unpack()

    def _session_call(self, method, args=None):
        self._call(REMOTE_DESKTOP, self.session, REMOTE_DESKTOP + ".Session", method, args, None)

    def _frame(self, tail):
        """Runs one frame of the stream through the GStreamer elements `tail` (ending in a
        sink named sink) and returns the sink. A still screen sends a frame when the stream
        starts and then none, so each frame is taken from a link opened for it."""
        return Gst.parse_launch(
            f"pipewiresrc path={self.nodes[0]} num-buffers=1 ! videoconvert ! {tail}")

    def picture(self):
        """A frame of the monitor as it is now, or None."""
        pipeline = self._frame("video/x-raw,format=BGRx ! appsink name=sink")
        sink = pipeline.get_by_name("sink")
        pipeline.set_state(Gst.State.PLAYING)
        try:
            sample = sink.emit("try-pull-sample", 10 * Gst.SECOND)
            if sample is None:
                return None
            structure = sample.get_caps().get_structure(0)
            width = structure.get_value("width")
            height = structure.get_value("height")
            buffer = sample.get_buffer()
            data = buffer.extract_dup(0, buffer.get_size())
            return Picture(width, height, len(data) // height, data)
        finally:
            pipeline.set_state(Gst.State.NULL)

    def save_png(self, path):
        """Saves a frame of the monitor as PNG at `path`; the reason when it could not."""
        pipeline = self._frame(f"pngenc ! filesink name=sink location={path}")
        pipeline.set_state(Gst.State.PLAYING)
        message = pipeline.get_bus().timed_pop_filtered(
            10 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
        pipeline.set_state(Gst.State.NULL)
        if message is None:
            return "no frame within 10 s"
        if message.type == Gst.MessageType.ERROR:
            return message.parse_error()[0].message
        return None

    def click(self, x, y):
        """A left click at pixel (x, y) of the picture."""
        self._session_call("NotifyPointerMotionAbsolute",
                           GLib.Variant("(sdd)", (self.stream, float(x), float(y))))
        time.sleep(0.05)
        for pressed in (True, False):
            self._session_call("NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, pressed)))
            time.sleep(0.05)

    def close(self):
        try:
            if self.session is not None:
                self._session_call("Stop")
            else:
                self._call(SCREEN_CAST, self.cast, SCREEN_CAST + ".Session", "Stop", None, None)
        except GLib.Error:
            pass
