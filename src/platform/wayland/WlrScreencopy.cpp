/*
 * Copies the chosen output into shared-memory buffers on a thread of its own and hands the newest
 * picture to readers. Run() is the connection's only reader from construction on: it polls the
 * display's socket and an eventfd that Wake() signals, and dispatches the frame events to the On
 * methods. Each ready copy swaps the back buffer with the front one under frameLock_ and requests
 * the next copy, which after the first waits for the screen to change. A failed copy is retried
 * every 500 ms; the tenth failure in a row, a lost compositor or the output going away ends
 * sharing, and Ask() after that restarts on the connection's first output with a new generation.
 */
#include "platform/wayland/WlrScreencopy.h"

#include "base/Log.h"
#include "wlr-screencopy-client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace tabrovo {

namespace {

// A failed copy (a mode being set) is tried again after this long.
constexpr int kRetryMs = 500;
// Copies that fail one after another this many times (5 s) mean the output is gone for good,
// whether or not the compositor says so.
constexpr int kFailuresBeforeEnd = 10;
// The frame flag of a picture stored bottom row first.
constexpr std::uint32_t kYInverted = 1;

// The steady clock ignores wall-clock changes, and its epoch is arbitrary, so the value is used
// only for comparisons and differences.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

// One shared-memory picture the compositor copies the output into.
struct WlrScreencopy::Buffer {
    WaylandProxy<wl_buffer> buffer;
    // The mapping the compositor copies into; readers see it only through ReadNewest under
    // frameLock_.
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
        // Computed in size_t so a large frame cannot overflow int; for example, 1920 x 1080 with a
        // stride of 7680 gives 8,294,400 bytes.
        made->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        // Anonymous memory whose descriptor can be passed to the compositor; MFD_CLOEXEC keeps it
        // out of child processes.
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
        // wl_shm takes the pool size as a 32-bit signed integer, hence the cast.
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(made->bytes));
        made->buffer = WaylandProxy<wl_buffer>(
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, format), wl_buffer_destroy);
        // Under the wl_shm protocol a buffer outlives the pool it came from, and the mapping
        // outlives the descriptor, so both pool and descriptor go at once.
        wl_shm_pool_destroy(pool);
        close(fd);
        made->format = format;
        made->width = width;
        made->height = height;
        made->stride = stride;
        return made;
    }
    // Unmaps the pixels; the wl_buffer member is destroyed afterwards, as members are.
    ~Buffer() {
        if (pixels != nullptr) {
            munmap(pixels, bytes);
        }
    }
    // A buffer is reused only when format, size and stride all match the new offer.
    bool Fits(std::uint32_t f, int w, int h, int s) const {
        return format == f && width == w && height == h && stride == s;
    }
};

// The frame being copied and what the compositor offered for it; the copying thread's only.
struct WlrScreencopy::Copy {
    // The copy in flight; reset on ready, on failure and on End, and replaced by RequestFrame.
    WaylandProxy<zwlr_screencopy_frame_v1> frame;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    // Set by a usable buffer event and cleared by RequestFrame, so each copy judges only its own
    // offers.
    bool offered = false;
    bool bottomUp = false;
    // When a failed copy is requested again; meaningful only while failing is set.
    std::uint64_t retryAtMs = 0;
    bool failing = false;
    int failures = 0;
    // The next copy is taken at once rather than at the screen's next change: the first one,
    // and the first after a failure or on another output, whose changes meanwhile are unknown.
    bool atOnce = true;
};

// Routes each frame event to the WlrScreencopy passed as data; damage and dmabuf offers are
// ignored.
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

