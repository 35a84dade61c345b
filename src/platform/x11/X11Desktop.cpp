#include "platform/x11/X11Desktop.h"

#include <X11/keysym.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace tabrovo {
namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// Replies, errors and key code lists: xcb hands them over allocated with malloc.
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// Window trees are shallow; a longer chain of parents means the tree changed under us.
constexpr int kMaxTreeDepth = 64;
// Property lengths are counted in 32-bit units: titles are read up to 64 KiB.
constexpr std::uint32_t kMaxTextUnits = 16384;
constexpr std::uint32_t kMaxListUnits = 65536;
// X coordinates and sizes are 16-bit, so no larger rectangle can be read.
constexpr long long kMaxCaptureSide = 32767;
// The ICCCM WM_STATE value of an iconified (minimised) window.
constexpr std::uint32_t kIconicState = 3;
// The focus the server reports when it follows the pointer.
constexpr xcb_window_t kPointerRootFocus = 1;
// The shared segment grows in steps, so that slowly growing captures do not re-create it.
constexpr std::size_t kSegmentStep = 1u << 20;

// The EWMH atoms of one connection, released with it.
class EwmhAtoms {
public:
    EwmhAtoms() = default;
    ~EwmhAtoms() {
        if (ready_) {
            xcb_ewmh_connection_wipe(&atoms_);
        }
    }
    EwmhAtoms(const EwmhAtoms&) = delete;
    EwmhAtoms& operator=(const EwmhAtoms&) = delete;

    bool Intern(xcb_connection_t* connection) {
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &atoms_);
        // The replies call frees the cookies, and wipes the atoms itself when it fails.
        ready_ = cookies != nullptr && xcb_ewmh_init_atoms_replies(&atoms_, cookies, nullptr) != 0;
        return ready_;
    }

    xcb_ewmh_connection_t* get() { return &atoms_; }

private:
    xcb_ewmh_connection_t atoms_{};
    bool ready_ = false;
};

// The connection as the shared segments see it: a segment that a picture still holds when
// the desktop has gone must not talk to the closed connection.
struct ConnectionLife {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
};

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
    // Called while the connection is open.
    Result Reserve(std::size_t bytes) {
        if (address_ != nullptr && size_ >= bytes) {
            return Result::Ready;
        }
        Release();
        xcb_connection_t* connection = life_->connection;
        const std::size_t size = (bytes + kSegmentStep - 1) / kSegmentStep * kSegmentStep;
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id == -1) {
            return Result::LocalFailure;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return Result::LocalFailure;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        const Owned<xcb_generic_error_t> error(xcb_request_check(
            connection,
            xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (error || xcb_connection_has_error(connection)) {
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

    std::size_t Size() const { return size_; }
    std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(address_); }
    xcb_shm_seg_t Id() const { return segment_; }
    const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(address_); }

private:
    std::shared_ptr<ConnectionLife> life_;
    xcb_shm_seg_t segment_ = 0;
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

// Segments that captures hand to their pictures; a few are kept for reuse.
constexpr std::size_t kPictureSegments = 4;

// How the root window's pixels are laid out in a ZPixmap image.
struct PixelLayout {
    int depth = 0;
    int bitsPerPixel = 0;
    int scanlinePad = 32;
    bool msbFirst = false;
    // Pixels are colour map indices rather than colour channels.
    bool indexed = false;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    std::size_t Stride(int width) const {
        const std::size_t bits = static_cast<std::size_t>(width) * bitsPerPixel;
        const std::size_t pad = static_cast<std::size_t>(scanlinePad);
        return (bits + pad - 1) / pad * pad / 8;
    }
    bool Readable() const {
        return indexed ? bitsPerPixel == 8 && depth <= 8
                       : bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    }
    // Whether a pixel read as a native 32-bit word is already 0x??RRGGBB.
    bool IsNativeRgb32() const {
        return !indexed && bitsPerPixel == 32 &&
               msbFirst == (std::endian::native == std::endian::big) && redMask == 0xFF0000u &&
               greenMask == 0xFF00u && blueMask == 0xFFu;
    }
};

PixelLayout RootPixelLayout(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    PixelLayout layout;
    layout.depth = screen->root_depth;
    layout.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == screen->root_depth) {
            layout.bitsPerPixel = format.data->bits_per_pixel;
            layout.scanlinePad = format.data->scanline_pad;
        }
    }
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen->root_visual) {
                continue;
            }
            layout.indexed = visual.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                             visual.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR;
            layout.redMask = visual.data->red_mask;
            layout.greenMask = visual.data->green_mask;
            layout.blueMask = visual.data->blue_mask;
        }
    }
    return layout;
}

