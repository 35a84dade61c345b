#pragma once

#include "platform/wayland/FrameSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct zwlr_screencopy_frame_v1_listener;

namespace tabrovo {

// The screen of a wlroots desktop (sway, Hyprland, river) through the compositor's own
// screen-copy protocol, which asks the user nothing. A thread of its own keeps one copy request
// open that the compositor answers when something on the output has changed; the finished
// frame becomes the newest, and the buffer it replaces receives the next copy.
class WlrScreencopy final : public FrameSource {
public:
    // Connects to the compositor (WAYLAND_DISPLAY's when null) and starts copying its first
    // output. Nothing when there is no compositor or it has no screen copy; the reason is
    // logged.
    static std::unique_ptr<WlrScreencopy> Open(const char* display = nullptr);
    ~WlrScreencopy() override;
    WlrScreencopy(const WlrScreencopy&) = delete;
    WlrScreencopy& operator=(const WlrScreencopy&) = delete;

    bool ReadNewest(const std::function<void(const FrameView&)>& read) override;
    Point Origin() const override;
    std::uint64_t FrameCount() const override { return frames_.load(); }

private:
    struct Wayland;
    struct Buffer;

    explicit WlrScreencopy(std::unique_ptr<Wayland> wayland);
    void Run();
    void RequestFrame();
    void OnBufferOffered(std::uint32_t format, int width, int height, int stride);
    void OnBuffersDone();
    void OnFlags(std::uint32_t flags);
    void OnReady();
    void OnFailed();
    static const ::zwlr_screencopy_frame_v1_listener kFrameListener;

    std::unique_ptr<Wayland> wayland_;
    mutable std::mutex frameLock_;
    std::unique_ptr<Buffer> front_;
    std::unique_ptr<Buffer> back_;
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace tabrovo
