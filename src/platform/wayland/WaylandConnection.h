#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace tabrovo {

// One Wayland proxy, destroyed with the request its interface has for that when the holder
// goes or is reset.
template <typename Proxy>
class WaylandProxy {
public:
    using Destroy = void (*)(Proxy*);

    WaylandProxy() = default;
    WaylandProxy(Proxy* proxy, Destroy destroy) : proxy_(proxy), destroy_(destroy) {}
    ~WaylandProxy() { Reset(); }
    WaylandProxy(WaylandProxy&& other) noexcept
        : proxy_(std::exchange(other.proxy_, nullptr)), destroy_(other.destroy_) {}
    WaylandProxy& operator=(WaylandProxy&& other) noexcept {
        if (this != &other) {
            Reset();
            proxy_ = std::exchange(other.proxy_, nullptr);
            destroy_ = other.destroy_;
        }
        return *this;
    }
    WaylandProxy(const WaylandProxy&) = delete;
    WaylandProxy& operator=(const WaylandProxy&) = delete;

    void Reset() {
        if (proxy_ != nullptr) {
            destroy_(std::exchange(proxy_, nullptr));
        }
    }
    Proxy* Get() const { return proxy_; }
    explicit operator bool() const { return proxy_ != nullptr; }

private:
    Proxy* proxy_ = nullptr;
    Destroy destroy_ = nullptr;
};

// One output of the desktop as the compositor describes it. It is kept until the connection
// goes, even once the output itself has gone, so that a pointer to it stays good; its figures
// are written by the thread that reads the connection and may be read from any.
struct WaylandOutput {
    // The output's name in the registry.
    std::uint32_t name = 0;
    WaylandProxy<wl_output> output;
    WaylandProxy<zxdg_output_v1> xdgOutput;
    // Where it lies in the desktop (wl_output's geometry).
    std::atomic<int> x{0};
    std::atomic<int> y{0};
    // wl_output's whole-number scale: a fractional one rounded up.
    std::atomic<int> scale{1};
    // Its size in the desktop's own units (xdg-output); 0 when the compositor has not said.
    std::atomic<int> logicalWidth{0};
    std::atomic<int> logicalHeight{0};
    std::atomic<bool> gone{false};
};

// The program's one connection to a Wayland compositor: the display, its registry, and the
// globals that the screen copy and the virtual input share, the outputs among them, so that
// both name the same output object. Until a reader starts (the screen copy's thread), Open()
// reads the connection on the caller's thread; from then on that reader alone dispatches the
// connection's events, and other threads only send requests, or wait with Roundtrip().
class WaylandConnection {
public:
    // Called on the reading thread when an output goes away.
    using OutputGone = std::function<void(WaylandOutput& output)>;

    // Connects to the compositor (WAYLAND_DISPLAY's when null) and binds what it offers of the
    // globals the program speaks. Nothing when there is no compositor to connect to, or it
    // does not answer; the reason is logged.
    static std::unique_ptr<WaylandConnection> Open(const char* display = nullptr);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* Display() const { return display_.get(); }
    wl_shm* Shm() const { return shm_.Get(); }
    wl_seat* Seat() const { return seat_.Get(); }
    zwlr_screencopy_manager_v1* ScreencopyManager() const { return screencopyManager_.Get(); }
    std::uint32_t ScreencopyVersion() const { return screencopyVersion_; }
    zwlr_virtual_pointer_manager_v1* PointerManager() const { return pointerManager_.Get(); }
    std::uint32_t PointerManagerVersion() const { return pointerManagerVersion_; }
    zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return keyboardManager_.Get(); }
    bool HasXdgOutput() const { return static_cast<bool>(xdgOutputManager_); }
    // Whether the compositor offers wp_fractional_scale_manager_v1, with which programs draw
    // at a fractional scale themselves.
    bool OffersFractionalScale() const { return fractionalScaleOffered_; }

    // The first output still there, in the order the registry named them; null when there is
    // none. A desktop of several outputs shows its first.
    WaylandOutput* FirstOutput();
    // Who is told when an output goes away; set before the reader starts, cleared after it ends.
    void SetOutputGone(OutputGone outputGone);

    // Waits until the compositor has answered every request sent so far, from any thread, on
    // a queue of its own, so that no other part's events are dispatched here. False when the
    // connection has failed (a protocol error among the causes).
    bool Roundtrip();

private:
    struct DisplayDeleter {
        void operator()(wl_display* display) const;
    };

    WaylandConnection() = default;
    static void OnGlobal(void* self, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void OnGlobalRemove(void* self, wl_registry* registry, std::uint32_t name);
    void AddOutput(std::uint32_t name, std::uint32_t version);
    void DescribeOutput(WaylandOutput& output);

    // Declared first, so that it goes last, after every proxy made on it.
    std::unique_ptr<wl_display, DisplayDeleter> display_;
    WaylandProxy<wl_registry> registry_;
    WaylandProxy<wl_shm> shm_;
    WaylandProxy<wl_seat> seat_;
    WaylandProxy<zwlr_screencopy_manager_v1> screencopyManager_;
    bool fractionalScaleOffered_ = false;
    std::uint32_t screencopyVersion_ = 0;
    WaylandProxy<zwlr_virtual_pointer_manager_v1> pointerManager_;
    std::uint32_t pointerManagerVersion_ = 0;
    WaylandProxy<zwp_virtual_keyboard_manager_v1> keyboardManager_;
    WaylandProxy<zxdg_output_manager_v1> xdgOutputManager_;
    // Set once Open() has bound the managers: those the compositor announces later are not
    // taken, since the parts that use them have decided by then.
    bool opened_ = false;
    std::mutex outputsLock_;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
    OutputGone outputGone_;
};

} // namespace tabrovo
