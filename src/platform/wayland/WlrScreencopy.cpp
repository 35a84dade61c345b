#include "platform/wayland/WlrScreencopy.h"

#include "base/Log.h"
#include "wlr-screencopy-client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace tabrovo {

namespace {

// A failed copy (an output going away, a mode being set) is tried again after this long.
constexpr int kRetryMs = 500;
// The frame flag of a picture stored bottom row first.
constexpr std::uint32_t kYInverted = 1;

std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

// The connection and the compositor's objects, used on the copying thread only once it runs.
struct WlrScreencopy::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_output* output = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    std::uint32_t managerVersion = 0;
    std::atomic<int> outputX{0};
    std::atomic<int> outputY{0};

    // The frame being copied and what the compositor offered for it.
    zwlr_screencopy_frame_v1* frame = nullptr;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool offered = false;
    bool bottomUp = false;
    std::uint64_t retryAtMs = 0;
    bool failing = false;
    int failures = 0;
    bool lost = false;

    ~Wayland() {
        if (frame != nullptr) {
            zwlr_screencopy_frame_v1_destroy(frame);
        }
        if (manager != nullptr) {
            zwlr_screencopy_manager_v1_destroy(manager);
        }
        if (output != nullptr) {
            wl_output_destroy(output);
        }
        if (shm != nullptr) {
            wl_shm_destroy(shm);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (display != nullptr) {
            wl_display_disconnect(display);
        }
    }
};

// One shared-memory picture the compositor copies the output into.
struct WlrScreencopy::Buffer {
    wl_buffer* buffer = nullptr;
    std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool bottomUp = false;

    static std::unique_ptr<Buffer> Make(wl_shm* shm, std::uint32_t format, int width, int height,
                                        int stride) {
        auto made = std::make_unique<Buffer>();
        made->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        const int fd = memfd_create("tabrovo-screen", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(made->bytes)) != 0) {
            LogError("screen copy: no shared memory for a ", width, " x ", height,
                     " frame: ", std::strerror(errno));
            if (fd >= 0) {
                close(fd);
            }
            return nullptr;
        }
        void* mapped = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) {
            LogError("screen copy: cannot map the frame's memory: ", std::strerror(errno));
            close(fd);
            return nullptr;
        }
        made->pixels = static_cast<std::uint8_t*>(mapped);
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(made->bytes));
        made->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
        wl_shm_pool_destroy(pool);
        close(fd);
        made->format = format;
        made->width = width;
        made->height = height;
        made->stride = stride;
        return made;
    }
    ~Buffer() {
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
        if (pixels != nullptr) {
            munmap(pixels, bytes);
        }
    }
    bool Fits(std::uint32_t f, int w, int h, int s) const {
        return format == f && width == w && height == h && stride == s;
    }
};

const zwlr_screencopy_frame_v1_listener WlrScreencopy::kFrameListener = {
    .buffer =
        [](void* self, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
           std::uint32_t height, std::uint32_t stride) {
            static_cast<WlrScreencopy*>(self)->OnBufferOffered(format, static_cast<int>(width),
                                                               static_cast<int>(height),
                                                               static_cast<int>(stride));
        },
    .flags = [](void* self, zwlr_screencopy_frame_v1*,
                std::uint32_t flags) { static_cast<WlrScreencopy*>(self)->OnFlags(flags); },
    .ready = [](void* self, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) { static_cast<WlrScreencopy*>(self)->OnReady(); },
    .failed = [](void* self,
                 zwlr_screencopy_frame_v1*) { static_cast<WlrScreencopy*>(self)->OnFailed(); },
    .damage = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {},
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                       std::uint32_t) {},
    .buffer_done =
        [](void* self, zwlr_screencopy_frame_v1*) {
            static_cast<WlrScreencopy*>(self)->OnBuffersDone();
        },
};

