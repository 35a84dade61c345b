/*
 * Runs a small Wayland server for tests on its own thread: Server owns the wl_display, the outputs
 * and the screencopy manager global, and Run loops over posted tasks, client flushes and event
 * dispatch. Damage, RemoveOutput and AddOutput change server state only by posting lambdas through
 * Post, so the outputs and the waiting list are touched on the server thread; FailCopies and
 * Captures use atomics directly. A capture makes a heap Frame tied to its resource and announces
 * an XRGB8888 buffer of the output's size. A copy either fills that buffer with grey at once or,
 * with damage, waits in `waiting` until Damage or RemoveOutput answers it.
 */
#include "FakeCompositor.h"

#include "wlr-screencopy-server.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

namespace tabrovo::test {

namespace {

// Answer sets every byte of a finished copy to this, so each XRGB pixel reads as mid grey and the
// padding byte is 0x80 too.
constexpr std::uint8_t kGrey = 0x80;

} // namespace

struct FakeCompositor::Server {
    struct Output {
        Size size;
        int scale = 1;
        int x = 0;
        wl_global* global = nullptr;
        // Outputs are never erased from the vector; this flag marks one as removed while frames
        // and bound wl_output resources still hold its raw pointer as user data.
        bool gone = false;
    };
    // One copy asked for, until its client destroys it.
    struct Frame {
        Server* server = nullptr;
        Output* output = nullptr;
        wl_resource* resource = nullptr;
        wl_resource* buffer = nullptr;
    };

    std::string display;
    wl_display* wayland = nullptr;
    wl_global* manager = nullptr;
    // unique_ptr keeps each Output at a fixed address as the vector grows, which matters because
    // that address is the user data of its global and of every resource bound to it.
    std::vector<std::unique_ptr<Output>> outputs;
    // Copies waiting for the screen to change.
    std::vector<Frame*> waiting;
    // Guards only `tasks`; the test thread posts into it while Run swaps it out.
    std::mutex tasksLock;
    std::vector<std::function<void()>> tasks;
    std::atomic<bool> stop{false};
    std::atomic<bool> failing{false};
    // Counts every capture request, including those answered with failed straight away.
    std::atomic<int> captures{0};
    std::thread thread;

    void Post(std::function<void()> task) {
        const std::lock_guard guard(tasksLock);
        tasks.push_back(std::move(task));
    }

    // Each pass swaps the queue out under the lock, so tasks run without holding it and may post
    // again. The dispatch waits at most 10 ms, which bounds how long a posted task or a stop
    // request waits.
    void Run() {
        while (!stop.load()) {
            std::vector<std::function<void()>> now;
            {
                const std::lock_guard guard(tasksLock);
                now.swap(tasks);
            }
            for (const auto& task : now) {
                task();
            }
            // Flushing before the dispatch sends events queued by tasks, such as ready from
            // Damage, without waiting for a client to send a request.
            wl_display_flush_clients(wayland);
            wl_event_loop_dispatch(wl_display_get_event_loop(wayland), 10);
        }
    }

    void AddOutput(Size size, int scale) {
        auto output = std::make_unique<Output>();
        output->size = size;
        output->scale = scale;
        // Outputs sit side by side, removed ones included: after a 1920-wide output the next one
        // gets x = 1920.
        for (const auto& before : outputs) {
            output->x += before->size.width;
        }
        output->global =
            wl_global_create(wayland, &wl_output_interface, 3, output.get(), &Server::BindOutput);
        outputs.push_back(std::move(output));
    }

