#include "platform/wayland/PortalScreenCast.h"

#include "base/Log.h"
#include "platform/wayland/PipeWireFormats.h"

#include <cstring>
#include <gio/gio.h>
#include <libportal/portal.h>
#include <mutex>
#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace tabrovo {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
// A portal started on demand by D-Bus may take a moment to answer its first call.
constexpr int kProbeTimeoutMs = 10000;
// Buffers the stream needs besides the one the program holds as the newest frame.
constexpr int kStreamBuffers = 3;

// One property of a portal, or nothing when there is no such portal.
GVariant* PortalProperty(GDBusConnection* bus, const char* portal, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", portal, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kProbeTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        LogInfo("no ", portal, " portal: ", error->message);
        g_error_free(error);
        return nullptr;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

// Runs `call` on the portal's thread, from its loop: never on the calling thread, even before
// the loop has started.
void RunOnLoop(GMainContext* context, GSourceFunc call, gpointer data) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, call, data, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
}

void InitPipeWire() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

struct PortalScreenCast::Portal {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    XdpPortal* portal = nullptr;
    XdpSession* session = nullptr;
    gulong closedHandler = 0;
    // A remote-desktop session while its question is open.
    XdpSession* controlSession = nullptr;

    ~Portal() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

struct PortalScreenCast::Stream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    // The stream's picture format, from its negotiation.
    int width = 0;
    int height = 0;
    PixelOrder order = PixelOrder::BGRx;
    // The newest frame, held back from the stream until a newer one arrives.
    pw_buffer* newest = nullptr;
    FrameView view;
};

std::unique_ptr<PortalScreenCast> PortalScreenCast::Open(const std::string& restoreToken,
                                                         TokenKeeper keepToken) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        LogInfo("no D-Bus session bus for the desktop portal: ", error->message);
        g_error_free(error);
        return nullptr;
    }
    GVariant* version = PortalProperty(bus, kScreenCast, "version");
    if (version == nullptr) {
        g_object_unref(bus);
        return nullptr;
    }
    GVariant* cursorModes = PortalProperty(bus, kScreenCast, "AvailableCursorModes");
    const guint32 modes = cursorModes != nullptr ? g_variant_get_uint32(cursorModes) : 0;
    LogInfo("ScreenCast portal version ", g_variant_get_uint32(version), ", cursor modes ", modes);
    if (g_variant_get_uint32(version) < 4) {
        LogWarning("the ScreenCast portal cannot keep the user's leave (version 4 can): it "
                   "asks at every start");
    }
    g_variant_unref(version);
    if (cursorModes != nullptr) {
        g_variant_unref(cursorModes);
    }
    // Presses need a pointer and a keyboard from the RemoteDesktop portal.
    guint32 devices = 0;
    if (GVariant* types = PortalProperty(bus, kRemoteDesktop, "AvailableDeviceTypes")) {
        devices = g_variant_get_uint32(types);
        g_variant_unref(types);
    }
    const guint32 needed = XDP_DEVICE_POINTER | XDP_DEVICE_KEYBOARD;
    const bool control = (devices & needed) == needed;
    LogInfo(control ? "the RemoteDesktop portal can take presses"
                    : "no RemoteDesktop portal with a pointer and a keyboard: the program can read "
                      "and advise, not play");
    g_object_unref(bus);
    return std::unique_ptr<PortalScreenCast>(new PortalScreenCast(
        restoreToken, std::move(keepToken), (modes & XDP_CURSOR_MODE_HIDDEN) != 0, control));
}

PortalScreenCast::PortalScreenCast(std::string restoreToken, TokenKeeper keepToken,
                                   bool cursorHidden, bool controlOffered)
    : restoreToken_(std::move(restoreToken)), keepToken_(std::move(keepToken)),
      cursorHidden_(cursorHidden), controlOffered_(controlOffered),
      portal_(std::make_unique<Portal>()) {
    if (!controlOffered_) {
        controlState_ = ScreenAccessState::Failed;
    }
    InitPipeWire();
    portalThread_ = std::thread([this] { RunPortalThread(); });
}

