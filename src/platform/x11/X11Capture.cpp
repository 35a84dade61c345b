#include "platform/x11/X11Capture.h"

#include "base/Log.h"
#include "platform/x11/PixelLayout.h"
#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>
#include <xcb/shm.h>

namespace tabrovo {
namespace {

// X coordinates and sizes are 16-bit, so no larger rectangle can be read.
constexpr long long kMaxCaptureSide = 32767;
// The shared segment grows in steps, so that slowly growing captures do not re-create it.
constexpr std::size_t kSegmentStep = 1u << 20;
// Segments that captures hand to their pictures; a few are kept for reuse.
constexpr std::size_t kPictureSegments = 4;

// A System V shared memory segment attached to this process and to the X server. The id is
// removed as soon as the server has attached, so that the segment cannot outlive both.
class SharedSegment {
public:
    enum class Result { Ready, LocalFailure, ServerRefused };

    explicit SharedSegment(std::shared_ptr<ConnectionLife> life) : life_(std::move(life)) {}
    ~SharedSegment() { Release(); }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Makes the segment hold at least `bytes`, keeping it when it is large enough already.
    // Called while the connection is open and held.
    Result Reserve(std::size_t bytes) {
        if (address_ != nullptr && size_ >= bytes) {
            return Result::Ready;
        }
        Release();
        xcb_connection_t* connection = life_->connection;
        const std::size_t size = (bytes + kSegmentStep - 1) / kSegmentStep * kSegmentStep;
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id == -1) {
            failure_ = "shmget of " + std::to_string(size) + " bytes: " + std::strerror(errno);
            return Result::LocalFailure;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            failure_ = std::string("shmat: ") + std::strerror(errno);
            shmctl(id, IPC_RMID, nullptr);
            return Result::LocalFailure;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        const Owned<xcb_generic_error_t> error(xcb_request_check(
            connection,
            xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (error || xcb_connection_has_error(connection)) {
            failure_ = error ? "X error " + std::to_string(error->error_code) : "no connection";
            shmdt(address);
            return Result::ServerRefused;
        }
        segment_ = segment;
        address_ = address;
        size_ = size;
        return Result::Ready;
    }

    // May run on any thread, when the last picture holding the segment goes.
    void Release() {
        if (address_ == nullptr) {
            return;
        }
        {
            const std::lock_guard lock(life_->mutex);
            if (life_->connection != nullptr) {
                xcb_shm_detach(life_->connection, segment_);
                xcb_flush(life_->connection);
            }
        }
        shmdt(address_);
        address_ = nullptr;
        size_ = 0;
    }

    std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(address_); }
    xcb_shm_seg_t Id() const { return segment_; }
    // Why the last Reserve failed.
    const std::string& Failure() const { return failure_; }

private:
    std::shared_ptr<ConnectionLife> life_;
    xcb_shm_seg_t segment_ = 0;
    void* address_ = nullptr;
    std::size_t size_ = 0;
    std::string failure_;
};

// A failure that may come back with every capture, many times a second: it is logged when it
// starts, and again only after a capture that went without it.
class RepeatedFailure {
public:
    template <typename... Parts>
    void Occurred(const Parts&... parts) {
        occurred_ = true;
        if (!logged_) {
            LogWarning(parts...);
            logged_ = true;
        }
    }
    void CaptureEnded() {
        logged_ = logged_ && occurred_;
        occurred_ = false;
    }

private:
    bool occurred_ = false;
    bool logged_ = false;
};

// Why a GetImage request gave no image of the screen's depth.
template <typename Reply>
std::string ReplyFailure(const Owned<Reply>& reply, const Owned<xcb_generic_error_t>& error,
                         int depth) {
    if (error) {
        return "X error " + std::to_string(error->error_code);
    }
    if (!reply) {
        return "no reply";
    }
    return "an image of depth " + std::to_string(reply->depth) + " for a screen of depth " +
           std::to_string(depth);
}

} // namespace

// Reads the screen on a connection the caller holds.
class X11Capture::Reader {
public:
    explicit Reader(X11Connection& connection)
        : x_(connection), layout_(RootPixelLayout(*xcb_get_setup(c()), x_.Screen())),
          sharedMemory_(x_.HasSharedMemory()), segment_(x_.Life()) {
        if (!layout_.Readable()) {
            LogError("the screen's pixels (depth ", layout_.depth, ", ", layout_.bitsPerPixel,
                     " bits each) are in a format the program cannot read: every capture fails");
        }
    }