std::unique_ptr<WlrScreencopy> WlrScreencopy::Open(WaylandConnection& wayland) {
    if (wayland.ScreencopyManager() == nullptr) {
        LogInfo("the Wayland compositor offers no wlr screen copy");
        return nullptr;
    }
    WaylandOutput* output = wayland.FirstOutput();
    if (wayland.Shm() == nullptr || output == nullptr) {
        LogError("the Wayland compositor offers ",
                 wayland.Shm() == nullptr ? "no shared memory" : "no output");
        return nullptr;
    }
    LogInfo("screen copy through wlr-screencopy version ", wayland.ScreencopyVersion(),
            ", output at (", output->x.load(), ", ", output->y.load(), "), scale ",
            output->scale.load(), ", ",
            wayland.HasXdgOutput() ? "desktop size " : "no xdg-output for its desktop size",
            wayland.HasXdgOutput() ? std::to_string(output->logicalWidth.load()) + " x " +
                                         std::to_string(output->logicalHeight.load())
                                   : std::string());
    // The output copied is the connection's first, as FirstOutput returns it now.
    return std::unique_ptr<WlrScreencopy>(new WlrScreencopy(wayland, *output));
}

WlrScreencopy::WlrScreencopy(WaylandConnection& wayland, WaylandOutput& output)
    : wayland_(wayland), output_(&output), copy_(std::make_unique<Copy>()),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Set before the thread starts, as the connection requires; the callback then runs on the
    // copying thread, which is the reader.
    wayland_.SetOutputGone([this](WaylandOutput& gone) { OnOutputGone(gone); });
    // From here Run() alone dispatches the connection's events.
    thread_ = std::thread([this] { Run(); });
}

// The thread is stopped and joined before the callback is cleared, so the callback never runs on
// an object being destroyed, and the eventfd closes only once nothing polls it.
WlrScreencopy::~WlrScreencopy() {
    stop_ = true;
    Wake();
    thread_.join();
    wayland_.SetOutputGone(nullptr);
    close(wakeFd_);
    // The frame and the buffers go before the connection they were made on.
    copy_.reset();
    front_.reset();
    back_.reset();
}

void WlrScreencopy::Wake() {
    // Adding one to the eventfd's counter makes it readable, which ends the copying thread's poll.
    const std::uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
        LogWarning("screen copy: cannot wake the copying thread: ", std::strerror(errno));
    }
}

// Returns false before the first frame and after an end. The callback runs with frameLock_ held,
// so OnReady's swap waits until the reader is done.
bool WlrScreencopy::ReadNewest(const std::function<void(const FrameView&)>& read) {
    const std::lock_guard guard(frameLock_);
    if (front_ == nullptr || ended_.load()) {
        return false;
    }
    // XRGB and ARGB lie in memory as blue, green, red; their XBGR twins the other way round.
    const bool redFirst =
        front_->format == WL_SHM_FORMAT_XBGR8888 || front_->format == WL_SHM_FORMAT_ABGR8888;
    read(FrameView{front_->pixels, front_->width, front_->height, front_->stride,
                   redFirst ? PixelOrder::RGBx : PixelOrder::BGRx, front_->bottomUp});
    return true;
}

// output_ can be swapped by Restart; the outputs themselves live as long as the connection, so the
// pointer stays valid.
Point WlrScreencopy::Origin() const {
    const WaylandOutput* output = output_.load();
    return {output->x.load(), output->y.load()};
}

// When both the logical and the frame size are known, the scale comes from their ratio; otherwise
// it is the whole-number scale times 100, at least 100: scale 2 gives 200, and scale 0 gives 100.
int WlrScreencopy::ScalePercent() const {
    const WaylandOutput* output = output_.load();
    const Size logical{output->logicalWidth.load(), output->logicalHeight.load()};
    Size frame{0, 0};
    {
        const std::lock_guard guard(frameLock_);
        if (front_ != nullptr) {
            frame = Size{front_->width, front_->height};
        }
    }
    if (logical.width > 0 && frame.width > 0) {
        return ScalePercentOf(frame, logical);
    }
    return std::max(output->scale.load(), 1) * 100;
}

WlrScreencopy::ScreenOutput WlrScreencopy::Output() const {
    // The generation first: a pointer that reads it with an older output makes itself again.
    const std::uint64_t generation = outputGeneration_.load();
    return {output_.load()->output.Get(), generation};
}