PortalScreenCast::~PortalScreenCast() {
    RunOnLoop(
        portal_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        portal_->loop);
    portalThread_.join();
}

void PortalScreenCast::RunPortalThread() {
    // libportal answers on the context that is the thread's default when it is called.
    g_main_context_push_thread_default(portal_->context);
    portal_->portal = xdp_portal_new();
    g_main_loop_run(portal_->loop);
    CloseSession();
    if (portal_->controlSession != nullptr) {
        xdp_session_close(portal_->controlSession);
        g_object_unref(portal_->controlSession);
        portal_->controlSession = nullptr;
    }
    g_object_unref(portal_->portal);
    // Calls still under way end with the loop; their answers are dropped with the context.
    while (g_main_context_iteration(portal_->context, FALSE)) {
    }
    g_main_context_pop_thread_default(portal_->context);
}

void PortalScreenCast::Start() {
    state_ = ScreenAccessState::Asking;
    LogInfo("asking the desktop for its screen",
            restoreToken_.empty() ? "" : " (with the token of the last start)");
    xdp_portal_create_screencast_session(
        portal_->portal, XDP_OUTPUT_MONITOR, XDP_SCREENCAST_FLAG_NONE,
        cursorHidden_ ? XDP_CURSOR_MODE_HIDDEN : XDP_CURSOR_MODE_EMBEDDED,
        XDP_PERSIST_MODE_PERSISTENT, restoreToken_.empty() ? nullptr : restoreToken_.c_str(),
        nullptr,
        [](GObject*, GAsyncResult* result, gpointer self) {
            static_cast<PortalScreenCast*>(self)->OnSessionCreated(result);
        },
        this);
}

void PortalScreenCast::AdoptSession(void* adopted) {
    auto* session = static_cast<XdpSession*>(adopted);
    portal_->session = session;
    portal_->closedHandler =
        g_signal_connect(session, "closed", G_CALLBACK(+[](XdpSession*, gpointer self) {
                             static_cast<PortalScreenCast*>(self)->OnClosed();
                         }),
                         this);
}

void PortalScreenCast::OnSessionCreated(void* result) {
    GError* error = nullptr;
    XdpSession* session = xdp_portal_create_screencast_session_finish(
        portal_->portal, static_cast<GAsyncResult*>(result), &error);
    if (session == nullptr) {
        LogError("the desktop portal made no screen-cast session: ", error->message);
        g_error_free(error);
        questionOpen_ = false;
        state_ = ScreenAccessState::Failed;
        return;
    }
    AdoptSession(session);
    xdp_session_start(
        session, nullptr, nullptr,
        [](GObject*, GAsyncResult* started, gpointer self) {
            static_cast<PortalScreenCast*>(self)->OnStarted(started);
        },
        this);
}

void PortalScreenCast::OnStarted(void* result) {
    GError* error = nullptr;
    XdpSession* session = portal_->session;
    questionOpen_ = false;
    if (!xdp_session_start_finish(session, static_cast<GAsyncResult*>(result), &error)) {
        const bool refused = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        LogWarning(refused ? "the user did not allow the screen to be shared: "
                           : "the desktop could not share its screen: ",
                   error->message);
        g_error_free(error);
        // A token that led here is spent.
        restoreToken_.clear();
        g_signal_handler_disconnect(session, portal_->closedHandler);
        g_object_unref(session);
        portal_->session = nullptr;
        state_ = refused ? ScreenAccessState::Refused : ScreenAccessState::Failed;
        return;
    }
    if (char* token = xdp_session_get_restore_token(session); token != nullptr) {
        restoreToken_ = token;
        g_free(token);
        if (keepToken_) {
            keepToken_(restoreToken_);
        }
    }
    OpenStream(session);
}

