#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gio/gio.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabrovo::test {

// A D-Bus peer of the test's own, standing in for a desktop's service: a server on a private
// socket, its loop on a thread of its own, and one object at `path` whose method calls (of the
// first interface of `xml`) go to `handle` on that thread. A handler answers each call itself,
// at once or later from any thread.
class PeerBus {
public:
    using Handler = std::function<void(GDBusMethodInvocation*)>;

    PeerBus(const char* xml, const char* path, Handler handle)
        : path_(path), handle_(std::move(handle)) {
        node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return !address_.empty(); });
    }
    ~PeerBus() {
        g_main_loop_quit(loop_);
        thread_.join();
        g_dbus_node_info_unref(node_);
    }
    PeerBus(const PeerBus&) = delete;
    PeerBus& operator=(const PeerBus&) = delete;

    // A new connection to the peer, for the caller to close and release.
    GDBusConnection* Connect() const {
        return g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                      G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT,
                                                      nullptr, nullptr, nullptr);
    }

private:
    void Run() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        const std::string folder = std::filesystem::temp_directory_path().string();
        gchar* guid = g_dbus_generate_guid();
        GDBusServer* server =
            g_dbus_server_new_sync(("unix:tmpdir=" + folder).c_str(), G_DBUS_SERVER_FLAGS_NONE,
                                   guid, nullptr, nullptr, nullptr);
        g_free(guid);
        g_signal_connect(server, "new-connection",
                         G_CALLBACK(+[](GDBusServer*, GDBusConnection* connection, gpointer self) {
                             static_cast<PeerBus*>(self)->Serve(connection);
                             return TRUE;
                         }),
                         this);
        g_dbus_server_start(server);
        {
            const std::lock_guard guard(mutex_);
            address_ = g_dbus_server_get_client_address(server);
        }
        started_.notify_all();
        g_main_loop_run(loop_);
        g_dbus_server_stop(server);
        g_object_unref(server);
        for (GDBusConnection* connection : connections_) {
            g_object_unref(connection);
        }
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    void Serve(GDBusConnection* connection) {
        connections_.push_back(G_DBUS_CONNECTION(g_object_ref(connection)));
        static const GDBusInterfaceVTable kTable = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation,
               gpointer self) { static_cast<PeerBus*>(self)->handle_(invocation); },
            nullptr,
            nullptr,
            {}};
        g_dbus_connection_register_object(connection, path_.c_str(), node_->interfaces[0], &kTable,
                                          this, nullptr, nullptr);
    }

    std::string path_;
    Handler handle_;
    GDBusNodeInfo* node_ = nullptr;
    std::mutex mutex_;
    std::condition_variable started_;
    std::string address_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::vector<GDBusConnection*> connections_;
};

} // namespace tabrovo::test