std::unique_ptr<WlrScreencopy> WlrScreencopy::Open(const char* display) {
    auto wayland = std::make_unique<Wayland>();
    wayland->display = wl_display_connect(display);
    if (wayland->display == nullptr) {
        LogInfo("no Wayland compositor to connect to (", std::strerror(errno), ")");
        return nullptr;
    }
    static const wl_registry_listener kRegistryListener = {
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
                auto* w = static_cast<Wayland*>(data);
                if (std::strcmp(interface, wl_shm_interface.name) == 0 && w->shm == nullptr) {
                    w->shm = static_cast<wl_shm*>(
                        wl_registry_bind(registry, name, &wl_shm_interface, 1));
                } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
                           w->output == nullptr) {
                    // The first output is the screen; a desktop of several shows its first.
                    w->output = static_cast<wl_output*>(wl_registry_bind(
                        registry, name, &wl_output_interface, std::min(version, 2u)));
                } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
                    w->managerVersion = std::min(version, 3u);
                    w->manager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
                        registry, name, &zwlr_screencopy_manager_v1_interface, w->managerVersion));
                }
            },
        .global_remove = [](void*, wl_registry*, std::uint32_t) {},
    };
    wayland->registry = wl_display_get_registry(wayland->display);
    wl_registry_add_listener(wayland->registry, &kRegistryListener, wayland.get());
    if (wl_display_roundtrip(wayland->display) < 0) {
        LogError("the Wayland compositor did not answer: ", std::strerror(errno));
        return nullptr;
    }
    if (wayland->manager == nullptr) {
        LogInfo("the Wayland compositor offers no wlr screen copy");
        return nullptr;
    }
    if (wayland->shm == nullptr || wayland->output == nullptr) {
        LogError("the Wayland compositor offers ",
                 wayland->shm == nullptr ? "no shared memory" : "no output");
        return nullptr;
    }
    // Where the output lies in the desktop; it may move later (a monitor arranged anew).
    static const wl_output_listener kOutputListener = {
        .geometry =
            [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
               std::int32_t, const char*, const char*, std::int32_t) {
                static_cast<Wayland*>(data)->outputX.store(x);
                static_cast<Wayland*>(data)->outputY.store(y);
            },
        .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        .done = [](void*, wl_output*) {},
        .scale = [](void*, wl_output*, std::int32_t) {},
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(wayland->output, &kOutputListener, wayland.get());
    wl_display_roundtrip(wayland->display);
    LogInfo("screen copy through wlr-screencopy version ", wayland->managerVersion, ", output at (",
            wayland->outputX.load(), ", ", wayland->outputY.load(), ")");
    return std::unique_ptr<WlrScreencopy>(new WlrScreencopy(std::move(wayland)));
}

WlrScreencopy::WlrScreencopy(std::unique_ptr<Wayland> wayland)
    : wayland_(std::move(wayland)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
}

WlrScreencopy::~WlrScreencopy() {
    stop_ = true;
    const std::uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
        LogWarning("screen copy: cannot wake the copying thread: ", std::strerror(errno));
    }
    thread_.join();
    close(wakeFd_);
    // The buffers go before the connection they were made on.
    front_.reset();
    back_.reset();
}

bool WlrScreencopy::ReadNewest(const std::function<void(const FrameView&)>& read) {
    const std::lock_guard guard(frameLock_);
    if (front_ == nullptr || wayland_->lost) {
        return false;
    }
    // XRGB and ARGB lie in memory as blue, green, red; their XBGR twins the other way round.
    const bool redFirst =
        front_->format == WL_SHM_FORMAT_XBGR8888 || front_->format == WL_SHM_FORMAT_ABGR8888;
    read(FrameView{front_->pixels, front_->width, front_->height, front_->stride,
                   redFirst ? PixelOrder::RGBx : PixelOrder::BGRx, front_->bottomUp});
    return true;
}