bool PortalScreenCast::OpenStream(void* started) {
    auto* session = static_cast<XdpSession*>(started);
    GVariant* streams = xdp_session_get_streams(session);
    GVariantIter iter;
    g_variant_iter_init(&iter, streams);
    guint32 node = 0;
    GVariant* properties = nullptr;
    if (!g_variant_iter_next(&iter, "(u@a{sv})", &node, &properties)) {
        LogError("the desktop shares no stream");
        state_ = ScreenAccessState::Failed;
        return false;
    }
    gint32 x = 0;
    gint32 y = 0;
    gint32 width = 0;
    gint32 height = 0;
    g_variant_lookup(properties, "position", "(ii)", &x, &y);
    g_variant_lookup(properties, "size", "(ii)", &width, &height);
    g_variant_unref(properties);
    originX_ = x;
    originY_ = y;
    streamNode_ = node;
    streamSize_ = Size{width, height};
    LogInfo("the desktop shares its screen: PipeWire node ", node, ", ", width, " x ", height,
            " at (", x, ", ", y, ")");
    const int fd = xdp_session_open_pipewire_remote(session);
    if (fd < 0) {
        LogError("the desktop portal gave no PipeWire connection");
        state_ = ScreenAccessState::Failed;
        return false;
    }
    StartStream(fd, node);
    return state_.load() == ScreenAccessState::Granted;
}

void PortalScreenCast::CloseSession() {
    StopStream();
    if (portal_->session != nullptr) {
        g_signal_handler_disconnect(portal_->session, portal_->closedHandler);
        xdp_session_close(portal_->session);
        g_object_unref(portal_->session);
        portal_->session = nullptr;
    }
}

void PortalScreenCast::OnClosed() {
    // Between the question and its answer, a session the portal closes (the user said no)
    // is answered by the start's own failure.
    if (questionOpen_.load()) {
        return;
    }
    LogWarning("the desktop ended the screen sharing");
    StopStream();
    if (portal_->session != nullptr) {
        if (xdp_session_get_session_type(portal_->session) == XDP_SESSION_REMOTE_DESKTOP) {
            controlState_ = ScreenAccessState::Revoked;
        }
        g_signal_handler_disconnect(portal_->session, portal_->closedHandler);
        g_object_unref(portal_->session);
        portal_->session = nullptr;
    }
    state_ = ScreenAccessState::Revoked;
}

void PortalScreenCast::AskControl() {
    if (!controlOffered_ || controlState_.load() == ScreenAccessState::Granted ||
        controlQuestionOpen_.exchange(true)) {
        return;
    }
    controlState_ = ScreenAccessState::Asking;
    RunOnLoop(
        portal_->context,
        [](gpointer self) -> gboolean {
            static_cast<PortalScreenCast*>(self)->StartControl();
            return G_SOURCE_REMOVE;
        },
        this);
}

void PortalScreenCast::StartControl() {
    // The remote-desktop portal of this generation keeps no leave between starts, so the
    // question comes once a run, when the program first wants to play.
    LogInfo("asking the desktop for its pointer and keyboard");
    xdp_portal_create_remote_desktop_session(
        portal_->portal, static_cast<XdpDeviceType>(XDP_DEVICE_POINTER | XDP_DEVICE_KEYBOARD),
        XDP_OUTPUT_MONITOR, XDP_REMOTE_DESKTOP_FLAG_NONE,
        cursorHidden_ ? XDP_CURSOR_MODE_HIDDEN : XDP_CURSOR_MODE_EMBEDDED, nullptr,
        [](GObject*, GAsyncResult* result, gpointer self) {
            static_cast<PortalScreenCast*>(self)->OnControlSessionCreated(result);
        },
        this);
}

void PortalScreenCast::OnControlSessionCreated(void* result) {
    GError* error = nullptr;
    XdpSession* session = xdp_portal_create_remote_desktop_session_finish(
        portal_->portal, static_cast<GAsyncResult*>(result), &error);
    if (session == nullptr) {
        LogError("the desktop portal made no remote-desktop session: ", error->message);
        g_error_free(error);
        controlQuestionOpen_ = false;
        controlState_ = ScreenAccessState::Failed;
        return;
    }
    portal_->controlSession = session;
    xdp_session_start(
        session, nullptr, nullptr,
        [](GObject*, GAsyncResult* started, gpointer self) {
            static_cast<PortalScreenCast*>(self)->OnControlStarted(started);
        },
        this);
}