// One colour channel of a TrueColor pixel, scaled to 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), maximum_(mask >> shift_) {}

    std::uint32_t Level(std::uint32_t pixel) const {
        if (maximum_ == 0) {
            return 0;
        }
        const std::uint32_t value = (pixel & mask_) >> shift_;
        return maximum_ == 0xFF ? value : (value * 255 + maximum_ / 2) / maximum_;
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint32_t maximum_;
};

// An 8-bit level from a 16-bit X colour channel, rounded.
std::uint32_t Level8(std::uint16_t value) {
    return (value * 255u + 32767u) / 65535u;
}

std::uint32_t ReadPixel(const std::uint8_t* bytes, int count, bool msbFirst) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < count; ++i) {
        pixel = (pixel << 8) | bytes[msbFirst ? i : count - 1 - i];
    }
    return pixel;
}

// Copies a ZPixmap image of `width` x `height` into `target` at `at`, as 0x00RRGGBB pixels.
// `palette` holds the colours of an indexed display.
bool CopyImage(std::span<const std::uint8_t> image, const PixelLayout& layout,
               std::span<const std::uint32_t> palette, int width, int height, Bitmap& target,
               Point at) {
    const std::size_t stride = layout.Stride(width);
    if (!layout.Readable() || image.size() < stride * static_cast<std::size_t>(height)) {
        return false;
    }
    if (layout.IsNativeRgb32()) {
        // One pass that copies and clears the unused top byte, so that each pixel of the
        // shared segment is read once.
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = target.Row(at.y + y) + at.x;
            const std::uint8_t* source = image.data() + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, source + 4 * static_cast<std::size_t>(x), 4);
                row[x] = pixel & 0x00FFFFFFu;
            }
        }
        return true;
    }
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    const Channel red(layout.redMask);
    const Channel green(layout.greenMask);
    const Channel blue(layout.blueMask);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = image.data() + stride * static_cast<std::size_t>(y);
        std::uint32_t* row = target.Row(at.y + y) + at.x;
        for (int x = 0; x < width; ++x, source += bytesPerPixel) {
            const std::uint32_t pixel = ReadPixel(source, bytesPerPixel, layout.msbFirst);
            if (layout.indexed) {
                row[x] = pixel < palette.size() ? palette[pixel] : 0;
            } else {
                row[x] = (red.Level(pixel) << 16) | (green.Level(pixel) << 8) | blue.Level(pixel);
            }
        }
    }
    return true;
}

std::int16_t ClampCoordinate(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

std::uint8_t ButtonNumber(PhysicalButton button) {
    switch (button) {
    case PhysicalButton::Left:
        return 1;
    case PhysicalButton::Middle:
        return 2;
    case PhysicalButton::Right:
        return 3;
    }
    return 1;
}

xcb_keysym_t KeySymbol(Key key) {
    switch (key) {
    case Key::Control:
        return XK_Control_L;
    case Key::Digit0:
        return XK_0;
    }
    return XK_Control_L;
}

} // namespace

// Everything that talks to the server. It is not thread safe: X11Desktop serialises calls.
class X11Desktop::Connection {
public:
    static std::unique_ptr<Connection> Open(const char* display) {
        int screenNumber = 0;
        std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(
            xcb_connect(display, &screenNumber));
        if (xcb_connection_has_error(connection.get())) {
            return nullptr;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection.get());
        auto screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        if (screens.rem == 0) {
            return nullptr;
        }
        auto result = std::unique_ptr<Connection>(
            new Connection(std::move(connection), screens.data, screenNumber));
        return result->Initialise() ? std::move(result) : nullptr;
    }

    ~Connection() {
        // The segments and the key table talk to the server, so they go before the connection;
        // segments that pictures still hold then only leave this process.
        segment_.Release();
        pictureSegments_.clear();
        keySymbols_.reset();
        const std::lock_guard lock(life_->mutex);
        life_->connection = nullptr;
    }

