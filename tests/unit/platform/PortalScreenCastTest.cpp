// The portal's way to the screen when things go wrong, against a fake portal on a private
// session bus (tests/unit/platform/fake-portal) and, where a live PipeWire is needed, a private
// PipeWire: every fault of a start is a failure the user is told, never a screen "granted" that
// shows nothing; every session the program was given is closed by it; asking again starts
// afresh, untouched by the old session's late end; and no descriptor is left open.
//
// PipeWire's own failures to make a stream are brought about for real where PipeWire can be
// made to fail (no configuration for its context, a connection whose other end is gone, a node
// that does not exist), and by this program's stand-ins for pw_stream_new and pw_stream_connect
// where it cannot.
#include "platform/wayland/PortalScreenCast.h"

#include "FakeScreenParams.h"
#include "RecordingLog.h"
#include "WaitFor.h"
#include "platform/wayland/StreamCapture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <gio/gio.h>
#include <map>
#include <mutex>
#include <pipewire/pipewire.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// Whether the stand-ins below fail as PipeWire would when it has no memory for a stream.
std::atomic<bool> failStreamNew{false};
std::atomic<bool> failStreamConnect{false};

} // namespace

// The program's calls reach these before PipeWire's own, which they pass the calls on to.
extern "C" pw_stream* pw_stream_new(pw_core* core, const char* name, pw_properties* props) {
    using Real = pw_stream* (*)(pw_core*, const char*, pw_properties*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pw_stream_new"));
    if (failStreamNew.load()) {
        // PipeWire takes the properties whatever happens.
        pw_properties_free(props);
        errno = ENOMEM;
        return nullptr;
    }
    return real(core, name, props);
}

extern "C" int pw_stream_connect(pw_stream* stream, pw_direction direction, std::uint32_t target,
                                 pw_stream_flags flags, const spa_pod** params,
                                 std::uint32_t count) {
    using Real = int (*)(pw_stream*, pw_direction, std::uint32_t, pw_stream_flags, const spa_pod**,
                         std::uint32_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pw_stream_connect"));
    if (failStreamConnect.load()) {
        return -ENOMEM;
    }
    return real(stream, direction, target, flags, params, count);
}

namespace tabrovo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return test::WaitFor(done, limit, 20ms);
}

// A program this test starts, stopped by its process id when the test is done with it, and by
// the kernel should the test end first (killed on a timeout): it never outlives the test.
class Child {
public:
    Child(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            env.emplace_back(*entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(127);
            }
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// How many descriptors the process holds open.
int OpenDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(folder);
    }
    return count;
}

// How many descriptors the process holds once what is under way has settled (a descriptor in
// flight on the bus, a thread's wakeup): the fewest seen over half a second.
int SettledDescriptors() {
    int fewest = OpenDescriptors();
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fewest = std::min(fewest, OpenDescriptors());
    }
    return fewest;
}

