#pragma once

#include "platform/ScreenAccess.h"
#include "platform/wayland/FrameSource.h"
#include "platform/wayland/WaylandConnection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct zwlr_screencopy_frame_v1_listener;

namespace tabrovo {

// The screen of a wlroots desktop (sway, Hyprland, river) through the compositor's own
// screen-copy protocol, which asks the user nothing. A thread of its own reads the connection
// and keeps one copy request open that the compositor answers when something on the output has
// changed; the finished frame becomes the newest, and the buffer it replaces receives the next
// copy. When the output goes away (unplugged, disabled) or cannot be copied for good, the
// screen ends: no frame is read any more, the last one neither, and the access is Revoked
// until the user asks again, which takes the first output there is then.
class WlrScreencopy final : public FrameSource, public ScreenAccess {
public:
    // Starts copying the first output of the compositor `wayland` is connected to; from then on
    // the copying thread reads that connection's events, until this source goes (before the
    // connection). Nothing when the compositor has no screen copy or no output; the reason is
    // logged.
    static std::unique_ptr<WlrScreencopy> Open(WaylandConnection& wayland);
    ~WlrScreencopy() override;
    WlrScreencopy(const WlrScreencopy&) = delete;
    WlrScreencopy& operator=(const WlrScreencopy&) = delete;

    bool ReadNewest(const std::function<void(const FrameView&)>& read) override;
    Point Origin() const override;
    std::uint64_t FrameCount() const override { return frames_.load(); }
    // The output's frame against its size in the desktop's units (xdg-output), which tells a
    // fractional scale too; without xdg-output, wl_output's whole-number scale.
    int ScalePercent() const override;
    bool Ended() const override { return ended_.load(); }

    // The compositor shares its screen without a question: Granted while the output is copied,
    // Revoked once it has gone (or the compositor has).
    ScreenAccessState AccessState() const override { return state_.load(); }
    // After the screen has ended, takes the first output there is now, if any.
    void Ask() override;

    WaylandConnection& Connection() const { return wayland_; }
    // The output the frames show, and how many times the copy has moved to another one, so
    // that a virtual pointer mapped to it can follow.
    struct ScreenOutput {
        wl_output* output = nullptr;
        std::uint64_t generation = 0;
    };
    ScreenOutput Output() const;

private:
    struct Buffer;
    struct Copy;

    WlrScreencopy(WaylandConnection& wayland, WaylandOutput& output);
    void Run();
    void Wake();
    void RequestFrame();
    void OnBufferOffered(std::uint32_t format, int width, int height, int stride);
    void OnBuffersDone();
    void OnFlags(std::uint32_t flags);
    void OnReady();
    void OnFailed();
    void OnOutputGone(WaylandOutput& output);
    // Ends the screen, with the reason in the log.
    void End(const char* reason);
    // Copies the first output there is, after the screen has ended.
    void Restart();
    static const ::zwlr_screencopy_frame_v1_listener kFrameListener;

    WaylandConnection& wayland_;
    // The output copied; changed only on the copying thread.
    std::atomic<WaylandOutput*> output_;
    std::atomic<std::uint64_t> outputGeneration_{0};
    // The copying thread's own.
    std::unique_ptr<Copy> copy_;
    mutable std::mutex frameLock_;
    std::unique_ptr<Buffer> front_;
    std::unique_ptr<Buffer> back_;
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<ScreenAccessState> state_{ScreenAccessState::Granted};
    std::atomic<bool> ended_{false};
    std::atomic<bool> askAgain_{false};
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace tabrovo
