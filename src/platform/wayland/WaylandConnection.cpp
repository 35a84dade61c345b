/*
 * Connects to a Wayland compositor and keeps one bound object of each global the program's parts
 * use, plus every output announced. Open() listens to the registry and makes two round trips: the
 * first binds the managers and outputs, then each output gets an xdg-output object, and the second
 * brings each output's position, scale and logical size into its atomics. After that, whoever
 * dispatches the connection also runs the registry: new outputs are bound and described at once,
 * removed ones are marked gone and reported through the OutputGone callback, and managers
 * announced late are ignored. Roundtrip() waits for the compositor on a private queue, so it never
 * dispatches another thread's events.
 */
#include "platform/wayland/WaylandConnection.h"

#include "base/Log.h"
#include "virtual-keyboard-client.h"
#include "wlr-screencopy-client.h"
#include "wlr-virtual-pointer-client.h"
#include "xdg-output-client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <wayland-client.h>

namespace tabrovo {

namespace {

// The output's place, and its whole-number scale.
const wl_output_listener kOutputListener = {
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
           std::int32_t, const char*, const char*, std::int32_t) {
            // Only the position is kept; physical size, subpixel layout, make, model and transform
            // are dropped. The stores are atomic because other threads read these figures.
            static_cast<WaylandOutput*>(data)->x.store(x);
            static_cast<WaylandOutput*>(data)->y.store(y);
        },
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*,
                std::int32_t scale) { static_cast<WaylandOutput*>(data)->scale.store(scale); },
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// The output's size in the desktop's units, fractional scales and all.
const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            // Until this event arrives the size stays 0, which readers take as not known.
            static_cast<WaylandOutput*>(data)->logicalWidth.store(width);
            static_cast<WaylandOutput*>(data)->logicalHeight.store(height);
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void*, zxdg_output_v1*, const char*) {},
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// Compares the announced name with the name in the protocol's generated interface description.
bool Is(const char* interface, const wl_interface& known) {
    return std::strcmp(interface, known.name) == 0;
}

} // namespace

void WaylandConnection::DisplayDeleter::operator()(wl_display* display) const {
    // What is still queued (a device's end) reaches the compositor before the socket closes.
    wl_display_flush(display);
    wl_display_disconnect(display);
}

// The constructor is private, hence new. On any failure below, the half-built connection is
// destroyed through the unique_ptr, its proxies before its display.
std::unique_ptr<WaylandConnection> WaylandConnection::Open(const char* display) {
    std::unique_ptr<WaylandConnection> wayland(new WaylandConnection);
    wayland->display_.reset(wl_display_connect(display));
    if (!wayland->display_) {
        LogInfo("no Wayland compositor to connect to (", std::strerror(errno), ")");
        return nullptr;
    }
    // The listener is static because libwayland keeps only its address; the data pointer is the
    // connection itself, which outlives registry_ since that member is destroyed with it.
    static const wl_registry_listener kListener = {
        .global = &WaylandConnection::OnGlobal,
        .global_remove = &WaylandConnection::OnGlobalRemove,
    };
    wayland->registry_ =
        WaylandProxy<wl_registry>(wl_display_get_registry(wayland->Display()), wl_registry_destroy);
    // The listener is added before the first round trip so no global announcement is missed.
    wl_registry_add_listener(wayland->registry_.Get(), &kListener, wayland.get());
    // The first round trip names the globals; the second brings what the outputs say of
    // themselves, their xdg-output descriptions among it.
    if (wl_display_roundtrip(wayland->Display()) < 0) {
        LogError("the Wayland compositor did not answer: ", std::strerror(errno));
        return nullptr;
    }
    // Set before the outputs are described and before the second round trip, so an output
    // announced from now on is described in AddOutput and a late manager is ignored in OnGlobal.
    wayland->opened_ = true;
    {
        // outputs_ is shared with FirstOutput and OnGlobalRemove, which other threads may call.
        const std::lock_guard guard(wayland->outputsLock_);
        for (const auto& output : wayland->outputs_) {
            // Without an xdg-output manager this does nothing, and the output's logical size stays
            // 0.
            wayland->DescribeOutput(*output);
        }
    }
    if (wl_display_roundtrip(wayland->Display()) < 0) {
        LogError("the Wayland compositor did not answer: ", std::strerror(errno));
        return nullptr;
    }
    return wayland;
}