void PortalScreenCast::OnControlStarted(void* result) {
    GError* error = nullptr;
    XdpSession* session = portal_->controlSession;
    portal_->controlSession = nullptr;
    controlQuestionOpen_ = false;
    if (!xdp_session_start_finish(session, static_cast<GAsyncResult*>(result), &error)) {
        const bool refused = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        LogWarning(refused ? "the user did not allow the pointer and keyboard to be used: "
                           : "the desktop could not give its pointer and keyboard: ",
                   error->message);
        g_error_free(error);
        g_object_unref(session);
        controlState_ = refused ? ScreenAccessState::Refused : ScreenAccessState::Failed;
        return;
    }
    const XdpDeviceType devices = xdp_session_get_devices(session);
    if ((devices & XDP_DEVICE_POINTER) == 0) {
        LogWarning("the desktop gave no pointer");
        xdp_session_close(session);
        g_object_unref(session);
        controlState_ = ScreenAccessState::Refused;
        return;
    }
    // The remote-desktop session brings a stream of its own, on which the pointer's places
    // are given: it takes the screen-cast session's place.
    LogInfo("the desktop gives its pointer",
            (devices & XDP_DEVICE_KEYBOARD) != 0 ? " and keyboard" : "");
    CloseSession();
    AdoptSession(session);
    if (!OpenStream(session)) {
        controlState_ = ScreenAccessState::Failed;
        return;
    }
    // A compositor may make its virtual devices part of the seat only at their first event,
    // and lose that one (headless mutter does): a pointer move of nothing and a tap of Shift
    // go first, so that the program's first press lands where it aims.
    xdp_session_pointer_motion(session, 0, 0);
    if ((devices & XDP_DEVICE_KEYBOARD) != 0) {
        xdp_session_keyboard_key(session, TRUE, XKB_KEY_Shift_L, XDP_KEY_PRESSED);
        xdp_session_keyboard_key(session, TRUE, XKB_KEY_Shift_L, XDP_KEY_RELEASED);
    }
    // Given once the new stream shows the screen: a command that waited for the leave then
    // reads the game in frames of the session its presses go to.
    controlAwaitsFrame_ = true;
}

void PortalScreenCast::MovePointer(Point screenPoint) {
    Send({InputEvent::Kind::Motion, screenPoint, 0, false});
}

void PortalScreenCast::PointerButton(int evdevButton, bool pressed) {
    Send({InputEvent::Kind::Button, {}, evdevButton, pressed});
}

void PortalScreenCast::Key(int keysym, bool pressed) {
    Send({InputEvent::Kind::Key, {}, keysym, pressed});
}