// Acts only after an end. The exchange folds several asks made before the thread wakes into one
// restart.
void WlrScreencopy::Ask() {
    if (!ended_.load() || askAgain_.exchange(true)) {
        return;
    }
    Wake();
}

void WlrScreencopy::Run() {
    wl_display* display = wayland_.Display();
    const int fd = wl_display_get_fd(display);
    RequestFrame();
    while (!stop_) {
        // libwayland allows a read to be prepared only once the queue is empty, so pending events
        // are dispatched first.
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        // EAGAIN means the socket is full; what is left goes out on a later turn.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            LogError("screen copy: the compositor's connection failed: ", std::strerror(errno));
            break;
        }
        // Without a pending retry the poll waits without limit; with one, until the retry time, or
        // returns at once if that time has passed.
        int timeout = -1;
        if (copy_->failing) {
            const std::uint64_t now = NowMs();
            timeout = copy_->retryAtMs > now ? static_cast<int>(copy_->retryAtMs - now) : 0;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                LogError("screen copy: lost the compositor: ", std::strerror(errno));
                break;
            }
        } else {
            // A prepared read must be cancelled when nothing is read, or other readers of the
            // display would wait for it.
            wl_display_cancel_read(display);
        }
        // The frame events read above are handled here, on this thread, through kFrameListener.
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0 ||
            wl_display_dispatch_pending(display) < 0) {
            LogError("screen copy: lost the compositor");
            break;
        }
        // Reading the eventfd sets its counter back to 0, so the next poll blocks again.
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = read(wakeFd_, &count, sizeof count);
        }
        if (askAgain_.exchange(false)) {
            Restart();
        }
        // A failed copy is requested again once its retry time is reached.
        if (copy_->failing && NowMs() >= copy_->retryAtMs) {
            copy_->failing = false;
            RequestFrame();
        }
    }
    // stop_ is still false only when the loop broke on a connection error.
    if (!stop_) {
        // Without a compositor there is no screen: the game is gone with it.
        End("the compositor has gone");
    }
}

// The 0 asks for a copy without the pointer drawn into it.
void WlrScreencopy::RequestFrame() {
    Copy& c = *copy_;
    c.offered = false;
    c.bottomUp = false;
    // Assigning destroys any frame still held before this one replaces it.
    c.frame = WaylandProxy<zwlr_screencopy_frame_v1>(
        zwlr_screencopy_manager_v1_capture_output(wayland_.ScreencopyManager(), 0,
                                                  output_.load()->output.Get()),
        zwlr_screencopy_frame_v1_destroy);
    zwlr_screencopy_frame_v1_add_listener(c.frame.Get(), &kFrameListener, this);
}

void WlrScreencopy::OnBufferOffered(std::uint32_t format, int width, int height, int stride) {
    Copy& c = *copy_;
    // Only 32-bit formats whose memory order ReadNewest knows are taken. The stride must cover
    // four bytes per pixel: width 1920 accepts a stride of 7680 and rejects 7000. When several
    // offers come, the last usable one wins.
    const bool usable = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
                        format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    if (usable && width > 0 && height > 0 && stride >= width * 4) {
        c.format = format;
        c.width = width;
        c.height = height;
        c.stride = stride;
        c.offered = true;
    }
    // Before version 3 the one offer is all there is.
    if (wayland_.ScreencopyVersion() < 3) {
        // Before version 3 no buffer_done event comes, so the single offer completes here.
        OnBuffersDone();
    }
}