// Members go in reverse order of declaration: the outputs and their proxies first, then the
// managers and registry, and the display last.
WaylandConnection::~WaylandConnection() = default;

void WaylandConnection::OnGlobal(void* self, wl_registry* registry, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
    // self is the connection given to wl_registry_add_listener in Open().
    auto& w = *static_cast<WaylandConnection*>(self);
    // Only its presence counts: the program draws nothing at the desktop's scale itself.
    if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) {
        w.fractionalScaleOffered_ = true;
        return;
    }
    // Outputs are taken at any time, unlike the managers below, which are taken only until opened_
    // is set.
    if (Is(interface, wl_output_interface)) {
        w.AddOutput(name, version);
        return;
    }
    if (w.opened_) {
        return;
    }
    // The !member checks make the first announcement of each global win; a second one is not
    // bound.
    if (Is(interface, wl_shm_interface) && !w.shm_) {
        w.shm_ = WaylandProxy<wl_shm>(
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)),
            wl_shm_destroy);
    } else if (Is(interface, wl_seat_interface) && !w.seat_) {
        w.seat_ = WaylandProxy<wl_seat>(
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)),
            wl_seat_destroy);
    } else if (Is(interface, zwlr_screencopy_manager_v1_interface) && !w.screencopyManager_) {
        // Capped at 3, the highest version this code handles; the stored value tells WlrScreencopy
        // which events to expect. For example, a compositor offering version 5 is bound at 3, and
        // one offering version 1 is bound at 1, which sends no buffer_done.
        w.screencopyVersion_ = std::min(version, 3u);
        w.screencopyManager_ = WaylandProxy<zwlr_screencopy_manager_v1>(
            static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_screencopy_manager_v1_interface, w.screencopyVersion_)),
            zwlr_screencopy_manager_v1_destroy);
    } else if (Is(interface, zwlr_virtual_pointer_manager_v1_interface) && !w.pointerManager_) {
        // Capped at 2; the stored version is exposed through PointerManagerVersion().
        w.pointerManagerVersion_ = std::min(version, 2u);
        w.pointerManager_ = WaylandProxy<zwlr_virtual_pointer_manager_v1>(
            static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface,
                                 w.pointerManagerVersion_)),
            zwlr_virtual_pointer_manager_v1_destroy);
    } else if (Is(interface, zwp_virtual_keyboard_manager_v1_interface) && !w.keyboardManager_) {
        w.keyboardManager_ = WaylandProxy<zwp_virtual_keyboard_manager_v1>(
            static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)),
            zwp_virtual_keyboard_manager_v1_destroy);
    } else if (Is(interface, zxdg_output_manager_v1_interface) && !w.xdgOutputManager_) {
        // Bound at the offered version, capped at 3.
        w.xdgOutputManager_ = WaylandProxy<zxdg_output_manager_v1>(
            static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u))),
            zxdg_output_manager_v1_destroy);
    }
}