// A monitor's stream as a desktop hands it to the portal: a PipeWire video source on the test's
// PipeWire that drives its own frames, each filled by the test with a chunk as it says.
class FakeScreenStream {
public:
    FakeScreenStream(const std::string& socketPath, Size size) : size_(size) {
        static const pw_stream_events kEvents = [] {
            pw_stream_events events{};
            events.version = PW_VERSION_STREAM_EVENTS;
            events.param_changed = [](void* self, std::uint32_t id, const spa_pod* param) {
                if (id == SPA_PARAM_Format && param != nullptr) {
                    auto& screen = *static_cast<FakeScreenStream*>(self);
                    std::uint8_t storage[256];
                    const spa_pod* buffers[] = {FakeScreenBuffers(
                        storage, sizeof storage, screen.size_.width * 4, screen.size_.height)};
                    pw_stream_update_params(screen.stream_, buffers, 1);
                }
            };
            return events;
        }();
        static const pw_registry_events kRegistry = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = [](void* self, std::uint32_t id, std::uint32_t, const char* type,
                               std::uint32_t, const spa_dict* props) {
                // The program's stream says it captures a screen.
                const char* name =
                    props != nullptr ? spa_dict_lookup(props, PW_KEY_MEDIA_ROLE) : nullptr;
                if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0 && name != nullptr) {
                    auto& screen = *static_cast<FakeScreenStream*>(self);
                    const std::lock_guard guard(screen.lock_);
                    screen.nodes_[name] = id;
                }
            };
            return events;
        }();
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("fake-screen", nullptr);
        pw_thread_loop_lock(loop_);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(registry_, &registryListener_, &kRegistry, this);
        stream_ = pw_stream_new(core_, "fake screen",
                                pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
        pw_stream_add_listener(stream_, &listener_, &kEvents, this);
        std::uint8_t storage[256];
        const spa_pod* formats[] = {
            FakeScreenFormat(storage, sizeof storage, size.width, size.height)};
        pw_stream_connect(
            stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
            formats, 1);
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_start(loop_);
    }
    ~FakeScreenStream() {
        pw_thread_loop_stop(loop_);
        if (link_ != nullptr) {
            pw_proxy_destroy(link_);
        }
        spa_hook_remove(&listener_);
        pw_stream_destroy(stream_);
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        pw_core_disconnect(core_);
        pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
    FakeScreenStream(const FakeScreenStream&) = delete;
    FakeScreenStream& operator=(const FakeScreenStream&) = delete;

    std::uint32_t NodeId() {
        pw_thread_loop_lock(loop_);
        const std::uint32_t id = pw_stream_get_node_id(stream_);
        pw_thread_loop_unlock(loop_);
        return id;
    }
    // Links this source to the program's stream once that is there, as a session manager
    // would; false when it did not come.
    bool LinkToProgram() {
        std::uint32_t program = 0;
        if (!WaitFor(
                [&] {
                    const std::lock_guard guard(lock_);
                    const auto found = nodes_.find("Screen");
                    program = found != nodes_.end() ? found->second : 0;
                    return program != 0;
                },
                5s)) {
            return false;
        }
        pw_thread_loop_lock(loop_);
        pw_properties* props = pw_properties_new(nullptr, nullptr);
        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", pw_stream_get_node_id(stream_));
        pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", program);
        link_ = static_cast<pw_proxy*>(pw_core_create_object(
            core_, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free(props);
        pw_thread_loop_unlock(loop_);
        return link_ != nullptr;
    }
    // Sends a frame whose pixel (x, y) is red x, green y, blue 7, with the chunk's stride and
    // size as given (a producer's mistakes among them); false when no buffer was free.
    bool Send(std::int32_t stride, std::uint32_t size) {
        pw_thread_loop_lock(loop_);
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
        const bool sent = buffer != nullptr;
        if (sent) {
            spa_data& data = buffer->buffer->datas[0];
            auto* pixels = static_cast<std::uint8_t*>(data.data);
            const int rowBytes = size_.width * 4;
            for (int y = 0; y < size_.height && pixels != nullptr; ++y) {
                for (int x = 0; x < size_.width; ++x) {
                    std::uint8_t* p = pixels + y * rowBytes + x * 4;
                    p[0] = 7;
                    p[1] = static_cast<std::uint8_t>(y);
                    p[2] = static_cast<std::uint8_t>(x);
                    p[3] = 0xFF;
                }
            }
            data.chunk->offset = 0;
            data.chunk->size = size;
            data.chunk->stride = stride;
            data.chunk->flags = SPA_CHUNK_FLAG_NONE;
            pw_stream_queue_buffer(stream_, buffer);
        }
        pw_thread_loop_unlock(loop_);
        return sent;
    }

private:
    Size size_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    pw_proxy* link_ = nullptr;
    std::mutex lock_;
    // Nodes by their media role.
    std::map<std::string, std::uint32_t> nodes_;
};

// A private session bus with the fake portal on it, for the whole suite: GLib keeps one
// session bus for the process, on which libportal talks too.
class WaylandScreenPortal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("tabrovo-fake-portal-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const std::string address = "unix:path=" + (folder_ / "bus").string();
        bus_ = new Child(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address}, {});
        ASSERT_TRUE(WaitFor([] { return fs::exists(folder_ / "bus"); }, 10s)) << "no bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        portal_ = new Child({TABROVO_FAKE_PORTAL}, {});
        GError* error = nullptr;
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(connection_, nullptr) << error->message;
        // The bus goes before the process: GLib would end the process with it.
        g_dbus_connection_set_exit_on_close(connection_, FALSE);
        ASSERT_TRUE(WaitFor(
            [] {
                GVariant* reply =
                    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", "org.freedesktop.portal.Desktop"));
                gboolean owned = FALSE;
                if (reply != nullptr) {
                    g_variant_get(reply, "(b)", &owned);
                    g_variant_unref(reply);
                }
                return owned == TRUE;
            },
            10s))
            << "the fake portal did not come";
    }
    static void TearDownTestSuite() {
        delete portal_;
        delete bus_;
        if (connection_ != nullptr) {
            g_object_unref(connection_);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static GVariant* Call(const char* name, const char* path, const char* interface,
                          const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(connection_, name, path, interface, method, parameters,
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return reply;
    }
    static void Fake(const char* method, GVariant* parameters) {
        if (GVariant* reply =
                Call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                     "org.tabrovo.FakePortal", method, parameters)) {
            g_variant_unref(reply);
        }
    }
    // What the fake portal answers from now on.
    static void Configure(const std::string& start, const std::string& fd, bool streams = true,
                          std::uint32_t node = 42, Size size = {1280, 800}) {
        GVariantBuilder settings;
        g_variant_builder_init(&settings, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&settings, "{sv}", "start", g_variant_new_string(start.c_str()));
        g_variant_builder_add(&settings, "{sv}", "fd", g_variant_new_string(fd.c_str()));
        g_variant_builder_add(&settings, "{sv}", "streams", g_variant_new_boolean(streams));
        g_variant_builder_add(&settings, "{sv}", "node", g_variant_new_uint32(node));
        g_variant_builder_add(&settings, "{sv}", "size",
                              g_variant_new("(ii)", size.width, size.height));
        Fake("Configure", g_variant_new("(a{sv})", &settings));
    }
    static std::vector<std::string> Events() {
        std::vector<std::string> events;
        GVariant* reply = Call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                               "org.tabrovo.FakePortal", "Events", nullptr);
        if (reply != nullptr) {
            GVariantIter* iter = nullptr;
            g_variant_get(reply, "(as)", &iter);
            const gchar* event = nullptr;
            while (g_variant_iter_next(iter, "&s", &event)) {
                events.emplace_back(event);
            }
            g_variant_iter_free(iter);
            g_variant_unref(reply);
        }
        return events;
    }
    // The sessions the fake portal made, in order.
    static std::vector<std::string> Sessions() {
        std::vector<std::string> sessions;
        for (const std::string& event : Events()) {
            if (event.rfind("create ", 0) == 0) {
                sessions.push_back(event.substr(7));
            }
        }
        return sessions;
    }
    static bool Happened(const std::string& event) {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // Waits for the answer to a question: the state once it is no longer Asking.
    static ScreenAccessState Answer(const PortalScreenCast& portal,
                                    std::chrono::milliseconds limit = 10s) {
        WaitFor([&] { return portal.AccessState() != ScreenAccessState::Asking; }, limit);
        return portal.AccessState();
    }
    // A PipeWire of the test's own, with nobody to link its streams (no session manager); the
    // socket's whole path, empty when it did not come.
    static std::string StartPipeWire(std::unique_ptr<Child>& pipewire) {
        const fs::path runtime = folder_ / "pipewire";
        fs::create_directories(runtime);
        pipewire = std::make_unique<Child>(
            std::vector<std::string>{"pipewire"},
            std::vector<std::string>{"PIPEWIRE_RUNTIME_DIR=" + runtime.string(),
                                     "XDG_RUNTIME_DIR=" + runtime.string()});
        if (!pipewire->Started() ||
            !WaitFor([&] { return fs::exists(runtime / "pipewire-0"); }, 10s)) {
            return {};
        }
        return (runtime / "pipewire-0").string();
    }
    static std::unique_ptr<PortalScreenCast> OpenPortal(std::chrono::milliseconds firstFrameWait) {
        return PortalScreenCast::Open(
            "", [](const std::string&) {}, firstFrameWait);
    }

    static fs::path folder_;
    static Child* bus_;
    static Child* portal_;
    static GDBusConnection* connection_;
};

fs::path WaylandScreenPortal::folder_;
Child* WaylandScreenPortal::bus_ = nullptr;
Child* WaylandScreenPortal::portal_ = nullptr;
GDBusConnection* WaylandScreenPortal::connection_ = nullptr;

TEST_F(WaylandScreenPortal, EveryFaultOfAStartIsSaidAndAskingAgainStartsAfreshWithNothingLeftOpen) {
    test::RecordingLog log;
    const auto portal = OpenPortal(10s);
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->ControlOffered()) << "the fake portal has no RemoteDesktop";

    // A first failure makes what GLib, libportal and PipeWire keep for the process's life.
    Configure("allow", "dead");
    portal->Ask();
    ASSERT_EQ(Answer(*portal), ScreenAccessState::Failed);
    const int descriptors = SettledDescriptors();

    const struct {
        const char* what;
        const char* start;
        const char* fd;
        bool streams;
        std::function<void()> before;
        std::function<void()> after;
        ScreenAccessState state;
        const char* logged;
    } cases[] = {
        {"the desktop could not start",
         "fail",
         "dead",
         true,
         {},
         {},
         ScreenAccessState::Failed,
         "the desktop could not share its screen: Screencast failed"},
        {"the user said no",
         "refuse",
         "dead",
         true,
         {},
         {},
         ScreenAccessState::Refused,
         "the user did not allow the screen to be shared"},
        {"no stream named",
         "allow",
         "dead",
         false,
         {},
         {},
         ScreenAccessState::Failed,
         "the desktop shares no stream"},
        {"no PipeWire connection given",
         "allow",
         "none",
         true,
         {},
         {},
         ScreenAccessState::Failed,
         "the desktop portal gave no PipeWire connection"},
        {"PipeWire not running",
         "allow",
         "dead",
         true,
         {},
         {},
         ScreenAccessState::Failed,
         "PipeWire: the screen's stream lost its connection"},
        {"no PipeWire context (no configuration)", "allow", "dead", true,
         [] { setenv("PIPEWIRE_CONFIG_PREFIX", "tabrovo-no-such-folder", 1); },
         [] { unsetenv("PIPEWIRE_CONFIG_PREFIX"); }, ScreenAccessState::Failed,
         "PipeWire: cannot start (no context)"},
        {"no stream made", "allow", "dead", true, [] { failStreamNew = true; },
         [] { failStreamNew = false; }, ScreenAccessState::Failed,
         "PipeWire: cannot make a stream for the screen"},
        {"the stream cannot connect", "allow", "dead", true, [] { failStreamConnect = true; },
         [] { failStreamConnect = false; }, ScreenAccessState::Failed,
         "PipeWire: cannot connect to node 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configure(c.start, c.fd, c.streams);
        if (c.before) {
            c.before();
        }
        const std::size_t sessions = Sessions().size();
        portal->Ask();
        const ScreenAccessState state = Answer(*portal);
        if (c.after) {
            c.after();
        }
        EXPECT_EQ(state, c.state) << StateName(state);
        EXPECT_TRUE(log.Has(LogLevel::Error, c.logged) || log.Has(LogLevel::Warning, c.logged))
            << "not in the log: " << c.logged;
        // Nothing to read, and nothing that says otherwise.
        EXPECT_EQ(portal->FrameCount(), 0u);
        EXPECT_FALSE(portal->FrameSize());
        // One new session, closed by the program, after the one before it.
        const auto made = Sessions();
        ASSERT_EQ(made.size(), sessions + 1);
        EXPECT_TRUE(WaitFor([&] { return Happened("close " + made.back()); }, 2s))
            << "the session was left open";
        const auto events = Events();
        const auto closedBefore =
            std::find(events.begin(), events.end(), "close " + made[made.size() - 2]);
        const auto created = std::find(events.begin(), events.end(), "create " + made.back());
        EXPECT_LT(closedBefore, created) << "the session before was not closed first";
        EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= descriptors; }, 2s))
            << "a descriptor was left open: " << OpenDescriptors() << " open, " << descriptors
            << " before";
    }
}