    // Takes the events the server sends every client. Only MappingNotify matters: it makes the
    // key table stale. Errors of requests nobody waited for are dropped here too, so that the
    // queue does not grow.
    void DrainEvents() {
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c())}) {
            if ((event->response_type & 0x7F) == XCB_MAPPING_NOTIFY) {
                xcb_refresh_keyboard_mapping(
                    keySymbols_.get(), reinterpret_cast<xcb_mapping_notify_event_t*>(event.get()));
            }
        }
    }

    std::vector<WindowHandle> TopLevelWindows() {
        if (WindowManagerRunning()) {
            // The list runs bottom to top.
            if (auto stacking =
                    Values32(Root(), Ewmh()->_NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW)) {
                return {stacking->rbegin(), stacking->rend()};
            }
        }
        return MappedRootChildren();
    }

    std::string ClassName(WindowHandle window) {
        // WM_CLASS holds the instance and the class, each ended by a NUL.
        const std::string both = Text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).value_or("");
        const std::size_t end = both.find('\0');
        const std::string instance = both.substr(0, end);
        if (end != std::string::npos) {
            std::string className = both.substr(end + 1);
            className = className.substr(0, className.find('\0'));
            if (!className.empty()) {
                return className;
            }
        }
        return instance;
    }

    std::string Title(WindowHandle window) {
        if (auto name = Text(window, Ewmh()->_NET_WM_NAME, Ewmh()->UTF8_STRING);
            name && !name->empty()) {
            return *name;
        }
        return Text(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).value_or("");
    }

    bool IsWindow(WindowHandle window) {
        return window != kNoWindow && Owned<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(
                                          c(), xcb_get_geometry(c(), window), nullptr)) != nullptr;
    }

    // Viewable means mapped with every ancestor mapped, so for a client inside a window
    // manager's frame it covers the frame too.
    bool IsVisible(WindowHandle window) {
        const auto attributes = Attributes(window);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool IsMinimised(WindowHandle window) {
        if (const auto states = Values32(window, Ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM)) {
            if (std::ranges::find(*states, Ewmh()->_NET_WM_STATE_HIDDEN) != states->end()) {
                return true;
            }
        }
        const auto state = Values32(window, wmState_, wmState_);
        return state && !state->empty() && state->front() == kIconicState;
    }

    WindowKind Kind(WindowHandle window) {
        const auto types = Values32(window, Ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
        // The types are listed in the client's order of preference.
        for (const std::uint32_t type : types.value_or(std::vector<std::uint32_t>{})) {
            if (type == Ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP) {
                return WindowKind::Desktop;
            }
            if (type == Ewmh()->_NET_WM_WINDOW_TYPE_DOCK) {
                return WindowKind::Dock;
            }
        }
        return WindowKind::Normal;
    }

    std::optional<Rect> OuterRect(WindowHandle window) {
        if (window == kNoWindow) {
            return std::nullopt;
        }
        const auto geometryCookie = xcb_get_geometry(c(), window);
        const auto originCookie = xcb_translate_coordinates(c(), window, Root(), 0, 0);
        const Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c(), geometryCookie, nullptr));
        const Owned<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c(), originCookie, nullptr));
        if (!geometry || !origin) {
            return std::nullopt;
        }
        // The origin is inside the window's own border; the outer rectangle includes it.
        const int border = geometry->border_width;
        Rect rect{origin->dst_x - border, origin->dst_y - border,
                  origin->dst_x + geometry->width + border,
                  origin->dst_y + geometry->height + border};
        const auto extents = Values32(window, Ewmh()->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
        if (extents && extents->size() >= 4) {
            // Left, right, top, bottom.
            rect.left -= static_cast<int>((*extents)[0]);
            rect.right += static_cast<int>((*extents)[1]);
            rect.top -= static_cast<int>((*extents)[2]);
            rect.bottom += static_cast<int>((*extents)[3]);
        }
        return rect;
    }

    // Front-most child first, each child followed by its own descendants.
    std::vector<WindowHandle> Descendants(WindowHandle window) {
        std::vector<WindowHandle> result;
        if (window == kNoWindow) {
            return result;
        }
        std::vector<WindowHandle> pending = Children(window);
        while (!pending.empty()) {
            const WindowHandle next = pending.back();
            pending.pop_back();
            result.push_back(next);
            // Children come bottom to top, so the front-most one ends on top of the stack.
            const std::vector<WindowHandle> children = Children(next);
            pending.insert(pending.end(), children.begin(), children.end());
        }
        return result;
    }

    WindowHandle Parent(WindowHandle window) {
        const auto tree = Tree(window);
        if (!tree || tree->parent == XCB_NONE || tree->parent == Root()) {
            return kNoWindow;
        }
        // A window manager gives WM_STATE to the clients it manages; the parent of such a
        // client is the manager's frame, which the program must not see as a parent.
        if (HasProperty(window, wmState_)) {
            return kNoWindow;
        }
        return tree->parent;
    }

    WindowHandle WindowFromPoint(Point point) {
        for (const WindowHandle window : TopLevelWindows()) {
            if (!IsVisible(window) || IsMinimised(window)) {
                continue;
            }
            const auto rect = OuterRect(window);
            if (rect && rect->Contains(point)) {
                return window;
            }
        }
        return kNoWindow;
    }

    WindowHandle ForegroundWindow() {
        if (WindowManagerRunning()) {
            if (const auto active = Values32(Root(), Ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
                active && !active->empty()) {
                return active->front();
            }
        }
        const Owned<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == kPointerRootFocus ||
            focus->focus == Root()) {
            return kNoWindow;
        }
        return TopLevelAncestor(focus->focus);
    }

    void BringToTop(WindowHandle window) {
        if (window == Root() || !IsWindow(window)) {
            return;
        }
        if (WindowManagerRunning()) {
            // Source indication 2 (a pager or similar tool) asks the manager to honour the
            // request instead of treating it as a focus-stealing attempt.
            xcb_ewmh_request_change_active_window(Ewmh(), screenNumber_, window,
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, ForegroundWindow());
            xcb_ewmh_request_restack_window(Ewmh(), screenNumber_, window, XCB_NONE,
                                            XCB_STACK_MODE_ABOVE);
        } else {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            Check(xcb_configure_window_checked(c(), RootChildAncestor(window),
                                               XCB_CONFIG_WINDOW_STACK_MODE, &above));
            // Fails with BadMatch for a window that is not viewable; there is nothing else to do.
            Check(xcb_set_input_focus_checked(c(), XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                              XCB_CURRENT_TIME));
        }
        xcb_flush(c());
    }

    WindowHandle Root() const { return screen_->root; }

    bool CaptureInto(const Rect& rect, Bitmap& bitmap) {
        const long long width = static_cast<long long>(rect.right) - rect.left;
        const long long height = static_cast<long long>(rect.bottom) - rect.top;
        if (width <= 0 || height <= 0 || width > kMaxCaptureSide || height > kMaxCaptureSide) {
            return false;
        }
        const Size screen = ScreenSize();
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
        const Point at{visible.left - rect.left, visible.top - rect.top};
        if (method_ == CaptureMethod::SharedMemory && sharedMemory_ && visible == rect &&
            layout_.IsNativeRgb32() && CaptureIntoPicture(visible, bitmap)) {
            lastMethod_ = CaptureMethod::SharedMemory;
            return true;
        }
        if (method_ == CaptureMethod::SharedMemory && sharedMemory_ &&
            CaptureShared(visible, bitmap, at)) {
            lastMethod_ = CaptureMethod::SharedMemory;
            return true;
        }
        if (CapturePlain(visible, bitmap, at)) {
            lastMethod_ = CaptureMethod::Plain;
            return true;
        }
        return false;
    }

    int Depth() const { return screen_->root_depth; }
    void SetCaptureMethod(CaptureMethod method) { method_ = method; }
    std::optional<CaptureMethod> LastCaptureMethod() const { return lastMethod_; }

    void MovePointer(Point point) {
        FakeInput(XCB_MOTION_NOTIFY, 0, Root(), ClampCoordinate(point.x), ClampCoordinate(point.y));
    }

    // XTest takes physical button numbers and the server applies the pointer mapping, as it
    // does for a real mouse.
    void Button(PhysicalButton button, Press press) {
        FakeInput(press == Press::Down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                  ButtonNumber(button), XCB_NONE, 0, 0);
    }

    void KeyEvent(Key key, Press press) {
        const Owned<xcb_keycode_t> codes(
            xcb_key_symbols_get_keycode(keySymbols_.get(), KeySymbol(key)));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
            return;
        }
        FakeInput(press == Press::Down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.get()[0], XCB_NONE,
                  0, 0);
    }

    std::optional<Point> PointerPosition() {
        const auto pointer = QueryPointer();
        if (!pointer) {
            return std::nullopt;
        }
        return Point{pointer->root_x, pointer->root_y};
    }

    // The pointer's button mask names logical buttons; the mapping says which logical button
    // a physical one produces.
    bool IsButtonHeld(PhysicalButton button) {
        const std::vector<std::uint8_t> mapping = PointerMapping();
        const std::size_t physical = ButtonNumber(button);
        if (mapping.size() < physical) {
            return false;
        }
        const int logical = mapping[physical - 1];
        if (logical < 1 || logical > 5) {
            return false;
        }
        const auto pointer = QueryPointer();
        return pointer && (pointer->mask & (XCB_KEY_BUT_MASK_BUTTON_1 << (logical - 1))) != 0;
    }

    bool ButtonsSwapped() {
        const std::vector<std::uint8_t> mapping = PointerMapping();
        return !mapping.empty() && mapping.front() == 3;
    }

    Size ScreenSize() {
        const Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c(), xcb_get_geometry(c(), Root()), nullptr));
        if (!geometry) {
            return {};
        }
        return {geometry->width, geometry->height};
    }

    bool IsControlHeld() {
        const auto pointer = QueryPointer();
        return pointer && (pointer->mask & XCB_KEY_BUT_MASK_CONTROL) != 0;
    }