// Runs on whichever thread dispatches the registry: the caller's during Open(), the reader's
// afterwards.
void WaylandConnection::AddOutput(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<WaylandOutput>();
    output->name = name;
    // Capped at 2, which brings geometry, mode, done and scale; name and description belong to a
    // later version and are not sent.
    output->output = WaylandProxy<wl_output>(
        static_cast<wl_output*>(
            wl_registry_bind(registry_.Get(), name, &wl_output_interface, std::min(version, 2u))),
        wl_output_destroy);
    // The listener data is the WaylandOutput itself, whose address stays fixed because the vector
    // holds it through a unique_ptr, even when the vector grows.
    wl_output_add_listener(output->output.Get(), &kOutputListener, output.get());
    const std::lock_guard guard(outputsLock_);
    // An output announced after Open() is described at once; the first ones once every global
    // is known, the xdg-output manager among them.
    if (opened_) {
        DescribeOutput(*output);
    }
    outputs_.push_back(std::move(output));
}

void WaylandConnection::DescribeOutput(WaylandOutput& output) {
    // Returns early when there is no manager or the output already has its xdg-output, so
    // describing an output twice is harmless.
    if (!xdgOutputManager_ || output.xdgOutput) {
        return;
    }
    output.xdgOutput = WaylandProxy<zxdg_output_v1>(
        zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_.Get(), output.output.Get()),
        zxdg_output_v1_destroy);
    zxdg_output_v1_add_listener(output.xdgOutput.Get(), &kXdgOutputListener, &output);
}

// Every removed global's name comes here; names that are not outputs match nothing.
void WaylandConnection::OnGlobalRemove(void* self, wl_registry*, std::uint32_t name) {
    auto& w = *static_cast<WaylandConnection*>(self);
    WaylandOutput* gone = nullptr;
    {
        const std::lock_guard guard(w.outputsLock_);
        for (const auto& output : w.outputs_) {
            // The gone check means a repeated removal does not report the output twice. Entries
            // are marked, never erased, so pointers to them stay valid.
            if (output->name == name && !output->gone.load()) {
                output->gone = true;
                gone = output.get();
            }
        }
    }
    // The callback runs after the lock is released, so it may call FirstOutput, which takes the
    // same non-recursive mutex.
    if (gone != nullptr) {
        LogInfo("Wayland: output ", name, " went away");
        // With no callback set, the removal is only logged.
        if (w.outputGone_) {
            w.outputGone_(*gone);
        }
    }
}

// Outputs are kept in announcement order and gone ones are skipped; for example, with output 30
// gone and 31 present, 31 is returned.
WaylandOutput* WaylandConnection::FirstOutput() {
    const std::lock_guard guard(outputsLock_);
    for (const auto& output : outputs_) {
        if (!output->gone.load()) {
            return output.get();
        }
    }
    return nullptr;
}

// Not locked; the caller keeps to the rule in the header: set before the reader starts and cleared
// after it ends.
void WaylandConnection::SetOutputGone(OutputGone outputGone) {
    outputGone_ = std::move(outputGone);
}

bool WaylandConnection::Roundtrip() {
    wl_display* display = Display();
    wl_event_queue* queue = wl_display_create_queue(display);
    // A wrapper of the display on the private queue: the sync's answer comes there, and only
    // there is dispatched, while the reader goes on with the default queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    // The sync is made on the wrapper, so the callback belongs to the private queue from the
    // moment it exists, and the reading thread cannot dispatch its done event on the default queue
    // first.
    wl_callback* callback = wl_display_sync(wrapper);
    // Only the wrapper goes here; the callback it created stays on the private queue.
    wl_proxy_wrapper_destroy(wrapper);
    bool done = false;
    static const wl_callback_listener kDone = {
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; },
    };
    // done is a local; the listener writes to it only during the dispatches below, which end
    // before this call returns.
    wl_callback_add_listener(callback, &kDone, &done);
    int result = 0;
    // Dispatches until done arrives or dispatching fails with -1.
    while (!done && result >= 0) {
        result = wl_display_dispatch_queue(display, queue);
    }
    // The callback is destroyed before the queue it belongs to.
    wl_callback_destroy(callback);
    wl_event_queue_destroy(queue);
    // done alone is not enough: a protocol error on the display also makes the wait fail.
    return done && wl_display_get_error(display) == 0;
}

} // namespace tabrovo