TEST_F(WaylandScreenPortal, AStreamThatShowsNothingFailsAndTheOldSessionsLateEndTouchesNoOther) {
    // A PipeWire of this test's own, with no node 4242 and nobody to link the stream to one.
    std::unique_ptr<Child> pipewire;
    const std::string path = StartPipeWire(pipewire);
    ASSERT_FALSE(path.empty()) << "no PipeWire";
    const std::string socket = "socket:" + path;

    test::RecordingLog log;
    const auto portal = OpenPortal(3s);
    ASSERT_NE(portal, nullptr);
    Configure("allow", "dead");
    portal->Ask();
    ASSERT_EQ(Answer(*portal), ScreenAccessState::Failed);
    const std::string failed = Sessions().back();
    const std::size_t before = Sessions().size();
    ASSERT_TRUE(WaitFor([&] { return Happened("close " + failed); }, 2s));
    const int descriptors = SettledDescriptors();

    // Asked again, the stream connects to a node that is not there and waits for its frames:
    // the screen is not given yet.
    Configure("allow", socket, true, 4242);
    portal->Ask();
    ASSERT_TRUE(WaitFor(
        [&] { return Sessions().size() == before + 1 && Happened("remote " + Sessions().back()); },
        5s));
    const std::string waiting = Sessions().back();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(portal->AccessState(), ScreenAccessState::Asking);
    // The failed session's end, told late, is not the new one's.
    Fake("CloseSession", g_variant_new("(o)", failed.c_str()));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(portal->AccessState(), ScreenAccessState::Asking)
        << "the old session's end was followed";
    EXPECT_FALSE(Happened("close " + waiting));

    // No frame within the first frame's wait: a failure, and the session closed with its stream.
    EXPECT_EQ(Answer(*portal, 10s), ScreenAccessState::Failed);
    EXPECT_TRUE(
        log.Has(LogLevel::Error, "PipeWire: the screen's stream (node 4242) showed no picture"));
    EXPECT_TRUE(WaitFor([&] { return Happened("close " + waiting); }, 2s));
    EXPECT_EQ(portal->FrameCount(), 0u);

    // The desktop ends a sharing whose stream is still waiting: said as ended, not as given.
    portal->Ask();
    ASSERT_TRUE(WaitFor(
        [&] { return Sessions().size() == before + 2 && Happened("remote " + Sessions().back()); },
        5s));
    const std::string ended = Sessions().back();
    Fake("CloseSession", g_variant_new("(o)", ended.c_str()));
    EXPECT_EQ(Answer(*portal), ScreenAccessState::Revoked);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "the desktop ended the screen sharing"));
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= descriptors; }, 2s))
        << "a descriptor was left open: " << OpenDescriptors() << " open, " << descriptors
        << " before";
}