    bool CaptureInto(const Rect& rect, Bitmap& bitmap) {
        const long long width = static_cast<long long>(rect.right) - rect.left;
        const long long height = static_cast<long long>(rect.bottom) - rect.top;
        if (width <= 0 || height <= 0 || width > kMaxCaptureSide || height > kMaxCaptureSide) {
            return false;
        }
        const Size screen = x_.RootSize();
        if (screen.width <= 0 || screen.height <= 0) {
            return false;
        }
        bitmap.Reshape(static_cast<int>(width), static_cast<int>(height));
        const Rect visible{std::max(rect.left, 0), std::max(rect.top, 0),
                           std::min(rect.right, screen.width),
                           std::min(rect.bottom, screen.height)};
        if (visible != rect) {
            // What lies off the screen reads black.
            std::fill(bitmap.Data(), bitmap.Data() + width * height, 0u);
        }
        if (visible.IsEmpty()) {
            return true;
        }
        const std::optional<CaptureMethod> method =
            Read(visible, bitmap, {visible.left - rect.left, visible.top - rect.top}, rect);
        sharedFailure_.CaptureEnded();
        plainFailure_.CaptureEnded();
        if (method) {
            lastMethod_ = method;
        }
        return method.has_value();
    }

    void SetMethod(CaptureMethod method) { method_ = method; }
    std::optional<CaptureMethod> LastMethod() const { return lastMethod_; }

private:
    xcb_connection_t* c() const { return x_.Get(); }

    // Reads the visible part of `rect` into the bitmap at `at`; answers how.
    std::optional<CaptureMethod> Read(const Rect& visible, Bitmap& bitmap, Point at,
                                      const Rect& rect) {
        if (method_ == CaptureMethod::SharedMemory && sharedMemory_ && visible == rect &&
            layout_.IsNativeRgb32() && CaptureIntoPicture(visible, bitmap)) {
            return CaptureMethod::SharedMemory;
        }
        if (method_ == CaptureMethod::SharedMemory && sharedMemory_ &&
            CaptureShared(visible, bitmap, at)) {
            return CaptureMethod::SharedMemory;
        }
        if (CapturePlain(visible, bitmap, at)) {
            return CaptureMethod::Plain;
        }
        return std::nullopt;
    }

    bool CaptureShared(const Rect& visible, Bitmap& bitmap, Point at) {
        const int width = visible.Width();
        const int height = visible.Height();
        const std::size_t bytes = layout_.Stride(width) * static_cast<std::size_t>(height);
        const auto size = ReadIntoSegment(segment_, visible, bytes);
        if (!size) {
            return false;
        }
        return CopyImage({reinterpret_cast<const std::uint8_t*>(segment_.Pixels()),
                          std::min<std::size_t>(*size, bytes)},
                         layout_, Palette(), width, height, bitmap, at);
    }

    // Has the server write the visible rectangle into the segment, grown to `bytes` first;
    // answers the size the server wrote, nothing on failure.
    std::optional<std::size_t> ReadIntoSegment(SharedSegment& segment, const Rect& visible,
                                               std::size_t bytes) {
        const SharedSegment::Result reserved = segment.Reserve(bytes);
        if (reserved == SharedSegment::Result::ServerRefused) {
            // A server on another machine, or in another IPC namespace, cannot reach our
            // memory; asking again would fail the same way.
            sharedMemory_ = false;
            if (!x_.Lost()) {
                LogWarning("the X server cannot attach this program's shared memory (",
                           segment.Failure(), "): every capture travels over the connection");
            }
        }
        if (reserved == SharedSegment::Result::LocalFailure) {
            sharedFailure_.Occurred("no shared memory for a screen capture (", segment.Failure(),
                                    "): the capture falls back to a slower way");
        }
        if (reserved != SharedSegment::Result::Ready) {
            return std::nullopt;
        }
        xcb_generic_error_t* error = nullptr;
        const Owned<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c(),
            xcb_shm_get_image(c(), x_.Root(), static_cast<std::int16_t>(visible.left),
                              static_cast<std::int16_t>(visible.top),
                              static_cast<std::uint16_t>(visible.Width()),
                              static_cast<std::uint16_t>(visible.Height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment.Id(), 0),
            &error));
        const Owned<xcb_generic_error_t> failure(error);
        if (!reply || reply->depth != layout_.depth) {
            if (!x_.Lost()) {
                sharedFailure_.Occurred("the shared memory capture failed (",
                                        ReplyFailure(reply, failure, layout_.depth),
                                        "): the capture falls back to a slower way");
            }
            return std::nullopt;
        }
        return reply->size;
    }