    static void BindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        static const struct wl_output_interface kOutput = {
            .release = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
        };
        auto* output = static_cast<Output*>(data);
        wl_resource* resource =
            wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kOutput, output, nullptr);
        wl_output_send_geometry(resource, output->x, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Tabrovo",
                                "fake", WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, output->size.width,
                            output->size.height, 60000);
        // The scale and done events exist only from wl_output version 2, so a version-1 client
        // gets geometry and mode alone.
        if (version >= 2) {
            wl_output_send_scale(resource, output->scale);
            wl_output_send_done(resource);
        }
    }

    static void BindManager(wl_client* client, void* data, std::uint32_t version,
                            std::uint32_t id) {
        // Both capture requests ignore the cursor flag and the region, and copy the whole output
        // either way.
        static const struct zwlr_screencopy_manager_v1_interface kManager = {
            .capture_output = [](wl_client* owner, wl_resource* manager, std::uint32_t frame,
                                 std::int32_t,
                                 wl_resource* output) { Capture(owner, manager, frame, output); },
            .capture_output_region = [](wl_client* owner, wl_resource* manager, std::uint32_t frame,
                                        std::int32_t, wl_resource* output, std::int32_t,
                                        std::int32_t, std::int32_t,
                                        std::int32_t) { Capture(owner, manager, frame, output); },
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
        };
        wl_resource* resource = wl_resource_create(client, &zwlr_screencopy_manager_v1_interface,
                                                   static_cast<int>(version), id);
        // The manager's user data is the Server given when the global was made, which Capture
        // reads back.
        wl_resource_set_implementation(resource, &kManager, data, nullptr);
    }

    static void Capture(wl_client* client, wl_resource* manager, std::uint32_t id,
                        wl_resource* outputResource) {
        static const struct zwlr_screencopy_frame_v1_interface kFrame = {
            .copy = [](wl_client*, wl_resource* frame,
                       wl_resource* buffer) { Copy(frame, buffer, false); },
            .destroy = [](wl_client*, wl_resource* frame) { wl_resource_destroy(frame); },
            .copy_with_damage = [](wl_client*, wl_resource* frame,
                                   wl_resource* buffer) { Copy(frame, buffer, true); },
        };
        auto* server = static_cast<Server*>(wl_resource_get_user_data(manager));
        ++server->captures;
        // The frame takes the manager's version, so buffer_done below goes only to clients that
        // bound version 3.
        const int version = wl_resource_get_version(manager);
        wl_resource* resource =
            wl_resource_create(client, &zwlr_screencopy_frame_v1_interface, version, id);
        auto* frame =
            new Frame{server, static_cast<Output*>(wl_resource_get_user_data(outputResource)),
                      resource, nullptr};
        // This destructor is the only place a Frame is freed. Erasing it from `waiting` first
        // keeps AnswerWaiting from using a freed pointer.
        wl_resource_set_implementation(resource, &kFrame, frame, [](wl_resource* gone) {
            auto* f = static_cast<Frame*>(wl_resource_get_user_data(gone));
            auto& waiting = f->server->waiting;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), f), waiting.end());
            delete f;
        });
        // Even a refused capture has its destructor set first, so the client's destroy request
        // still frees the Frame.
        if (server->failing.load() || frame->output == nullptr || frame->output->gone) {
            zwlr_screencopy_frame_v1_send_failed(resource);
            return;
        }
        const Size size = frame->output->size;
        // The stride is width × 4 bytes, e.g. 5120 for an output 1280 pixels wide.
        zwlr_screencopy_frame_v1_send_buffer(
            resource, WL_SHM_FORMAT_XRGB8888, static_cast<std::uint32_t>(size.width),
            static_cast<std::uint32_t>(size.height), static_cast<std::uint32_t>(size.width * 4));
        if (version >= 3) {
            zwlr_screencopy_frame_v1_send_buffer_done(resource);
        }
    }

    static void Copy(wl_resource* resource, wl_resource* buffer, bool damage) {
        auto* frame = static_cast<Frame*>(wl_resource_get_user_data(resource));
        // The buffer is kept before the frame waits, so a later Answer can fill it.
        frame->buffer = buffer;
        // Only a copy with damage waits. When copies are failing or the output is gone, Answer
        // runs at once and sends failed.
        if (damage && !frame->server->failing.load() && !frame->output->gone) {
            frame->server->waiting.push_back(frame);
            return;
        }
        Answer(*frame);
    }

    // Copies the output into the frame's buffer, or says the copy failed.
    static void Answer(Frame& frame) {
        wl_shm_buffer* shm = wl_shm_buffer_get(frame.buffer);
        const Size size = frame.output->size;
        // wl_shm_buffer_get gives null for a buffer that is not shared memory. The size checks
        // must pass before the memset, which writes stride × height bytes.
        if (frame.server->failing.load() || frame.output->gone || shm == nullptr ||
            wl_shm_buffer_get_width(shm) != size.width ||
            wl_shm_buffer_get_height(shm) != size.height) {
            zwlr_screencopy_frame_v1_send_failed(frame.resource);
            return;
        }
        wl_shm_buffer_begin_access(shm);
        std::memset(wl_shm_buffer_get_data(shm), kGrey,
                    static_cast<std::size_t>(wl_shm_buffer_get_stride(shm)) *
                        static_cast<std::size_t>(size.height));
        wl_shm_buffer_end_access(shm);
        // flags 0 marks the picture as not flipped, and the timestamp is zero.
        zwlr_screencopy_frame_v1_send_flags(frame.resource, 0);
        zwlr_screencopy_frame_v1_send_ready(frame.resource, 0, 0, 0);
    }

    // Swapping the list out answers each waiting frame once; its destructor later finds nothing
    // left to erase.
    void AnswerWaiting() {
        std::vector<Frame*> now;
        now.swap(waiting);
        for (Frame* frame : now) {
            Answer(*frame);
        }
    }
};

