// The portal's input calls arrive in the order they were made, against a portal that handles
// its calls as xdg-desktop-portal does: each on a thread of a pool, so that calls sent back to
// back finish in any order. The portal here is the test's own, on a peer-to-peer D-Bus
// connection in the same process.
#include "platform/wayland/PortalInputQueue.h"

#include "PeerBus.h"
#include "RecordingLog.h"

#include <chrono>
#include <gio/gio.h>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="NotifyPointerMotion">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <method name="NotifyPointerMotionAbsolute">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="u" direction="in"/><arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <method name="NotifyPointerButton">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/><arg type="u" direction="in"/>
    </method>
    <method name="NotifyKeyboardKeysym">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/><arg type="u" direction="in"/>
    </method>
  </interface>
</node>)";

// A RemoteDesktop portal whose calls are handled on four threads, each after a random pause of
// up to 2 ms; it keeps the calls in the order it handled them. A key symbol of 0 is refused, as
// a portal refuses a call of a session it no longer has.
class ThreadedPortal {
public:
    ThreadedPortal()
        : pool_(g_thread_pool_new(&ThreadedPortal::Handle, this, 4, FALSE, nullptr)),
          bus_(std::make_unique<test::PeerBus>(kInterface, "/org/freedesktop/portal/desktop",
                                               [this](GDBusMethodInvocation* invocation) {
                                                   g_thread_pool_push(pool_, invocation, nullptr);
                                               })) {}
    // The bus first, which hands calls to the pool; then the pool, once it has answered them.
    ~ThreadedPortal() {
        bus_.reset();
        g_thread_pool_free(pool_, FALSE, TRUE);
    }
    ThreadedPortal(const ThreadedPortal&) = delete;
    ThreadedPortal& operator=(const ThreadedPortal&) = delete;
    GDBusConnection* Connect() const { return bus_->Connect(); }
    std::vector<std::string> Handled() const {
        const std::lock_guard guard(mutex_);
        return handled_;
    }

private:
    static void Handle(gpointer data, gpointer self) {
        auto* invocation = static_cast<GDBusMethodInvocation*>(data);
        ThreadedPortal& portal = *static_cast<ThreadedPortal*>(self);
        thread_local std::minstd_rand random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
        const std::string method = g_dbus_method_invocation_get_method_name(invocation);
        // What the call says after the session's handle and its options.
        std::string said = method;
        const char* session = nullptr;
        g_variant_get_child(parameters, 0, "&o", &session);
        said += std::string(" ") + session;
        for (gsize i = 2; i < g_variant_n_children(parameters); ++i) {
            GVariant* value = g_variant_get_child_value(parameters, i);
            gchar* text = g_variant_print(value, FALSE);
            said += std::string(" ") + text;
            g_free(text);
            g_variant_unref(value);
        }
        if (method == "NotifyKeyboardKeysym") {
            gint32 keysym = 0;
            g_variant_get_child(parameters, 2, "i", &keysym);
            if (keysym == 0) {
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.portal.Error.Failed", "No such session");
                return;
            }
        }
        {
            const std::lock_guard guard(portal.mutex_);
            portal.handled_.push_back(said);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> handled_;
    GThreadPool* pool_;
    std::unique_ptr<test::PeerBus> bus_;
};

class PortalInputQueueTest : public ::testing::Test {
protected:
    PortalInputQueueTest() {
        g_main_context_push_thread_default(context_);
        bus_ = portal_.Connect();
    }
    ~PortalInputQueueTest() override {
        if (bus_ != nullptr) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    // Runs the test's loop until the queue has sent everything and had every answer.
    bool Drain(const PortalInputQueue& queue) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (queue.Waiting() > 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            g_main_context_iteration(context_, TRUE);
        }
        return true;
    }

    ThreadedPortal portal_;
    GMainContext* context_ = g_main_context_new();
    GDBusConnection* bus_ = nullptr;
};

TEST_F(PortalInputQueueTest, ABurstOfPressesAndReleasesArrivesInOrder) {
    ASSERT_NE(bus_, nullptr);
    PortalInputQueue queue(bus_, nullptr);
    queue.SetSession("/org/freedesktop/portal/desktop/session/1_1/t");
    std::vector<std::string> sent;
    const std::string prefix = " /org/freedesktop/portal/desktop/session/1_1/t";
    // A zoom chord and a click, many times over, as fast as the program makes them.
    for (int i = 0; i < 40; ++i) {
        queue.KeyboardKeysym(0xffe3, true);
        queue.KeyboardKeysym(0x2d, true);
        queue.KeyboardKeysym(0x2d, false);
        queue.KeyboardKeysym(0xffe3, false);
        queue.PointerMotionAbsolute(7, 100 + i, 200.5);
        queue.PointerButton(0x110, true);
        queue.PointerButton(0x110, false);
        for (const std::string& call :
             {"NotifyKeyboardKeysym" + prefix + " 65507 1",
              "NotifyKeyboardKeysym" + prefix + " 45 1", "NotifyKeyboardKeysym" + prefix + " 45 0",
              "NotifyKeyboardKeysym" + prefix + " 65507 0",
              "NotifyPointerMotionAbsolute" + prefix + " 7 " + std::to_string(100 + i) + ".0 200.5",
              "NotifyPointerButton" + prefix + " 272 1",
              "NotifyPointerButton" + prefix + " 272 0"}) {
            sent.push_back(call);
        }
    }
    EXPECT_EQ(queue.Waiting(), sent.size()) << "calls went before their answers";
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ(portal_.Handled(), sent);
}

TEST_F(PortalInputQueueTest, ACallRefusedIsLoggedOnceAndTheNextOnesGo) {
    ASSERT_NE(bus_, nullptr);
    test::RecordingLog log;
    PortalInputQueue queue(bus_, nullptr);
    // Nothing goes before a session is known; a session set drops nothing sent later.
    queue.PointerButton(0x110, true);
    EXPECT_EQ(queue.Waiting(), 0u);
    queue.SetSession("/s/1");
    queue.KeyboardKeysym(0, true);
    queue.KeyboardKeysym(0, false);
    queue.PointerMotion(0, 0);
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ(portal_.Handled(), std::vector<std::string>{"NotifyPointerMotion /s/1 0.0 0.0"});
    int refusals = 0;
    for (const auto& [level, line] : log.Lines()) {
        refusals +=
            line.find("did not take NotifyKeyboardKeysym: No such session") != std::string::npos
                ? 1
                : 0;
    }
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(log.Has(LogLevel::Info, "takes input again, after 2 calls"));
}

TEST_F(PortalInputQueueTest, ANewSessionDropsTheCallsQueuedForTheOld) {
    ASSERT_NE(bus_, nullptr);
    PortalInputQueue queue(bus_, nullptr);
    queue.SetSession("/s/old");
    queue.PointerButton(0x110, true);
    queue.PointerButton(0x110, false);
    queue.PointerButton(0x111, true);
    // The first is under way and is answered; the two behind it go with the old session.
    queue.SetSession("/s/new");
    queue.PointerButton(0x112, true);
    ASSERT_TRUE(Drain(queue));
    EXPECT_EQ(portal_.Handled(), (std::vector<std::string>{"NotifyPointerButton /s/old 272 1",
                                                           "NotifyPointerButton /s/new 274 1"}));
}

TEST_F(PortalInputQueueTest, AQueueGoneBeforeItsAnswerIsNotTouched) {
    ASSERT_NE(bus_, nullptr);
    {
        PortalInputQueue queue(bus_, nullptr);
        queue.SetSession("/s/1");
        queue.PointerButton(0x110, true);
        queue.PointerButton(0x110, false);
    }
    // The answer to the call under way comes to a queue that has gone.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (portal_.Handled().empty() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(context_, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    for (int i = 0; i < 50; ++i) {
        g_main_context_iteration(context_, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(portal_.Handled(), std::vector<std::string>{"NotifyPointerButton /s/1 272 1"});
}

} // namespace
} // namespace tabrovo