void PortalScreenCast::Send(InputEvent event) {
    if (controlState_.load() != ScreenAccessState::Granted) {
        if (!inputRefusalLogged_.exchange(true)) {
            LogWarning("input dropped: the desktop has not given its pointer and keyboard");
        }
        return;
    }
    // One idle call sends everything queued by then, in order.
    const std::lock_guard guard(inputLock_);
    pendingInput_.push_back(event);
    if (!inputScheduled_) {
        inputScheduled_ = true;
        RunOnLoop(
            portal_->context,
            [](gpointer self) -> gboolean {
                static_cast<PortalScreenCast*>(self)->SendPending();
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void PortalScreenCast::SendPending() {
    std::deque<InputEvent> events;
    {
        const std::lock_guard guard(inputLock_);
        events.swap(pendingInput_);
        inputScheduled_ = false;
    }
    XdpSession* session = portal_->session;
    if (session == nullptr || xdp_session_get_session_type(session) != XDP_SESSION_REMOTE_DESKTOP ||
        xdp_session_get_session_state(session) != XDP_SESSION_ACTIVE) {
        return;
    }
    const Point origin = Origin();
    const std::optional<Size> frame = FrameSize();
    for (const InputEvent& event : events) {
        switch (event.kind) {
        case InputEvent::Kind::Motion: {
            // From the frame's pixels to the stream's own units.
            double x = event.at.x - origin.x;
            double y = event.at.y - origin.y;
            if (frame && frame->width > 0 && frame->height > 0 && streamSize_.width > 0) {
                x = x * streamSize_.width / frame->width;
                y = y * streamSize_.height / frame->height;
            }
            xdp_session_pointer_position(session, streamNode_, x, y);
            break;
        }
        case InputEvent::Kind::Button:
            xdp_session_pointer_button(session, event.code,
                                       event.pressed ? XDP_BUTTON_PRESSED : XDP_BUTTON_RELEASED);
            break;
        case InputEvent::Kind::Key:
            xdp_session_keyboard_key(session, TRUE, event.code,
                                     event.pressed ? XDP_KEY_PRESSED : XDP_KEY_RELEASED);
            break;
        }
    }
}

void PortalScreenCast::Ask() {
    if (state_.load() == ScreenAccessState::Granted || questionOpen_.exchange(true)) {
        return;
    }
    state_ = ScreenAccessState::Asking;
    RunOnLoop(
        portal_->context,
        [](gpointer self) -> gboolean {
            static_cast<PortalScreenCast*>(self)->Start();
            return G_SOURCE_REMOVE;
        },
        this);
}

bool PortalScreenCast::ReadNewest(const std::function<void(const FrameView&)>& read) {
    const std::lock_guard guard(frameLock_);
    if (stream_ == nullptr || stream_->newest == nullptr) {
        return false;
    }
    read(stream_->view);
    return true;
}

Point PortalScreenCast::Origin() const {
    return {originX_.load(), originY_.load()};
}

void PortalScreenCast::StartStream(int fd, std::uint32_t node) {
    static const pw_stream_events kEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = [](void* self, pw_stream_state, pw_stream_state state,
                                  const char* error) {
            if (state == PW_STREAM_STATE_ERROR) {
                static_cast<PortalScreenCast*>(self)->OnStreamFailed(error);
            }
        };
        events.param_changed = [](void* self, std::uint32_t id, const spa_pod* param) {
            if (id == SPA_PARAM_Format) {
                static_cast<PortalScreenCast*>(self)->OnStreamFormat(param);
            }
        };
        events.process = [](void* self) {
            static_cast<PortalScreenCast*>(self)->OnStreamProcess();
        };
        // A new format takes the stream's buffers away, the held one among them.
        events.remove_buffer = [](void* self, pw_buffer* buffer) {
            static_cast<PortalScreenCast*>(self)->OnBufferRemoved(buffer);
        };
        return events;
    }();
    auto stream = std::make_unique<Stream>();
    stream->loop = pw_thread_loop_new("tabrovo-screen", nullptr);
    if (stream->loop == nullptr) {
        LogError("PipeWire: no loop for the screen's stream");
        close(fd);
        state_ = ScreenAccessState::Failed;
        return;
    }
    pw_thread_loop_lock(stream->loop);
    stream->context = pw_context_new(pw_thread_loop_get_loop(stream->loop), nullptr, 0);
    stream->core = stream->context != nullptr
                       ? pw_context_connect_fd(stream->context, fd, nullptr, 0)
                       : nullptr;
    if (stream->core == nullptr) {
        LogError("PipeWire: cannot connect to the desktop's stream: ", std::strerror(errno));
    } else {
        stream->stream =
            pw_stream_new(stream->core, "Tabrovo screen",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                            "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        pw_stream_add_listener(stream->stream, &stream->listener, &kEvents, this);
        std::uint8_t storage[1024];
        const spa_pod* formats[] = {TabrovoVideoFormats(storage, sizeof storage)};
        if (pw_stream_connect(stream->stream, PW_DIRECTION_INPUT, node,
                              static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                           PW_STREAM_FLAG_MAP_BUFFERS),
                              formats, 1) < 0) {
            LogError("PipeWire: cannot connect to node ", node);
        }
    }
    {
        const std::lock_guard guard(frameLock_);
        stream_ = std::move(stream);
    }
    pw_thread_loop_unlock(stream_->loop);
    if (pw_thread_loop_start(stream_->loop) < 0) {
        LogError("PipeWire: cannot start the screen's stream thread");
        state_ = ScreenAccessState::Failed;
        return;
    }
    state_ = stream_->core != nullptr ? ScreenAccessState::Granted : ScreenAccessState::Failed;
}

void PortalScreenCast::StopStream() {
    if (stream_ == nullptr) {
        return;
    }
    pw_thread_loop_stop(stream_->loop);
    std::unique_ptr<Stream> stream;
    {
        const std::lock_guard guard(frameLock_);
        stream = std::move(stream_);
    }
    if (stream->stream != nullptr) {
        pw_stream_destroy(stream->stream);
    }
    if (stream->core != nullptr) {
        pw_core_disconnect(stream->core);
    }
    if (stream->context != nullptr) {
        pw_context_destroy(stream->context);
    }
    pw_thread_loop_destroy(stream->loop);
}

void PortalScreenCast::OnStreamFormat(const void* param) {
    unsigned width = 0;
    unsigned height = 0;
    unsigned format = 0;
    if (!TabrovoParseVideoFormat(static_cast<const spa_pod*>(param), &width, &height, &format)) {
        return;
    }
    const bool redFirst = format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA;
    {
        const std::lock_guard guard(frameLock_);
        stream_->width = static_cast<int>(width);
        stream_->height = static_cast<int>(height);
        stream_->order = redFirst ? PixelOrder::RGBx : PixelOrder::BGRx;
    }
    LogInfo("PipeWire: the screen's stream is ", width, " x ", height, ", ",
            redFirst ? "red" : "blue", " first");
    std::uint8_t storage[512];
    const spa_pod* buffers[] = {TabrovoMappableBuffers(storage, sizeof storage, kStreamBuffers)};
    pw_stream_update_params(stream_->stream, buffers, 1);
}

void PortalScreenCast::OnStreamProcess() {
    Stream& stream = *stream_;
    // Only the newest of the frames waiting is kept; the others go straight back.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream.stream)) {
        if (newest != nullptr) {
            pw_stream_queue_buffer(stream.stream, newest);
        }
        newest = buffer;
    }
    if (newest == nullptr) {
        return;
    }
    const spa_data& data = newest->buffer->datas[0];
    // A buffer without pixels (the pointer moved, nothing else) or a spoilt one is no frame.
    if (data.data == nullptr || data.chunk->size == 0 ||
        (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0 || stream.width <= 0) {
        pw_stream_queue_buffer(stream.stream, newest);
        return;
    }
    pw_buffer* previous = nullptr;
    {
        const std::lock_guard guard(frameLock_);
        previous = stream.newest;
        stream.newest = newest;
        stream.view = FrameView{static_cast<const std::uint8_t*>(data.data) + data.chunk->offset,
                                stream.width,
                                stream.height,
                                data.chunk->stride > 0 ? data.chunk->stride : stream.width * 4,
                                stream.order,
                                false};
    }
    if (previous != nullptr) {
        pw_stream_queue_buffer(stream.stream, previous);
    }
    if (frames_.fetch_add(1) == 0) {
        LogInfo("PipeWire: first frame of the screen");
    }
    if (controlAwaitsFrame_.exchange(false)) {
        LogInfo("PipeWire: first frame of the remote-desktop session");
        controlState_ = ScreenAccessState::Granted;
    }
}

void PortalScreenCast::OnBufferRemoved(void* buffer) {
    const std::lock_guard guard(frameLock_);
    if (stream_ != nullptr && stream_->newest == buffer) {
        stream_->newest = nullptr;
    }
}

void PortalScreenCast::OnStreamFailed(const char* error) {
    LogError("PipeWire: the screen's stream failed: ", error != nullptr ? error : "no reason");
    state_ = ScreenAccessState::Failed;
}

} // namespace tabrovo