// This runs on the test thread before the server thread exists, so it uses the Server directly
// rather than through Post.
FakeCompositor::FakeCompositor(const std::string& folder, Size size, int scale)
    : server_(std::make_unique<Server>()) {
    Server& s = *server_;
    s.display = folder + "/wayland-fake";
    s.wayland = wl_display_create();
    wl_display_init_shm(s.wayland);
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is value-initialised and at most size − 1 bytes are copied, so a path that is
    // too long is cut short but still ends in a zero byte.
    std::strncpy(address.sun_path, s.display.c_str(), sizeof address.sun_path - 1);
    // Removes a socket left by an earlier run, which would otherwise make bind fail.
    unlink(s.display.c_str());
    // On any failure the descriptor is closed and construction carries on without a listening
    // socket.
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 8) != 0 || wl_display_add_socket_fd(s.wayland, listening) != 0) {
        close(listening);
    }
    s.manager = wl_global_create(s.wayland, &zwlr_screencopy_manager_v1_interface, 3, &s,
                                 &Server::BindManager);
    s.AddOutput(size, scale);
    // The thread captures `s` by reference; this is sound because the destructor joins the thread
    // before server_ goes away.
    s.thread = std::thread([&s] { s.Run(); });
}

FakeCompositor::~FakeCompositor() {
    // Run uses the display on every pass, so it must stop and be joined before the display is
    // destroyed.
    server_->stop = true;
    server_->thread.join();
    // Destroying the clients first runs the resource destructors, which free any Frames, while the
    // display still exists.
    wl_display_destroy_clients(server_->wayland);
    wl_display_destroy(server_->wayland);
    unlink(server_->display.c_str());
}

const std::string& FakeCompositor::Display() const {
    return server_->display;
}

// Takes effect at the next capture or answer, including answers to copies already waiting.
void FakeCompositor::FailCopies(bool fail) {
    server_->failing = fail;
}

void FakeCompositor::Damage() {
    server_->Post([this] { server_->AnswerWaiting(); });
}

// Marks at most one output, the first not yet gone; with none left the task does nothing.
// AnswerWaiting answers every waiting copy: copies on this output fail because `gone` is set
// first, and copies on other outputs get their grey picture.
void FakeCompositor::RemoveOutput() {
    server_->Post([this] {
        Server& s = *server_;
        for (const auto& output : s.outputs) {
            if (output->gone) {
                continue;
            }
            output->gone = true;
            // A copy waiting on it fails, as wlroots fails it when its output is destroyed.
            s.AnswerWaiting();
            wl_global_remove(output->global);
            return;
        }
    });
}

void FakeCompositor::AddOutput(Size size, int scale) {
    // size and scale are captured by value because the lambda runs later on the server thread.
    server_->Post([this, size, scale] { server_->AddOutput(size, scale); });
}

int FakeCompositor::Captures() const {
    return server_->captures.load();
}

} // namespace tabrovo::test