TEST_F(WaylandScreenPortal,
       AStreamsFramesAreCheckedBeforeTheyAreReadAndItsScaleIsItsSizeOnTheDesktop) {
    std::unique_ptr<Child> pipewire;
    const std::string path = StartPipeWire(pipewire);
    ASSERT_FALSE(path.empty()) << "no PipeWire";
    FakeScreenStream screen(path, {128, 80});
    ASSERT_TRUE(WaitFor([&] { return screen.NodeId() != SPA_ID_INVALID; }, 5s));

    test::RecordingLog log;
    const auto portal = OpenPortal(10s);
    ASSERT_NE(portal, nullptr);
    // The desktop names the monitor 64 x 40 of its units: a scale of 200 %.
    Configure("allow", "socket:" + path, true, screen.NodeId(), {64, 40});
    const std::size_t before = Sessions().size();
    portal->Ask();
    ASSERT_TRUE(WaitFor(
        [&] { return Sessions().size() == before + 1 && Happened("remote " + Sessions().back()); },
        5s));
    const std::string session = Sessions().back();
    ASSERT_TRUE(screen.LinkToProgram()) << "the program's stream did not come";
    EXPECT_EQ(portal->AccessState(), ScreenAccessState::Asking) << "given before a frame came";

    // The screen is given with its first frame.
    constexpr std::int32_t kStride = 128 * 4;
    constexpr std::uint32_t kBytes = kStride * 80;
    ASSERT_TRUE(WaitFor(
        [&] {
            screen.Send(kStride, kBytes);
            return portal->AccessState() == ScreenAccessState::Granted;
        },
        10s))
        << "no frame came";
    // Good frames sent while waiting may still be on their way.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(portal->FrameSize(), (Size{128, 80}));
    EXPECT_EQ(portal->ScalePercent(), 200);
    StreamCapture capture(*portal);
    Bitmap picture;
    ASSERT_TRUE(capture.CaptureInto({120, 70, 130, 80}, picture));
    EXPECT_EQ(picture.GetPixel(5, 3), MakeColorRef(125, 73, 7));
    EXPECT_EQ(picture.GetPixel(8, 3), MakeColorRef(0, 0, 0)) << "beyond the frame";

    // Buffers that do not hold what the format says are dropped, each kind said once.
    const struct {
        const char* what;
        std::int32_t stride;
        std::uint32_t size;
        const char* logged;
    } bad[] = {
        {"rows narrower than the picture", 100, kBytes, "rows shorter than the picture's width"},
        {"a negative stride", -kStride, kBytes, "rows shorter than the picture's width"},
        {"a row short", kStride, kBytes - 1, "fewer bytes than the picture's rows"},
        {"a chunk larger than its buffer", kStride, kBytes + 4096,
         "a chunk that reaches past the end of the buffer"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        const std::uint64_t frames = portal->FrameCount();
        for (int i = 0; i < 4; ++i) {
            screen.Send(b.stride, b.size);
            std::this_thread::sleep_for(30ms);
        }
        ASSERT_TRUE(WaitFor([&] { return log.Has(LogLevel::Warning, b.logged); }, 5s));
        EXPECT_EQ(portal->FrameCount(), frames) << "a bad buffer was taken as a frame";
        EXPECT_EQ(portal->FrameSize(), (Size{128, 80})) << "the good frame before is kept";
    }
    int said = 0;
    for (const auto& line : log.Lines()) {
        said += line.second.find("rows shorter than the picture's width") != std::string::npos;
    }
    EXPECT_EQ(said, 1) << "a kind of bad buffer said more than once";
    const std::uint64_t frames = portal->FrameCount();
    ASSERT_TRUE(WaitFor(
        [&] {
            screen.Send(kStride, kBytes);
            return portal->FrameCount() > frames;
        },
        5s))
        << "good frames did not come again";

    // The desktop ends the sharing: said as ended, and its last frame read no more.
    Fake("CloseSession", g_variant_new("(o)", session.c_str()));
    ASSERT_TRUE(WaitFor([&] { return portal->AccessState() == ScreenAccessState::Revoked; }, 5s));
    EXPECT_TRUE(portal->Ended());
    EXPECT_FALSE(portal->FrameSize());
    EXPECT_FALSE(capture.CaptureInto({0, 0, 4, 4}, picture));
}

} // namespace
} // namespace tabrovo