Point WlrScreencopy::Origin() const {
    return {wayland_->outputX.load(), wayland_->outputY.load()};
}

void WlrScreencopy::Run() {
    wl_display* display = wayland_->display;
    const int fd = wl_display_get_fd(display);
    RequestFrame();
    while (!stop_) {
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            LogError("screen copy: the compositor's connection failed: ", std::strerror(errno));
            break;
        }
        int timeout = -1;
        if (wayland_->failing) {
            const std::uint64_t now = NowMs();
            timeout = wayland_->retryAtMs > now ? static_cast<int>(wayland_->retryAtMs - now) : 0;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                LogError("screen copy: lost the compositor: ", std::strerror(errno));
                break;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 ||
            wl_display_dispatch_pending(display) < 0) {
            LogError("screen copy: lost the compositor");
            break;
        }
        if (wayland_->failing && NowMs() >= wayland_->retryAtMs) {
            wayland_->failing = false;
            RequestFrame();
        }
    }
    if (!stop_) {
        // Without a compositor there is no screen: the game is gone with it.
        const std::lock_guard guard(frameLock_);
        wayland_->lost = true;
    }
}

void WlrScreencopy::RequestFrame() {
    Wayland& w = *wayland_;
    w.offered = false;
    w.bottomUp = false;
    w.frame = zwlr_screencopy_manager_v1_capture_output(w.manager, 0, w.output);
    zwlr_screencopy_frame_v1_add_listener(w.frame, &kFrameListener, this);
}

void WlrScreencopy::OnBufferOffered(std::uint32_t format, int width, int height, int stride) {
    Wayland& w = *wayland_;
    const bool usable = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                        format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (usable && width > 0 && height > 0 && stride >= width * 4) {
        w.format = format;
        w.width = width;
        w.height = height;
        w.stride = stride;
        w.offered = true;
    }
    // Before version 3 the one offer is all there is.
    if (w.managerVersion < 3) {
        OnBuffersDone();
    }
}

void WlrScreencopy::OnBuffersDone() {
    Wayland& w = *wayland_;
    if (!w.offered) {
        LogError("screen copy: the compositor offers no 32-bit shared-memory frame");
        OnFailed();
        return;
    }
    if (back_ == nullptr || !back_->Fits(w.format, w.width, w.height, w.stride)) {
        back_ = Buffer::Make(w.shm, w.format, w.width, w.height, w.stride);
        if (back_ == nullptr) {
            OnFailed();
            return;
        }
    }
    // The first copy is taken at once; after it, only a changed screen is copied.
    if (w.managerVersion >= 2 && frames_.load() > 0) {
        zwlr_screencopy_frame_v1_copy_with_damage(w.frame, back_->buffer);
    } else {
        zwlr_screencopy_frame_v1_copy(w.frame, back_->buffer);
    }
}

void WlrScreencopy::OnFlags(std::uint32_t flags) {
    wayland_->bottomUp = (flags & kYInverted) != 0;
}

void WlrScreencopy::OnReady() {
    Wayland& w = *wayland_;
    zwlr_screencopy_frame_v1_destroy(w.frame);
    w.frame = nullptr;
    w.failures = 0;
    {
        const std::lock_guard guard(frameLock_);
        back_->bottomUp = w.bottomUp;
        std::swap(front_, back_);
    }
    if (frames_.fetch_add(1) == 0) {
        LogInfo("screen copy: first frame, ", front_->width, " x ", front_->height);
    }
    RequestFrame();
}

void WlrScreencopy::OnFailed() {
    Wayland& w = *wayland_;
    if (w.frame != nullptr) {
        zwlr_screencopy_frame_v1_destroy(w.frame);
        w.frame = nullptr;
    }
    if (w.failures++ == 0) {
        LogWarning("screen copy: the compositor could not copy the output; trying again");
    }
    w.failing = true;
    w.retryAtMs = NowMs() + kRetryMs;
}

} // namespace tabrovo