private:
    Connection(std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection,
               const xcb_screen_t* screen, int screenNumber)
        : connection_(std::move(connection)), screen_(screen), screenNumber_(screenNumber),
          life_(std::make_shared<ConnectionLife>()), segment_(life_) {
        life_->connection = connection_.get();
    }

    bool Initialise() {
        xcb_prefetch_extension_data(c(), &xcb_test_id);
        xcb_prefetch_extension_data(c(), &xcb_shm_id);
        const auto wmStateCookie = xcb_intern_atom(c(), 0, 8, "WM_STATE");
        if (!ewmh_.Intern(c())) {
            return false;
        }
        const Owned<xcb_intern_atom_reply_t> wmState(
            xcb_intern_atom_reply(c(), wmStateCookie, nullptr));
        if (!wmState) {
            return false;
        }
        wmState_ = wmState->atom;
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c(), &xcb_test_id);
        xTest_ = test != nullptr && test->present;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c(), &xcb_shm_id);
        sharedMemory_ = shm != nullptr && shm->present;
        keySymbols_.reset(xcb_key_symbols_alloc(c()));
        layout_ = RootPixelLayout(xcb_get_setup(c()), screen_);
        return keySymbols_ != nullptr && !xcb_connection_has_error(c());
    }

    xcb_connection_t* c() const { return connection_.get(); }
    xcb_ewmh_connection_t* Ewmh() { return ewmh_.get(); }

    bool Check(xcb_void_cookie_t cookie) {
        const Owned<xcb_generic_error_t> error(xcb_request_check(c(), cookie));
        return !error;
    }

    Owned<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type, std::uint32_t units) {
        if (window == XCB_NONE) {
            return nullptr;
        }
        return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
            c(), xcb_get_property(c(), 0, window, property, type, 0, units), nullptr));
    }

    bool HasProperty(xcb_window_t window, xcb_atom_t property) {
        const auto reply = Property(window, property, XCB_GET_PROPERTY_TYPE_ANY, 0);
        return reply && reply->type != XCB_NONE;
    }

    // The bytes of an 8-bit property of this type (any type for XCB_GET_PROPERTY_TYPE_ANY);
    // nothing when the window or the property is missing.
    std::optional<std::string> Text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        const auto reply = Property(window, property, type, kMaxTextUnits);
        if (!reply || reply->type == XCB_NONE || reply->format != 8 ||
            (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)) {
            return std::nullopt;
        }
        const int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(std::max(length, 0)));
    }

    // The items of a 32-bit property of this type; nothing when the window or the property is
    // missing or of another type.
    std::optional<std::vector<std::uint32_t>> Values32(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type) {
        const auto reply = Property(window, property, type, kMaxListUnits);
        if (!reply || reply->type != type || reply->format != 32) {
            return std::nullopt;
        }
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<std::uint32_t>(values, values + std::max(count, 0));
    }

    Owned<xcb_query_tree_reply_t> Tree(xcb_window_t window) {
        if (window == XCB_NONE) {
            return nullptr;
        }
        return Owned<xcb_query_tree_reply_t>(
            xcb_query_tree_reply(c(), xcb_query_tree(c(), window), nullptr));
    }

    // The window's children, bottom of the stack first.
    std::vector<WindowHandle> Children(xcb_window_t window) {
        const auto tree = Tree(window);
        if (!tree) {
            return {};
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

    Owned<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t window) {
        if (window == XCB_NONE) {
            return nullptr;
        }
        return Owned<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(c(), xcb_get_window_attributes(c(), window), nullptr));
    }

    Owned<xcb_query_pointer_reply_t> QueryPointer() {
        return Owned<xcb_query_pointer_reply_t>(
            xcb_query_pointer_reply(c(), xcb_query_pointer(c(), Root()), nullptr));
    }

    std::vector<std::uint8_t> PointerMapping() {
        const Owned<xcb_get_pointer_mapping_reply_t> reply(
            xcb_get_pointer_mapping_reply(c(), xcb_get_pointer_mapping(c()), nullptr));
        if (!reply) {
            return {};
        }
        const std::uint8_t* map = xcb_get_pointer_mapping_map(reply.get());
        return {map, map + xcb_get_pointer_mapping_map_length(reply.get())};
    }

    // An EWMH manager names a child window that names itself back; a stale property left by
    // a manager that has gone does not pass.
    bool WindowManagerRunning() {
        const auto check = Values32(Root(), Ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        if (!check || check->empty() || check->front() == XCB_NONE) {
            return false;
        }
        const auto self =
            Values32(check->front(), Ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        return self && !self->empty() && self->front() == check->front();
    }

    // Without an EWMH manager: the root's mapped children, front-most first. A child that has
    // neither class nor name may be a frame of a manager that keeps no client list; its client
    // (the window with WM_STATE) stands for it then.
    std::vector<WindowHandle> MappedRootChildren() {
        const std::vector<WindowHandle> children = Children(Root());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        cookies.reserve(children.size());
        for (const WindowHandle child : children) {
            cookies.push_back(xcb_get_window_attributes(c(), child));
        }
        std::vector<WindowHandle> mapped;
        for (const auto cookie : cookies) {
            const Owned<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c(), cookie, nullptr));
            mapped.push_back(attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED);
        }
        std::vector<WindowHandle> windows;
        for (std::size_t i = children.size(); i-- > 0;) {
            if (mapped[i]) {
                windows.push_back(ClientOf(children[i]));
            }
        }
        return windows;
    }

    WindowHandle ClientOf(WindowHandle child) {
        if (HasProperty(child, XCB_ATOM_WM_CLASS) || HasProperty(child, XCB_ATOM_WM_NAME) ||
            HasProperty(child, Ewmh()->_NET_WM_NAME)) {
            return child;
        }
        const std::vector<WindowHandle> inner = Children(child);
        for (auto window = inner.rbegin(); window != inner.rend(); ++window) {
            if (HasProperty(*window, wmState_)) {
                return *window;
            }
        }
        return child;
    }

    // The managed client (a window with WM_STATE) or root child that holds the window.
    WindowHandle TopLevelAncestor(WindowHandle window) {
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            if (HasProperty(window, wmState_)) {
                return window;
            }
            const auto tree = Tree(window);
            if (!tree) {
                return kNoWindow;
            }
            if (tree->parent == Root() || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return kNoWindow;
    }

    // The child of the root that holds the window: what stacking order applies to.
    WindowHandle RootChildAncestor(WindowHandle window) {
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            const auto tree = Tree(window);
            if (!tree || tree->parent == Root() || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return window;
    }

    // Sends one synthetic event and waits until the server has handled it, so that a state
    // query or the next event sees its effect.
    void FakeInput(std::uint8_t type, std::uint8_t detail, xcb_window_t root, std::int16_t x,
                   std::int16_t y) {
        if (!xTest_) {
            return;
        }
        Check(xcb_test_fake_input_checked(c(), type, detail, XCB_CURRENT_TIME, root, x, y, 0));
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
        }
        if (reserved != SharedSegment::Result::Ready) {
            return std::nullopt;
        }
        const Owned<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c(),
            xcb_shm_get_image(c(), Root(), static_cast<std::int16_t>(visible.left),
                              static_cast<std::int16_t>(visible.top),
                              static_cast<std::uint16_t>(visible.Width()),
                              static_cast<std::uint16_t>(visible.Height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment.Id(), 0),
            nullptr));
        if (!reply || reply->depth != layout_.depth) {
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
            segment = std::make_shared<SharedSegment>(life_);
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
        const Owned<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c(),
            xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, Root(),
                          static_cast<std::int16_t>(visible.left),
                          static_cast<std::int16_t>(visible.top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            nullptr));
        if (!reply || reply->depth != layout_.depth) {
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
            xcb_query_colors(c(), screen_->default_colormap,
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

    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
    const xcb_screen_t* screen_;
    int screenNumber_;
    EwmhAtoms ewmh_;
    xcb_atom_t wmState_ = XCB_NONE;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols_;
    bool xTest_ = false;
    bool sharedMemory_ = false;
    PixelLayout layout_;
    std::shared_ptr<ConnectionLife> life_;
    SharedSegment segment_;
    std::vector<std::shared_ptr<SharedSegment>> pictureSegments_;
    CaptureMethod method_ = CaptureMethod::SharedMemory;
    std::optional<CaptureMethod> lastMethod_;
};

namespace {

// Runs one operation on the connection while holding the lock, after taking the events that
// arrived since the last one.
template <typename Target, typename Operation>
auto Locked(std::mutex& mutex, Target& connection, Operation operation) {
    const std::lock_guard lock(mutex);
    connection.DrainEvents();
    return operation(connection);
}

} // namespace

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* display) {
    auto connection = Connection::Open(display);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection)));
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