void WlrScreencopy::OnBuffersDone() {
    Copy& c = *copy_;
    // No usable offer counts as a failed copy and is retried like one.
    if (!c.offered) {
        LogError("screen copy: the compositor offers no 32-bit shared-memory frame");
        OnFailed();
        return;
    }
    // A new buffer is made only when the offer changed, for example after a mode change, or when
    // back_ is empty after the first swap.
    if (back_ == nullptr || !back_->Fits(c.format, c.width, c.height, c.stride)) {
        back_ = Buffer::Make(wayland_.Shm(), c.format, c.width, c.height, c.stride);
        if (back_ == nullptr) {
            OnFailed();
            return;
        }
    }
    // After the first copy, only a changed screen is copied.
    if (wayland_.ScreencopyVersion() >= 2 && !c.atOnce) {
        // With damage, the compositor answers only once the screen has changed, which spares
        // copies of an unchanged screen.
        zwlr_screencopy_frame_v1_copy_with_damage(c.frame.Get(), back_->buffer.Get());
    } else {
        zwlr_screencopy_frame_v1_copy(c.frame.Get(), back_->buffer.Get());
    }
}

void WlrScreencopy::OnFlags(std::uint32_t flags) {
    // The flags arrive before ready, and the value is carried to the buffer in OnReady.
    copy_->bottomUp = (flags & kYInverted) != 0;
}

void WlrScreencopy::OnReady() {
    Copy& c = *copy_;
    // This copy is finished, so its frame object is destroyed at once.
    c.frame.Reset();
    c.failures = 0;
    c.atOnce = false;
    {
        const std::lock_guard guard(frameLock_);
        back_->bottomUp = c.bottomUp;
        // Readers now see the new picture, and the older one becomes the next copy's target; after
        // the first copy back_ is empty.
        std::swap(front_, back_);
    }
    // fetch_add returns the previous count, so only the first frame is logged.
    if (frames_.fetch_add(1) == 0) {
        LogInfo("screen copy: first frame, ", front_->width, " x ", front_->height);
    }
    RequestFrame();
}

void WlrScreencopy::OnFailed() {
    Copy& c = *copy_;
    c.frame.Reset();
    c.atOnce = true;
    // failures counts consecutive failures, reset by OnReady; only the first of a run is logged,
    // and the tenth ends sharing.
    if (c.failures++ == 0) {
        LogWarning("screen copy: the compositor could not copy the output; trying again");
    }
    if (c.failures >= kFailuresBeforeEnd) {
        End("the compositor could not copy the output for 5 s");
        return;
    }
    // failing gives Run a poll timeout and makes it request again at retryAtMs.
    c.failing = true;
    c.retryAtMs = NowMs() + kRetryMs;
}

void WlrScreencopy::OnOutputGone(WaylandOutput& output) {
    // Only the output being copied matters; another output going away is ignored, as is a second
    // end.
    if (&output == output_.load() && !ended_.load()) {
        End("the output went away");
    }
}

// Called on the copying thread. front_ is kept, but ReadNewest refuses while ended_ is set.
void WlrScreencopy::End(const char* reason) {
    copy_->frame.Reset();
    copy_->failing = false;
    copy_->failures = 0;
    // The exchange logs the first reason only, however many times End runs.
    if (!ended_.exchange(true)) {
        LogWarning("screen copy: ", reason, "; the screen is no longer shared");
    }
    state_ = ScreenAccessState::Revoked;
}

// Runs on the copying thread, from Run after Ask.
void WlrScreencopy::Restart() {
    WaylandOutput* output = wayland_.FirstOutput();
    // With no output, sharing stays ended until another Ask.
    if (output == nullptr) {
        LogWarning("screen copy: the compositor has no output to copy");
        return;
    }
    {
        // The last frame of the output that went is no frame of the new one.
        const std::lock_guard guard(frameLock_);
        front_.reset();
    }
    output_ = output;
    // Raised after output_ changes, while Output() loads it before output_, so Output() may pair
    // the older generation with the newer output, never the newer generation with the older
    // output.
    outputGeneration_.fetch_add(1);
    // The new output's first copy is taken whole, not after its next change.
    copy_->atOnce = true;
    ended_ = false;
    state_ = ScreenAccessState::Granted;
    LogInfo("screen copy: copying output ", output->name, " at (", output->x.load(), ", ",
            output->y.load(), ")");
    // Starts copying the new output; the first ready frame fills front_ again.
    RequestFrame();
}

} // namespace tabrovo
