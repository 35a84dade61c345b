#include "platform/wayland/PortalInputQueue.h"

#include "base/Log.h"

#include <deque>
#include <utility>

namespace tabrovo {

namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";

// The portal's states of a button or key.
constexpr guint32 kReleased = 0;
constexpr guint32 kPressed = 1;

} // namespace

struct PortalInputQueue::Shared {
    struct Call {
        std::string method;
        // The call's own arguments, after the session's handle and the (empty) options.
        GVariant* arguments = nullptr;
    };

    GDBusConnection* bus = nullptr;
    std::string busName;
    bool peerToPeer = false;
    std::string session;
    std::deque<Call> calls;
    // The call sent and not yet answered; its method is logged should it fail.
    bool underWay = false;
    std::string methodUnderWay;
    // Calls that failed since the last one that went through: the first of a run is logged
    // with its reason, the run's length when it ends.
    int failedInARow = 0;

    ~Shared() {
        Drop();
        g_object_unref(bus);
    }

    void Drop() {
        for (Call& call : calls) {
            g_variant_unref(call.arguments);
        }
        calls.clear();
    }

    static void SendNext(const std::shared_ptr<Shared>& self) {
        if (self->underWay || self->calls.empty() || self->session.empty()) {
            return;
        }
        Call call = std::move(self->calls.front());
        self->calls.pop_front();
        GVariantBuilder parameters;
        g_variant_builder_init(&parameters, G_VARIANT_TYPE_TUPLE);
        g_variant_builder_add(&parameters, "o", self->session.c_str());
        g_variant_builder_add_value(&parameters, g_variant_new("a{sv}", nullptr));
        GVariantIter iter;
        g_variant_iter_init(&iter, call.arguments);
        while (GVariant* argument = g_variant_iter_next_value(&iter)) {
            g_variant_builder_add_value(&parameters, argument);
            g_variant_unref(argument);
        }
        g_variant_unref(call.arguments);
        self->underWay = true;
        self->methodUnderWay = call.method;
        // The answer holds the queue weakly: a queue gone meanwhile is not touched.
        auto* answer = new std::weak_ptr<Shared>(self);
        g_dbus_connection_call(
            self->bus, self->peerToPeer ? nullptr : self->busName.c_str(), kPortalPath,
            kRemoteDesktop, call.method.c_str(), g_variant_builder_end(&parameters), nullptr,
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::weak_ptr<Shared>> weak(
                    static_cast<std::weak_ptr<Shared>*>(data));
                GError* error = nullptr;
                GVariant* reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (reply != nullptr) {
                    g_variant_unref(reply);
                } else {
                    // The portal's own words, without D-Bus's name of the error before them.
                    g_dbus_error_strip_remote_error(error);
                }
                if (const std::shared_ptr<Shared> queue = weak->lock()) {
                    queue->Answered(error);
                    SendNext(queue);
                }
                if (error != nullptr) {
                    g_error_free(error);
                }
            },
            answer);
    }

    void Answered(const GError* error) {
        underWay = false;
        if (error != nullptr) {
            if (failedInARow++ == 0) {
                LogWarning("input: the desktop's portal did not take ", methodUnderWay, ": ",
                           error->message);
            }
        } else if (failedInARow > 0) {
            LogInfo("input: the desktop's portal takes input again, after ", failedInARow,
                    " calls it did not take");
            failedInARow = 0;
        }
    }
};

PortalInputQueue::PortalInputQueue(GDBusConnection* bus, const char* busName)
    : shared_(std::make_shared<Shared>()) {
    shared_->bus = G_DBUS_CONNECTION(g_object_ref(bus));
    shared_->peerToPeer = busName == nullptr;
    shared_->busName = busName != nullptr ? busName : "";
}

PortalInputQueue::~PortalInputQueue() = default;

void PortalInputQueue::SetSession(const std::string& handle) {
    if (handle == shared_->session) {
        return;
    }
    // A call under way for the old session is answered as usual.
    shared_->Drop();
    shared_->session = handle;
}

void PortalInputQueue::Push(const char* method, GVariant* arguments) {
    if (shared_->session.empty()) {
        g_variant_unref(g_variant_ref_sink(arguments));
        return;
    }
    shared_->calls.push_back({method, g_variant_ref_sink(arguments)});
    Shared::SendNext(shared_);
}

void PortalInputQueue::PointerMotion(double dx, double dy) {
    Push("NotifyPointerMotion", g_variant_new("(dd)", dx, dy));
}

void PortalInputQueue::PointerMotionAbsolute(std::uint32_t stream, double x, double y) {
    Push("NotifyPointerMotionAbsolute", g_variant_new("(udd)", stream, x, y));
}

void PortalInputQueue::PointerButton(int evdevButton, bool pressed) {
    Push("NotifyPointerButton", g_variant_new("(iu)", evdevButton, pressed ? kPressed : kReleased));
}

void PortalInputQueue::KeyboardKeysym(int keysym, bool pressed) {
    Push("NotifyKeyboardKeysym", g_variant_new("(iu)", keysym, pressed ? kPressed : kReleased));
}

std::size_t PortalInputQueue::Waiting() const {
    return shared_->calls.size() + (shared_->underWay ? 1 : 0);
}

} // namespace tabrovo
