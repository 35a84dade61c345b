#pragma once

#include "platform/ScreenAccess.h"
#include "platform/wayland/FrameSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tabrovo {

// The screen of a desktop with the ScreenCast portal (GNOME, KDE): the user's leave asked
// once, then a PipeWire stream of a monitor. The portal's answers arrive on a GLib thread of
// the source's own, the frames on PipeWire's; the stream's newest buffer is held as the frame
// and handed back when a newer one comes, so that a frame costs no copy until it is read.
class PortalScreenCast final : public FrameSource, public ScreenAccess {
public:
    // Receives, on the portal's thread, the token of each start that the user allowed: the
    // next start passes it and is allowed without a question (a token serves once).
    using TokenKeeper = std::function<void(const std::string& token)>;

    // A source for the portal's monitor stream, which Ask() asks for; `restoreToken` is the
    // token the last start left, empty the first time. Nothing, with the reason logged, when
    // the session has no ScreenCast portal.
    static std::unique_ptr<PortalScreenCast> Open(const std::string& restoreToken,
                                                  TokenKeeper keepToken);
    ~PortalScreenCast() override;
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    bool ReadNewest(const std::function<void(const FrameView&)>& read) override;
    Point Origin() const override;
    std::uint64_t FrameCount() const override { return frames_.load(); }

    ScreenAccessState AccessState() const override { return state_.load(); }
    void Ask() override;

private:
    struct Portal;
    struct Stream;

    PortalScreenCast(std::string restoreToken, TokenKeeper keepToken, bool cursorHidden);
    void RunPortalThread();
    void Start();
    void OnSessionCreated(void* result);
    void OnStarted(void* result);
    void OnClosed();
    void StartStream(int fd, std::uint32_t node);
    void StopStream();
    void OnStreamFormat(const void* param);
    void OnStreamProcess();
    void OnBufferRemoved(void* buffer);
    void OnStreamFailed(const char* error);

    std::string restoreToken_;
    TokenKeeper keepToken_;
    bool cursorHidden_;
    std::unique_ptr<Portal> portal_;
    std::unique_ptr<Stream> stream_;
    std::atomic<ScreenAccessState> state_{ScreenAccessState::Asking};
    // Whether a question is on its way or open.
    std::atomic<bool> questionOpen_{false};
    std::atomic<int> originX_{0};
    std::atomic<int> originY_{0};
    mutable std::mutex frameLock_;
    std::atomic<std::uint64_t> frames_{0};
    std::thread portalThread_;
};

} // namespace tabrovo