    // The server writes the pixels straight into a segment that becomes the picture's
    // memory: no copy on this side at all. A segment is reused once no other picture holds
    // it, the picture being refilled aside.
    bool CaptureIntoPicture(const Rect& visible, Bitmap& bitmap) {
        const int width = visible.Width();
        const int height = visible.Height();
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        std::shared_ptr<SharedSegment> segment;
        for (const auto& candidate : pictureSegments_) {
            const auto& held = bitmap.AdoptedStorage();
            const bool ownedByTarget =
                held && !held.owner_before(candidate) && !candidate.owner_before(held);
            if (candidate.use_count() == (ownedByTarget ? 2 : 1)) {
                segment = candidate;
                break;
            }
        }
        if (!segment) {
            std::erase_if(pictureSegments_, [](const auto& s) { return s.use_count() == 1; });
            segment = std::make_shared<SharedSegment>(x_.Life());
            if (pictureSegments_.size() < kPictureSegments) {
                pictureSegments_.push_back(segment);
            }
        }
        const auto size = ReadIntoSegment(*segment, visible, bytes);
        if (!size || *size < bytes) {
            return false;
        }
        bitmap.Adopt(width, height, std::shared_ptr<std::uint32_t>(segment, segment->Pixels()));
        return true;
    }

    bool CapturePlain(const Rect& visible, Bitmap& bitmap, Point at) {
        const int width = visible.Width();
        const int height = visible.Height();
        xcb_generic_error_t* error = nullptr;
        const Owned<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c(),
            xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, x_.Root(),
                          static_cast<std::int16_t>(visible.left),
                          static_cast<std::int16_t>(visible.top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            &error));
        const Owned<xcb_generic_error_t> failure(error);
        if (!reply || reply->depth != layout_.depth) {
            if (!x_.Lost()) {
                plainFailure_.Occurred("a screen capture failed (",
                                       ReplyFailure(reply, failure, layout_.depth), ")");
            }
            return false;
        }
        const int length = xcb_get_image_data_length(reply.get());
        return CopyImage(
            {xcb_get_image_data(reply.get()), static_cast<std::size_t>(std::max(length, 0))},
            layout_, Palette(), width, height, bitmap, at);
    }

    // The colours of an indexed display's default colour map, read afresh for every capture
    // because programs may change them.
    std::vector<std::uint32_t> Palette() {
        if (!layout_.indexed || layout_.depth > 8) {
            return {};
        }
        std::vector<std::uint32_t> pixels(std::size_t{1} << layout_.depth);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint32_t>(i);
        }
        const Owned<xcb_query_colors_reply_t> reply(xcb_query_colors_reply(
            c(),
            xcb_query_colors(c(), x_.Screen().default_colormap,
                             static_cast<std::uint32_t>(pixels.size()), pixels.data()),
            nullptr));
        if (!reply) {
            return {};
        }
        const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
        const int count = xcb_query_colors_colors_length(reply.get());
        std::vector<std::uint32_t> palette(static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = (Level8(colours[i].red) << 16) | (Level8(colours[i].green) << 8) |
                         Level8(colours[i].blue);
        }
        return palette;
    }

    X11Connection& x_;
    const PixelLayout layout_;
    bool sharedMemory_;
    SharedSegment segment_;
    std::vector<std::shared_ptr<SharedSegment>> pictureSegments_;
    CaptureMethod method_ = CaptureMethod::SharedMemory;
    std::optional<CaptureMethod> lastMethod_;
    RepeatedFailure sharedFailure_;
    RepeatedFailure plainFailure_;
};

X11Capture::X11Capture(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), reader_(std::make_unique<Reader>(*connection_)) {}

// The reader's segments talk to the server, so they go while the connection is open;
// segments that pictures still hold leave later, on their own.
X11Capture::~X11Capture() = default;

bool X11Capture::CaptureInto(const Rect& rect, Bitmap& target) {
    return connection_->Locked([&] { return reader_->CaptureInto(rect, target); });
}

int X11Capture::Depth() const {
    return connection_->Screen().root_depth;
}

void X11Capture::SetCaptureMethod(CaptureMethod method) {
    connection_->Locked([&] { reader_->SetMethod(method); });
}

std::optional<CaptureMethod> X11Capture::LastCaptureMethod() const {
    return connection_->Locked([&] { return reader_->LastMethod(); });
}

} // namespace tabrovo
