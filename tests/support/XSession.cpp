#include "XSession.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace tabrovo::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kProbeTimeout = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// The path of a program found through PATH. It is resolved before fork, so that the child
// makes nothing but system calls.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos) {
            end = directories.size();
        }
        const std::string directory = directories.substr(start, end - start);
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& string : strings) {
        pointers.push_back(const_cast<char*>(string.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment, with `name` set to `value` when a name is given.
std::vector<std::string> Environment(const std::string& name = {}, const std::string& value = {}) {
    std::vector<std::string> environment;
    const std::string prefix = name + "=";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (name.empty() || std::string(*entry).rfind(prefix, 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (!name.empty()) {
        environment.push_back(prefix + value);
    }
    return environment;
}

// Starts a program with its standard streams on /dev/null. The kernel sends it SIGTERM when
// the thread that started it ends, so that a crashed or killed test leaves no server behind.
// File descriptors without close-on-exec stay open in the child.
pid_t Spawn(const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment) {
    const std::string program = FindProgram(arguments.front());
    if (program.empty()) {
        return -1;
    }
    std::vector<char*> argv = CStrings(arguments);
    std::vector<char*> envp = CStrings(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The child: only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(127);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) {
            close(null);
        }
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

bool HasExited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// SIGTERM, then SIGKILL when the process has not ended in time; reaped either way.
void StopProcess(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = SteadyClock::now() + kStopTimeout;
    int status = 0;
    while (true) {
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid || (result == -1 && errno != EINTR)) {
            break;
        }
        if (SteadyClock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    pid = -1;
}

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t Intern(xcb_connection_t* connection, const std::string& name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    return reply ? reply->atom : XCB_NONE;
}

bool HasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr),
        &std::free);
    return reply && reply->type != XCB_NONE;
}

// Whether the manager's _NET_CLIENT_LIST holds the window.
bool ListsClient(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t clientList,
                 xcb_window_t window) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr),
        &std::free);
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(windows, windows + count, window) != windows + count;
}

template <typename Condition>
bool PollFor(std::chrono::milliseconds timeout, Condition condition) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!condition()) {
        if (SteadyClock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// Whether the window that the root's _NET_SUPPORTING_WM_CHECK names names itself: the sign
// that an EWMH window manager runs (not yet that it manages windows).
bool WindowManagerReady(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check) {
    xcb_window_t window = root;
    for (int hop = 0; hop < 2; ++hop) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1),
                nullptr),
            &std::free);
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) != 4) {
            return false;
        }
        const xcb_window_t named =
            *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        if (hop == 1) {
            return named == window;
        }
        window = named;
    }
    return false;
}

// Maps a small window and waits a moment for the manager to give it WM_STATE. Openbox
// announces itself before it handles map requests, and a window mapped in between is never
// managed; only a managed probe shows that windows of the tests will be.
bool ManagesProbe(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t wmState = Intern(connection, "WM_STATE");
    const xcb_atom_t clientList = Intern(connection, "_NET_CLIENT_LIST");
    if (wmState == XCB_NONE || clientList == XCB_NONE) {
        return false;
    }
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, probe);
    const bool managed =
        PollFor(kProbeTimeout, [&] { return HasProperty(connection, probe, wmState); });
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    // The next client of the server may be given the same window ids. Openbox unmanages a
    // destroyed window asynchronously and would treat a new window with the probe's id as
    // the old one, so the probe must be gone from its list first.
    return PollFor(kProbeTimeout,
                   [&] { return !ListsClient(connection, root, clientList, probe); }) &&
           managed;
}

} // namespace

XSession::XSession(const XSessionOptions& options) {
    if (StartServer(options) && options.windowManager == WindowManager::Openbox) {
        StartWindowManager();
    }
}

XSession::~XSession() {
    Stop();
}

bool XSession::StartServer(const XSessionOptions& options) {
    // The server writes its display number into the pipe once it accepts connections; only
    // the writing end may survive exec.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0 || fcntl(pipeEnds[1], F_SETFD, 0) != 0) {
        error_ = "no pipe for the display number";
        return false;
    }
    const std::string screen = std::to_string(options.width) + "x" +
                               std::to_string(options.height) + "x" + std::to_string(options.depth);
    serverPid_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", screen,
                        "-nolisten", "tcp", "-noreset"},
                       Environment());
    close(pipeEnds[1]);
    std::string number;
    const auto deadline = SteadyClock::now() + kStartTimeout;
    while (serverPid_ > 0 && (number.empty() || number.back() != '\n')) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[16];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    if (number.empty() || number.back() != '\n') {
        error_ =
            serverPid_ > 0 ? "Xvfb did not report a display in time" : "Xvfb could not be started";
        return false;
    }
    number.pop_back();
    displayName_ = ":" + number;
    return true;
}

bool XSession::StartWindowManager() {
    windowManagerPid_ = Spawn({"openbox", "--sm-disable"}, Environment("DISPLAY", displayName_));
    if (windowManagerPid_ <= 0) {
        error_ = "openbox could not be started";
        return false;
    }
    const std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(
        xcb_connect(displayName_.c_str(), nullptr));
    if (xcb_connection_has_error(connection.get())) {
        error_ = "cannot connect to " + displayName_;
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const xcb_atom_t check = Intern(connection.get(), "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_NONE) {
        error_ = "cannot intern _NET_SUPPORTING_WM_CHECK";
        return false;
    }
    const auto deadline = SteadyClock::now() + kStartTimeout;
    while (!WindowManagerReady(connection.get(), root, check) ||
           !ManagesProbe(connection.get(), root)) {
        if (HasExited(windowManagerPid_)) {
            windowManagerPid_ = -1;
            error_ = "openbox exited while starting";
            return false;
        }
        if (SteadyClock::now() >= deadline) {
            error_ = "openbox did not start managing windows in time";
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

void XSession::Stop() {
    // The window manager goes first, while its server is still there to say goodbye to.
    StopProcess(windowManagerPid_);
    StopProcess(serverPid_);
}

} // namespace tabrovo::test
