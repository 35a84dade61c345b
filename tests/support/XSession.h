#pragma once

#include <string>
#include <sys/types.h>

namespace tabrovo::test {

enum class WindowManager { None, Openbox };

struct XSessionOptions {
    int width = 1280;
    int height = 800;
    int depth = 24;
    WindowManager windowManager = WindowManager::Openbox;
};

// A private X server (Xvfb) with an optional window manager, for the lifetime of the object.
// The server picks a free display number itself, so several sessions can run side by side,
// and nothing here reads the DISPLAY of the environment. The destructor stops both processes
// and reaps them.
class XSession {
public:
    explicit XSession(const XSessionOptions& options = {});
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Whether the server, and the window manager when one was asked for, are ready.
    bool IsReady() const { return error_.empty(); }
    // Why the session is not ready.
    const std::string& Error() const { return error_; }
    // ":N", for xcb_connect or a DISPLAY variable.
    const std::string& DisplayName() const { return displayName_; }

private:
    bool StartServer(const XSessionOptions& options);
    bool StartWindowManager();
    void Stop();

    pid_t serverPid_ = -1;
    pid_t windowManagerPid_ = -1;
    std::string displayName_;
    std::string error_;
};

} // namespace tabrovo::test