X11Desktop::~X11Desktop() = default;

std::vector<WindowHandle> X11Desktop::TopLevelWindows() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.TopLevelWindows(); });
}

std::string X11Desktop::ClassName(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.ClassName(window); });
}

std::string X11Desktop::Title(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.Title(window); });
}

bool X11Desktop::IsWindow(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.IsWindow(window); });
}

bool X11Desktop::IsVisible(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.IsVisible(window); });
}

bool X11Desktop::IsMinimised(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.IsMinimised(window); });
}

WindowKind X11Desktop::Kind(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.Kind(window); });
}

std::optional<Rect> X11Desktop::OuterRect(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.OuterRect(window); });
}

std::vector<WindowHandle> X11Desktop::Descendants(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.Descendants(window); });
}

WindowHandle X11Desktop::Parent(WindowHandle window) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.Parent(window); });
}

WindowHandle X11Desktop::WindowFromPoint(Point screenPoint) const {
    return Locked(mutex_, *connection_,
                  [&](Connection& c) { return c.WindowFromPoint(screenPoint); });
}

WindowHandle X11Desktop::ForegroundWindow() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.ForegroundWindow(); });
}

void X11Desktop::BringToTop(WindowHandle window) {
    Locked(mutex_, *connection_, [&](Connection& c) { c.BringToTop(window); });
}

