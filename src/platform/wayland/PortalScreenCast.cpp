#include "platform/wayland/PortalScreenCast.h"

#include "base/Log.h"
#include "platform/wayland/FrameImport.h"
#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/PipeWireFormats.h"
#include "platform/wayland/PortalInputQueue.h"
#include "platform/wayland/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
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

// Runs `call` on the portal's thread, from its loop (at once, or after `delayMs`): never on
// the calling thread, even before the loop has started. A call still waiting when the loop's
// context goes is dropped with it.
void RunOnLoop(GMainContext* context, std::function<void()> call, unsigned delayMs = 0) {
    GSource* source = delayMs == 0 ? g_idle_source_new() : g_timeout_source_new(delayMs);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(call)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

// What a PipeWire buffer says of its first data block, as plain numbers.
StreamBuffer BufferOf(const pw_buffer& buffer) {
    StreamBuffer out;
    const spa_buffer* spa = buffer.buffer;
    if (spa == nullptr || spa->n_datas < 1 || spa->datas == nullptr) {
        return out;
    }
    const spa_data& data = spa->datas[0];
    out.data = static_cast<const std::uint8_t*>(data.data);
    out.maxSize = data.maxsize;
    if (data.chunk != nullptr) {
        out.offset = data.chunk->offset;
        out.size = data.chunk->size;
        out.stride = data.chunk->stride;
        out.corrupted = (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
    }
    return out;
}

void InitPipeWire() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// The object path of the newest remote-desktop session the program started. libportal keeps a
// session's path to itself, and the input calls need it (they go through the program's own
// queue, not libportal's calls, which send without waiting: see PortalInputQueue). It is read
// off the program's own Start call as it leaves on the session bus, which libportal shares.
class RemoteSessionWatch {
public:
    RemoteSessionWatch() = default;
    RemoteSessionWatch(const RemoteSessionWatch&) = delete;
    RemoteSessionWatch& operator=(const RemoteSessionWatch&) = delete;
    ~RemoteSessionWatch() { Stop(); }

    void Watch(GDBusConnection* bus) {
        bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
        // A filter runs on GDBus's own thread and may still run as it is removed: the state it
        // writes lives until GDBus lets it go.
        filter_ = g_dbus_connection_add_filter(
            bus_, &RemoteSessionWatch::Filter, new std::shared_ptr<State>(state_),
            [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    }
    void Stop() {
        if (bus_ != nullptr) {
            g_dbus_connection_remove_filter(bus_, filter_);
            g_object_unref(bus_);
            bus_ = nullptr;
        }
    }
    std::string Newest() const {
        const std::lock_guard guard(state_->lock);
        return state_->handle;
    }

private:
    struct State {
        std::mutex lock;
        std::string handle;
    };
    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer data) {
        if (!incoming &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            g_strcmp0(g_dbus_message_get_interface(message), kRemoteDesktop) == 0 &&
            g_strcmp0(g_dbus_message_get_member(message), "Start") == 0) {
            GVariant* body = g_dbus_message_get_body(message);
            if (body != nullptr && g_variant_n_children(body) > 0) {
                GVariant* handle = g_variant_get_child_value(body, 0);
                if (g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)) {
                    State& state = **static_cast<std::shared_ptr<State>*>(data);
                    const std::lock_guard guard(state.lock);
                    state.handle = g_variant_get_string(handle, nullptr);
                }
                g_variant_unref(handle);
            }
        }
        return message;
    }

    GDBusConnection* bus_ = nullptr;
    guint filter_ = 0;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

struct PortalScreenCast::Portal {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    XdpPortal* portal = nullptr;
    XdpSession* session = nullptr;
    gulong closedHandler = 0;
    // A remote-desktop session while its question is open.
    XdpSession* controlSession = nullptr;
    RemoteSessionWatch remoteSessions;
    // The input calls of the remote-desktop session, one at a time.
    std::unique_ptr<PortalInputQueue> input;

    ~Portal() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

// One PipeWire stream of the screen and what it needs, torn down in order when it goes.
struct PortalScreenCast::Stream {
    std::uint64_t generation = 0;
    pw_thread_loop* loop = nullptr;
    bool running = false;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    bool listening = false;
    // The stream's picture format, from its negotiation; PipeWire's thread's.
    StreamFormat format;
    // The newest frame, held back from the stream until a newer one arrives.
    pw_buffer* newest = nullptr;
    FrameView view;
    std::atomic<std::uint64_t> frames{0};
    // The kinds of bad buffers already said in the log (a bit per FrameFault); PipeWire's
    // thread's.
    unsigned faultsLogged = 0;
    // KWin's pictures of its workspace, where the stream shows none: the newest one, and the
    // thread that takes them, one whenever the one before has been read (no faster than
    // kShotIntervalMs), so that a still table costs a picture now and then, not a stream.
    WorkspaceShot shot;
    bool showsShots = false;
    // When the picture held began to be taken.
    std::chrono::steady_clock::time_point shotStartedAt;
    struct ShotTaker {
        std::thread thread;
        std::mutex lock;
        std::condition_variable wake;
        bool stop = false;
        bool wanted = true;

        // Asks for the next picture.
        void Want() {
            {
                const std::lock_guard guard(lock);
                wanted = true;
            }
            wake.notify_all();
        }
    };
    std::unique_ptr<ShotTaker> shots;

    ~Stream() {
        // The pictures' thread first: it may be taking one.
        if (shots != nullptr) {
            {
                const std::lock_guard guard(shots->lock);
                shots->stop = true;
            }
            shots->wake.notify_all();
            shots->thread.join();
        }
        // PipeWire's thread first, so that no callback runs while the rest goes; the listener
        // next, so that the stream's own end is not taken for a failure.
        if (running) {
            pw_thread_loop_stop(loop);
        }
        if (listening) {
            spa_hook_remove(&listener);
        }
        if (stream != nullptr) {
            pw_stream_destroy(stream);
        }
        if (core != nullptr) {
            pw_core_disconnect(core);
        }
        if (context != nullptr) {
            pw_context_destroy(context);
        }
        if (loop != nullptr) {
            pw_thread_loop_destroy(loop);
        }
    }
};

std::unique_ptr<PortalScreenCast> PortalScreenCast::Open(const std::string& restoreToken,
                                                         TokenKeeper keepToken,
                                                         std::chrono::milliseconds firstFrameWait) {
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
    // KWin's own screenshots stand in for a stream that shows nothing (KWin without a GPU).
    auto kwin = std::make_unique<KWinScreenShot>(bus, "org.kde.KWin.ScreenShot2");
    if (!kwin->Offered()) {
        kwin.reset();
    } else {
        LogInfo("KWin's ScreenShot2 is there, should the portal's stream show no picture");
    }
    g_object_unref(bus);
    auto cast = std::unique_ptr<PortalScreenCast>(
        new PortalScreenCast(restoreToken, std::move(keepToken),
                             (modes & XDP_CURSOR_MODE_HIDDEN) != 0, control, firstFrameWait));
    cast->kwinShots_ = std::move(kwin);
    return cast;
}

PortalScreenCast::PortalScreenCast(std::string restoreToken, TokenKeeper keepToken,
                                   bool cursorHidden, bool controlOffered,
                                   std::chrono::milliseconds firstFrameWait)
    : restoreToken_(std::move(restoreToken)), keepToken_(std::move(keepToken)),
      cursorHidden_(cursorHidden), controlOffered_(controlOffered), firstFrameWait_(firstFrameWait),
      portal_(std::make_unique<Portal>()) {
    if (!controlOffered_) {
        controlState_ = ScreenAccessState::Failed;
    }
    InitPipeWire();
    portalThread_ = std::thread([this] { RunPortalThread(); });
}

PortalScreenCast::~PortalScreenCast() {
    Post([this] { g_main_loop_quit(portal_->loop); });
    portalThread_.join();
}

void PortalScreenCast::Post(std::function<void()> call, unsigned delayMs) {
    RunOnLoop(portal_->context, std::move(call), delayMs);
}

void PortalScreenCast::RunPortalThread() {
    // libportal answers on the context that is the thread's default when it is called.
    g_main_context_push_thread_default(portal_->context);
    portal_->portal = xdp_portal_new();
    // libportal's connection: the session bus's shared one.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        portal_->remoteSessions.Watch(bus);
        portal_->input = std::make_unique<PortalInputQueue>(bus, kPortalName);
        g_object_unref(bus);
    }
    g_main_loop_run(portal_->loop);
    CloseSession();
    if (portal_->controlSession != nullptr) {
        xdp_session_close(portal_->controlSession);
        g_object_unref(portal_->controlSession);
        portal_->controlSession = nullptr;
    }
    g_object_unref(portal_->portal);
    portal_->input.reset();
    portal_->remoteSessions.Stop();
    // Calls still under way end with the loop; their answers are dropped with the context.
    while (g_main_context_iteration(portal_->context, FALSE)) {
    }
    g_main_context_pop_thread_default(portal_->context);
}

void PortalScreenCast::Settle(ScreenAccessState state) {
    state_ = state;
    questionOpen_ = false;
}

void PortalScreenCast::Start() {
    state_ = ScreenAccessState::Asking;
    starting_ = true;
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
    // A session still held (one whose stream failed, or the screen-cast one that a
    // remote-desktop session replaces) is closed first, its stream with it: its closing would
    // otherwise be followed as the new one's.
    CloseSession();
    auto* session = static_cast<XdpSession*>(adopted);
    portal_->session = session;
    portal_->closedHandler =
        g_signal_connect(session, "closed", G_CALLBACK(+[](XdpSession* closed, gpointer self) {
                             static_cast<PortalScreenCast*>(self)->OnClosed(closed);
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
        starting_ = false;
        Settle(ScreenAccessState::Failed);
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
    starting_ = false;
    if (!xdp_session_start_finish(session, static_cast<GAsyncResult*>(result), &error)) {
        const bool refused = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        LogWarning(refused ? "the user did not allow the screen to be shared: "
                           : "the desktop could not share its screen: ",
                   error->message);
        g_error_free(error);
        // A token that led here is spent.
        restoreToken_.clear();
        CloseSession();
        Settle(refused ? ScreenAccessState::Refused : ScreenAccessState::Failed);
        return;
    }
    if (char* token = xdp_session_get_restore_token(session); token != nullptr) {
        restoreToken_ = token;
        g_free(token);
        if (keepToken_) {
            keepToken_(restoreToken_);
        }
    }
    // Granted once the stream shows the screen.
    if (!OpenStream(session)) {
        CloseSession();
        Settle(ScreenAccessState::Failed);
    }
}

bool PortalScreenCast::OpenStream(void* started) {
    auto* session = static_cast<XdpSession*>(started);
    GVariant* streams = xdp_session_get_streams(session);
    guint32 node = 0;
    GVariant* properties = nullptr;
    GVariantIter iter;
    if (streams != nullptr) {
        g_variant_iter_init(&iter, streams);
    }
    if (streams == nullptr || !g_variant_iter_next(&iter, "(u@a{sv})", &node, &properties)) {
        LogError("the desktop shares no stream");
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
    // The portal names the stream's size in the desktop's units; KDE's portal gives its pixels
    // there on a scaled output (2560 x 1600 for an output of 1280 x 800 units at 200 %), where
    // its absolute pointer takes units: the output's own size in units, the compositor's word,
    // is taken instead when the stream's is a whole multiple of it.
    if (outputUnits_ && outputUnits_->width > 0 && outputUnits_->height > 0 &&
        width > outputUnits_->width && width % outputUnits_->width == 0 &&
        height == outputUnits_->height * (width / outputUnits_->width)) {
        LogInfo("the portal gives the stream's size in pixels (", width, " x ", height,
                "); the output is ", outputUnits_->width, " x ", outputUnits_->height,
                " of the desktop's units, which the pointer's places are given in");
        width = outputUnits_->width;
        height = outputUnits_->height;
    }
    streamWidth_ = width;
    streamHeight_ = height;
    LogInfo("the desktop shares its screen: PipeWire node ", node, ", ", width, " x ", height,
            " at (", x, ", ", y, ")");
    const int fd = xdp_session_open_pipewire_remote(session);
    if (fd < 0) {
        LogError("the desktop portal gave no PipeWire connection");
        return false;
    }
    return StartStream(fd, node);
}

void PortalScreenCast::CloseSession() {
    StopStream();
    if (portal_->input != nullptr) {
        portal_->input->SetSession({});
    }
    if (portal_->session != nullptr) {
        // Unhooked first: libportal says a session it closes is closed at once.
        g_signal_handler_disconnect(portal_->session, portal_->closedHandler);
        xdp_session_close(portal_->session);
        g_object_unref(portal_->session);
        portal_->session = nullptr;
    }
}

void PortalScreenCast::OnClosed(void* closed) {
    // Between the question and its answer, a session the portal closes (the user said no)
    // is answered by the start's own failure.
    if (closed != portal_->session || starting_) {
        return;
    }
    LogWarning("the desktop ended the screen sharing");
    StopStream();
    if (portal_->input != nullptr) {
        portal_->input->SetSession({});
    }
    if (xdp_session_get_session_type(portal_->session) == XDP_SESSION_REMOTE_DESKTOP) {
        controlAwaitsFrame_ = false;
        controlState_ = ScreenAccessState::Revoked;
    }
    g_signal_handler_disconnect(portal_->session, portal_->closedHandler);
    g_object_unref(portal_->session);
    portal_->session = nullptr;
    Settle(ScreenAccessState::Revoked);
}

void PortalScreenCast::AskControl() {
    if (!controlOffered_ || controlState_.load() == ScreenAccessState::Granted ||
        controlQuestionOpen_.exchange(true)) {
        return;
    }
    controlState_ = ScreenAccessState::Asking;
    Post([this] { StartControl(); });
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
        xdp_session_close(session);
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
    // are given: it takes the screen-cast session's place, which is closed with its stream.
    LogInfo("the desktop gives its pointer",
            (devices & XDP_DEVICE_KEYBOARD) != 0 ? " and keyboard" : "");
    AdoptSession(session);
    if (!OpenStream(session)) {
        // The screen-cast stream has gone already: the screen fails with the presses.
        CloseSession();
        controlState_ = ScreenAccessState::Failed;
        Settle(ScreenAccessState::Failed);
        return;
    }
    const std::string handle = portal_->remoteSessions.Newest();
    if (portal_->input == nullptr || handle.empty()) {
        LogError("the remote-desktop session's path was not seen on the session bus: presses "
                 "cannot be sent");
        CloseSession();
        controlState_ = ScreenAccessState::Failed;
        Settle(ScreenAccessState::Failed);
        return;
    }
    portal_->input->SetSession(handle);
    // A compositor may make its virtual devices part of the seat only at their first event,
    // and lose that one (headless mutter does): a pointer move of nothing and a tap of Shift
    // go first, so that the program's first press lands where it aims.
    portal_->input->PointerMotion(0, 0);
    if ((devices & XDP_DEVICE_KEYBOARD) != 0) {
        portal_->input->KeyboardKeysym(XKB_KEY_Shift_L, true);
        portal_->input->KeyboardKeysym(XKB_KEY_Shift_L, false);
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

bool PortalScreenCast::Pressing() const {
    const auto input = lastInput_.load();
    return input != std::chrono::steady_clock::time_point{} &&
           std::chrono::steady_clock::now() - input < std::chrono::milliseconds(kShotsAfterInputMs);
}

void PortalScreenCast::Send(InputEvent event) {
    lastInput_ = std::chrono::steady_clock::now();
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
        Post([this] { SendPending(); });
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
        xdp_session_get_session_state(session) != XDP_SESSION_ACTIVE || portal_->input == nullptr) {
        return;
    }
    PortalInputQueue& input = *portal_->input;
    const Point origin = Origin();
    // The frame's size as it is now: the portal's thread never waits for a newer picture.
    std::optional<Size> frame;
    {
        const std::lock_guard guard(frameLock_);
        if (stream_ != nullptr && (stream_->newest != nullptr || stream_->showsShots)) {
            frame = Size{stream_->view.width, stream_->view.height};
        }
    }
    const int streamWidth = streamWidth_.load();
    const int streamHeight = streamHeight_.load();
    for (const InputEvent& event : events) {
        switch (event.kind) {
        case InputEvent::Kind::Motion: {
            // From the frame's pixels to the stream's own units.
            double x = event.at.x - origin.x;
            double y = event.at.y - origin.y;
            // At a fractional scale (mutter's scale-monitor-framebuffer) the stream's units are
            // its pixels again, though the portal names the size in the desktop's units: GNOME
            // Shell 43 at 150 % put a place given in units two thirds of the way there.
            const bool fractional = frame && streamWidth > 0 && frame->width % streamWidth != 0;
            if (frame && frame->width > 0 && frame->height > 0 && streamWidth > 0 && !fractional) {
                x = x * streamWidth / frame->width;
                y = y * streamHeight / frame->height;
            }
            input.PointerMotionAbsolute(streamNode_, x, y);
            break;
        }
        case InputEvent::Kind::Button:
            input.PointerButton(event.code, event.pressed);
            break;
        case InputEvent::Kind::Key:
            input.KeyboardKeysym(event.code, event.pressed);
            break;
        }
    }
}

void PortalScreenCast::Ask() {
    if (state_.load() == ScreenAccessState::Granted || questionOpen_.exchange(true)) {
        return;
    }
    state_ = ScreenAccessState::Asking;
    Post([this] { Start(); });
}

bool PortalScreenCast::ReadNewest(const std::function<void(const FrameView&)>& read) {
    std::unique_lock guard(frameLock_);
    // A picture of KWin's taken before the program's last press (and the page's answer to it)
    // shows the table as it was: while the program presses, a reading waits for a picture begun
    // after the press's answer and at most kShotIntervalMs before the reading, as a stream
    // would have brought it, for a second at the most.
    if (stream_ != nullptr && stream_->showsShots && stream_->shots != nullptr && Pressing()) {
        const auto fresh =
            std::max(lastInput_.load() + std::chrono::milliseconds(kPageAnswerMs),
                     std::chrono::steady_clock::now() - std::chrono::milliseconds(kShotIntervalMs));
        if (stream_->shotStartedAt < fresh) {
            stream_->shots->Want();
            shotArrived_.wait_for(guard, std::chrono::milliseconds(kFreshShotWaitMs), [&] {
                return stream_ == nullptr || !stream_->showsShots ||
                       stream_->shotStartedAt >= fresh;
            });
        }
    }
    if (stream_ == nullptr || (stream_->newest == nullptr && !stream_->showsShots)) {
        return false;
    }
    read(stream_->view);
    if (stream_->shots != nullptr) {
        // Read: the next picture may be taken.
        stream_->shots->Want();
    }
    return true;
}

Point PortalScreenCast::Origin() const {
    return {originX_.load(), originY_.load()};
}

int PortalScreenCast::ScalePercent() const {
    Size frame{0, 0};
    {
        const std::lock_guard guard(frameLock_);
        if (stream_ != nullptr) {
            frame = Size{static_cast<int>(stream_->format.width),
                         static_cast<int>(stream_->format.height)};
        }
    }
    return ScalePercentOf(frame, Size{streamWidth_.load(), streamHeight_.load()});
}

bool PortalScreenCast::Ended() const {
    return frames_.load() > 0 && state_.load() != ScreenAccessState::Granted;
}

bool PortalScreenCast::StartStream(int pipewireFd, std::uint32_t node) {
    static const pw_stream_events kEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = [](void* self, pw_stream_state, pw_stream_state state,
                                  const char* error) {
            static_cast<PortalScreenCast*>(self)->OnStreamState(state, error);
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
    UniqueFd fd(pipewireFd);
    // One stream at a time: a stream still running goes before the new one comes.
    StopStream();
    auto stream = std::make_unique<Stream>();
    stream->generation = ++streamGeneration_;
    stream->loop = pw_thread_loop_new("tabrovo-screen", nullptr);
    if (stream->loop == nullptr) {
        LogError("PipeWire: no loop for the screen's stream: ", std::strerror(errno));
        return false;
    }
    pw_thread_loop_lock(stream->loop);
    stream->context = pw_context_new(pw_thread_loop_get_loop(stream->loop), nullptr, 0);
    if (stream->context == nullptr) {
        LogError("PipeWire: cannot start (no context): ", std::strerror(errno));
        pw_thread_loop_unlock(stream->loop);
        return false;
    }
    const int handedFd = fd.Release();
    stream->core = pw_context_connect_fd(stream->context, handedFd, nullptr, 0);
    if (stream->core == nullptr) {
        const int error = errno;
        // PipeWire closes the descriptor with a core it has made; without one it leaves it to
        // the caller.
        close(handedFd);
        LogError("PipeWire: cannot connect to the desktop's stream: ", std::strerror(error));
        pw_thread_loop_unlock(stream->loop);
        return false;
    }
    stream->stream =
        pw_stream_new(stream->core, "Tabrovo screen",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (stream->stream == nullptr) {
        LogError("PipeWire: cannot make a stream for the screen: ", std::strerror(errno));
        pw_thread_loop_unlock(stream->loop);
        return false;
    }
    pw_stream_add_listener(stream->stream, &stream->listener, &kEvents, this);
    stream->listening = true;
    std::uint8_t storage[1024];
    const spa_pod* formats[] = {TabrovoVideoFormats(storage, sizeof storage)};
    if (const int result = pw_stream_connect(
            stream->stream, PW_DIRECTION_INPUT, node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
            formats, 1);
        result < 0) {
        LogError("PipeWire: cannot connect to node ", node, ": ", std::strerror(-result));
        pw_thread_loop_unlock(stream->loop);
        return false;
    }
    {
        const std::lock_guard guard(frameLock_);
        stream_ = std::move(stream);
    }
    pw_thread_loop_unlock(stream_->loop);
    if (pw_thread_loop_start(stream_->loop) < 0) {
        LogError("PipeWire: cannot start the screen's stream thread");
        StopStream();
        return false;
    }
    stream_->running = true;
    const std::uint64_t generation = stream_->generation;
    // KWin without a GPU links the stream and sends nothing; its own screenshots then show
    // the screen (at once for the streams after the first that showed nothing).
    if (kwinShots_ != nullptr) {
        Post(
            [this, generation, node] {
                if (stream_ != nullptr && stream_->generation == generation &&
                    stream_->frames.load() == 0 && stream_->shots == nullptr) {
                    if (!streamsShowNothing_) {
                        LogWarning("PipeWire: the screen's stream (node ", node,
                                   ") shows no picture after ", kShotFallbackMs,
                                   " ms: the screen is read through KWin's ScreenShot2");
                    }
                    streamsShowNothing_ = true;
                    StartShots();
                }
            },
            streamsShowNothing_ ? 0 : kShotFallbackMs);
    }
    // A stream that shows nothing (a node that is not there, a producer that never sends)
    // fails rather than leave the program waiting for ever.
    Post(
        [this, generation, node] {
            if (stream_ != nullptr && stream_->generation == generation &&
                stream_->frames.load() == 0) {
                LogError("PipeWire: the screen's stream (node ", node,
                         ") showed no picture within ", firstFrameWait_.count(), " ms");
                EndStream(generation);
            }
        },
        static_cast<unsigned>(firstFrameWait_.count()));
    return true;
}

std::string PortalScreenCast::FailureStatus() const {
    return screenshotsRefused_.load() ? "KWin refused the screen" : std::string();
}

std::string PortalScreenCast::FailureRemedy() const {
    if (!screenshotsRefused_.load()) {
        return {};
    }
    return "KWin shows its screen only to programs whose desktop file names "
           "org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces, as the installed "
           "Tabrovo's does: run the installed tabrovo (the package's), or give this one such a "
           "desktop file in ~/.local/share/applications with its path in Exec=";
}

void PortalScreenCast::StartShots() {
    Stream* stream = stream_.get();
    stream->shots = std::make_unique<Stream::ShotTaker>();
    Stream::ShotTaker& taker = *stream->shots;
    const std::uint64_t generation = stream->generation;
    taker.thread = std::thread([this, stream, &taker, generation] {
        std::string lastFailure;
        for (;;) {
            {
                // A picture once the one before has been read; and one after another while the
                // program presses (within kShotsAfterInputMs of its last input), so that the
                // reading after a press sees what the press did, not a picture from before it.
                std::unique_lock lock(taker.lock);
                taker.wake.wait_for(lock, std::chrono::milliseconds(kShotIntervalMs),
                                    [&] { return taker.stop || taker.wanted; });
                if (taker.stop) {
                    return;
                }
                if (!taker.wanted && !Pressing()) {
                    continue;
                }
                taker.wanted = false;
            }
            const auto started = std::chrono::steady_clock::now();
            WorkspaceShot shot;
            std::string error;
            const KWinScreenShot::Outcome outcome = kwinShots_->CaptureWorkspace(shot, error);
            if (outcome == KWinScreenShot::Outcome::Taken) {
                if (!lastFailure.empty()) {
                    LogInfo("KWin's ScreenShot2 gives pictures again");
                    lastFailure.clear();
                }
                TakeShot(stream, std::move(shot), started);
            } else if (outcome == KWinScreenShot::Outcome::Refused) {
                screenshotsRefused_ = true;
                LogError("KWin refuses the program its screenshots (", error, "). ",
                         FailureRemedy());
                Post([this, generation] { EndStream(generation); });
                return;
            } else if (error != lastFailure) {
                LogWarning("KWin's ScreenShot2 gave no picture: ", error);
                lastFailure = error;
            }
            // No faster than the reading's pace needs, nor than a picture takes.
            std::unique_lock lock(taker.lock);
            taker.wake.wait_until(lock, started + std::chrono::milliseconds(kShotIntervalMs),
                                  [&] { return taker.stop; });
            if (taker.stop) {
                return;
            }
        }
    });
}

void PortalScreenCast::TakeShot(void* shown, WorkspaceShot shot,
                                std::chrono::steady_clock::time_point startedAt) {
    auto* stream = static_cast<Stream*>(shown);
    {
        const std::lock_guard guard(frameLock_);
        // A stream gone since (asked anew, ended) takes no more pictures.
        if (stream_.get() != stream) {
            return;
        }
        stream->shot = std::move(shot);
        stream->view = stream->shot.View();
        stream->format = StreamFormat{static_cast<unsigned>(stream->shot.width),
                                      static_cast<unsigned>(stream->shot.height), 0};
        stream->showsShots = true;
        stream->shotStartedAt = startedAt;
    }
    shotArrived_.notify_all();
    if (frames_.fetch_add(1) == 0) {
        LogInfo("KWin: first picture of the screen");
    }
    if (stream->frames.fetch_add(1) == 0) {
        Settle(ScreenAccessState::Granted);
    }
    if (controlAwaitsFrame_.exchange(false)) {
        LogInfo("KWin: first picture of the remote-desktop session");
        controlState_ = ScreenAccessState::Granted;
    }
}

void PortalScreenCast::StopStream() {
    if (stream_ == nullptr) {
        return;
    }
    // PipeWire's thread first: its callbacks use the stream until it has stopped, and take the
    // frame's lock, which is not held here.
    if (stream_->running) {
        pw_thread_loop_stop(stream_->loop);
        stream_->running = false;
    }
    std::unique_ptr<Stream> stream;
    {
        const std::lock_guard guard(frameLock_);
        stream = std::move(stream_);
    }
}

void PortalScreenCast::EndStream(std::uint64_t generation) {
    if (stream_ == nullptr || stream_->generation != generation) {
        return;
    }
    const bool shown = stream_->frames.load() > 0;
    const bool remote =
        portal_->session != nullptr &&
        xdp_session_get_session_type(portal_->session) == XDP_SESSION_REMOTE_DESKTOP;
    CloseSession();
    const ScreenAccessState state = shown ? ScreenAccessState::Revoked : ScreenAccessState::Failed;
    if (remote) {
        controlAwaitsFrame_ = false;
        controlState_ = state;
    }
    Settle(state);
}

void PortalScreenCast::OnStreamState(int state, const char* error) {
    // A stream in error, or unconnected by PipeWire itself (its connection lost: PipeWire not
    // running, or gone), has ended; the stream's own end on the program's side is not heard.
    if (state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED) {
        return;
    }
    // Told while the stream is being made (stream_ is not yet it), the failure is answered by
    // the call that failed.
    if (stream_ == nullptr) {
        return;
    }
    LogError("PipeWire: the screen's stream ",
             state == PW_STREAM_STATE_ERROR ? "failed: " : "lost its connection: ",
             error != nullptr ? error : "no reason");
    const std::uint64_t generation = stream_->generation;
    Post([this, generation] { EndStream(generation); });
}

void PortalScreenCast::OnStreamFormat(const void* param) {
    unsigned width = 0;
    unsigned height = 0;
    unsigned format = 0;
    if (!TabrovoParseVideoFormat(static_cast<const spa_pod*>(param), &width, &height, &format)) {
        return;
    }
    if (stream_ == nullptr) {
        return;
    }
    {
        const std::lock_guard guard(frameLock_);
        stream_->format = StreamFormat{width, height, format};
    }
    const std::optional<PixelOrder> order = VideoPixelOrder(format);
    LogInfo("PipeWire: the screen's stream is ", width, " x ", height, ", ",
            !order                       ? "in a format the program does not read"
            : *order == PixelOrder::RGBx ? "red first"
                                         : "blue first");
    std::uint8_t storage[512];
    const spa_pod* buffers[] = {TabrovoMappableBuffers(storage, sizeof storage, kStreamBuffers)};
    pw_stream_update_params(stream_->stream, buffers, 1);
}

void PortalScreenCast::OnStreamProcess() {
    if (stream_ == nullptr) {
        return;
    }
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
    // Nothing of a buffer is read before it has been checked against the stream's format.
    const StreamBuffer buffer = BufferOf(*newest);
    const ImportedFrame imported = ImportFrame(buffer, stream.format);
    if (imported.fault != FrameFault::None) {
        const unsigned bit = 1u << static_cast<unsigned>(imported.fault);
        // A buffer without pixels (the pointer moved, nothing else) is no frame, and no fault.
        if (imported.fault != FrameFault::Empty && (stream.faultsLogged & bit) == 0) {
            stream.faultsLogged |= bit;
            LogWarning("PipeWire: a buffer of the screen's stream dropped, for ",
                       FrameFaultText(imported.fault), " (memory ", buffer.maxSize,
                       " bytes, chunk at ", buffer.offset, " of ", buffer.size, " bytes, stride ",
                       buffer.stride, ", picture ", stream.format.width, " x ",
                       stream.format.height, "); others like it are dropped without a word");
        }
        pw_stream_queue_buffer(stream.stream, newest);
        return;
    }
    pw_buffer* previous = nullptr;
    {
        const std::lock_guard guard(frameLock_);
        previous = stream.newest;
        stream.newest = newest;
        stream.view = imported.view;
    }
    if (previous != nullptr) {
        pw_stream_queue_buffer(stream.stream, previous);
    }
    if (frames_.fetch_add(1) == 0) {
        LogInfo("PipeWire: first frame of the screen");
    }
    if (stream.frames.fetch_add(1) == 0) {
        // The screen is shared once it shows.
        Settle(ScreenAccessState::Granted);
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

} // namespace tabrovo