WindowHandle X11Desktop::DesktopWindow() const {
    return connection_->Root();
}

bool X11Desktop::CaptureInto(const Rect& rect, Bitmap& target) {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.CaptureInto(rect, target); });
}

int X11Desktop::Depth() const {
    return connection_->Depth();
}

void X11Desktop::MovePointer(Point screenPoint) {
    Locked(mutex_, *connection_, [&](Connection& c) { c.MovePointer(screenPoint); });
}

void X11Desktop::Button(PhysicalButton button, Press press) {
    Locked(mutex_, *connection_, [&](Connection& c) { c.Button(button, press); });
}

void X11Desktop::KeyEvent(Key key, Press press) {
    Locked(mutex_, *connection_, [&](Connection& c) { c.KeyEvent(key, press); });
}

std::optional<Point> X11Desktop::PointerPosition() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.PointerPosition(); });
}

bool X11Desktop::IsButtonHeld(PhysicalButton button) const {
    return Locked(mutex_, *connection_, [&](Connection& c) { return c.IsButtonHeld(button); });
}

bool X11Desktop::ButtonsSwapped() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.ButtonsSwapped(); });
}

Size X11Desktop::ScreenSize() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.ScreenSize(); });
}

bool X11Desktop::IsControlHeld() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.IsControlHeld(); });
}

void X11Desktop::SetCaptureMethod(CaptureMethod method) {
    Locked(mutex_, *connection_, [&](Connection& c) { c.SetCaptureMethod(method); });
}

std::optional<CaptureMethod> X11Desktop::LastCaptureMethod() const {
    return Locked(mutex_, *connection_, [](Connection& c) { return c.LastCaptureMethod(); });
}

} // namespace tabrovo
