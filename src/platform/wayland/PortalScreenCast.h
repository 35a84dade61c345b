#pragma once

#include "platform/ScreenAccess.h"
#include "platform/wayland/FrameSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tabrovo {

class KWinScreenShot;
struct WorkspaceShot;

// The screen of a desktop with the ScreenCast portal (GNOME, KDE): the user's leave asked
// once, then a PipeWire stream of a monitor. The portal's answers arrive on a GLib thread of
// the source's own, the frames on PipeWire's; the stream's newest buffer is held as the frame
// and handed back when a newer one comes, so that a frame costs no copy until it is read. Every
// buffer is checked before a byte of it is read (ImportFrame); one that fails is dropped.
//
// The access is Granted once the stream's first frame has come, never before: a stream that
// cannot be made, fails, or shows nothing within the first frame's wait makes it Failed, and
// its portal session is closed at once. Asking again then starts afresh, with one session and
// one stream at a time.
//
// Where the desktop also has the RemoteDesktop portal, the leave to press is asked when the
// program first wants to play: a remote-desktop session with a monitor stream of its own then
// replaces the screen-cast one, so that the pointer's places are given on the stream read.
class PortalScreenCast final : public FrameSource, public ScreenAccess {
public:
    // Receives, on the portal's thread, the token of each start that the user allowed: the
    // next start passes it and is allowed without a question (a token serves once).
    using TokenKeeper = std::function<void(const std::string& token)>;

    // A source for the portal's monitor stream, which Ask() asks for; `restoreToken` is the
    // token the last start left, empty the first time. Nothing, with the reason logged, when
    // the session has no ScreenCast portal.
    // `firstFrameWait` is how long a started stream may take to show its first frame.
    static std::unique_ptr<PortalScreenCast>
    Open(const std::string& restoreToken, TokenKeeper keepToken,
         std::chrono::milliseconds firstFrameWait = kFirstFrameWait);
    static constexpr std::chrono::milliseconds kFirstFrameWait{15000};
    ~PortalScreenCast() override;
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    bool ReadNewest(const std::function<void(const FrameView&)>& read) override;
    Point Origin() const override;
    std::uint64_t FrameCount() const override { return frames_.load(); }
    // The stream's frames against its size in the desktop's units, which the portal names.
    int ScalePercent() const override;
    // The screen shown before has gone with its stream (revoked, failed, asked anew).
    bool Ended() const override;

    ScreenAccessState AccessState() const override { return state_.load(); }
    void Ask() override;
    ScreenAccessState ControlState() const override { return controlState_.load(); }
    void AskControl() override;
    std::string FailureStatus() const override;
    std::string FailureRemedy() const override;

    // The first output's size in the desktop's own units, as the compositor told the program's
    // Wayland connection; a stream whose size the portal gives in pixels instead (KDE's at a
    // scale) is taken at this size. Set before Ask().
    void SetOutputUnits(std::optional<Size> units) { outputUnits_ = units; }

    // Whether the desktop can take presses at all (it has the RemoteDesktop portal with a
    // pointer and a keyboard).
    bool ControlOffered() const { return controlOffered_; }
    // Input for the desktop, sent in order from the portal's thread once the leave is given;
    // dropped, and said in the log, before. Places are in screen coordinates (the frame's
    // pixels from Origin()); buttons are evdev codes, keys are key symbols.
    void MovePointer(Point screenPoint);
    void PointerButton(int evdevButton, bool pressed);
    void Key(int keysym, bool pressed);

private:
    struct Portal;
    struct Stream;

    // One input event on its way to the portal's thread.
    struct InputEvent {
        enum class Kind { Motion, Button, Key } kind;
        Point at;
        int code = 0;
        bool pressed = false;
    };

    PortalScreenCast(std::string restoreToken, TokenKeeper keepToken, bool cursorHidden,
                     bool controlOffered, std::chrono::milliseconds firstFrameWait);
    void RunPortalThread();
    // Runs `call` on the portal's thread, from its loop (after `delayMs` when not 0).
    void Post(std::function<void()> call, unsigned delayMs = 0);
    void Start();
    // Makes a session the one whose stream is read, and follows its closing; a session still
    // held from before is closed first, its stream with it.
    void AdoptSession(void* session);
    void OnSessionCreated(void* result);
    void OnStarted(void* result);
    void StartControl();
    void OnControlSessionCreated(void* result);
    void OnControlStarted(void* result);
    // Opens the stream of a started session; false, with the reason logged, when it cannot.
    bool OpenStream(void* session);
    // Stops the stream and closes the session the program holds, if any.
    void CloseSession();
    void OnClosed(void* session);
    // The screen's question answered: `state` is where the program stands now.
    void Settle(ScreenAccessState state);
    void Send(InputEvent event);
    void SendPending();
    // Connects a stream to `node` through the PipeWire connection `fd`, which it owns from
    // then on, in place of any stream before it; false, with the reason logged, when it cannot.
    bool StartStream(int fd, std::uint32_t node);
    void StopStream();
    // Ends the stream of `generation`, if it is still the one read, and its session: failed
    // when no frame came, revoked when some did.
    void EndStream(std::uint64_t generation);
    void OnStreamState(int state, const char* error);
    void OnStreamFormat(const void* param);
    void OnStreamProcess();
    void OnBufferRemoved(void* buffer);
    // KWin's pictures in place of the stream's: taken on a thread of their own from the
    // stream's start, each handed to TakeShot, which makes it the frame read.
    void StartShots();
    void TakeShot(void* stream, WorkspaceShot shot,
                  std::chrono::steady_clock::time_point startedAt);

    // How long a stream may show nothing before KWin's pictures stand in for it, and how often
    // a picture is taken at the most.
    static constexpr unsigned kShotFallbackMs = 3000;
    static constexpr int kShotIntervalMs = 100;
    static constexpr int kShotsAfterInputMs = 2000;
    // How long after a press a page is taken to have drawn its answer, and how long a reading
    // waits at the most for a picture begun after that.
    static constexpr int kPageAnswerMs = 100;
    static constexpr int kFreshShotWaitMs = 1000;
    // Whether the program has sent input within kShotsAfterInputMs; from any thread.
    bool Pressing() const;

    std::string restoreToken_;
    TokenKeeper keepToken_;
    // KWin's screenshots, where KWin offers them; whether a stream has shown nothing (the later
    // ones are not waited for), and whether KWin refused the program its pictures.
    std::unique_ptr<KWinScreenShot> kwinShots_;
    bool streamsShowNothing_ = false;
    std::atomic<bool> screenshotsRefused_{false};
    std::optional<Size> outputUnits_;
    // When the program last sent input (the clock's epoch: never).
    std::atomic<std::chrono::steady_clock::time_point> lastInput_{};
    bool cursorHidden_;
    bool controlOffered_;
    std::chrono::milliseconds firstFrameWait_;
    // The portal's thread's own: a started stream's number, and whether a start's answer is
    // still to come.
    std::uint64_t streamGeneration_ = 0;
    bool starting_ = false;
    std::unique_ptr<Portal> portal_;
    std::unique_ptr<Stream> stream_;
    std::atomic<ScreenAccessState> state_{ScreenAccessState::Asking};
    // Whether a question is on its way or open, or its stream's first frame still to come.
    std::atomic<bool> questionOpen_{false};
    std::atomic<ScreenAccessState> controlState_{ScreenAccessState::Asking};
    std::atomic<bool> controlQuestionOpen_{false};
    std::atomic<bool> controlAwaitsFrame_{false};
    // The shared stream's node and its size in the desktop's own units, which the pointer's
    // places are given in (a scaled desktop's frames have more pixels).
    std::uint32_t streamNode_ = 0;
    std::atomic<int> streamWidth_{0};
    std::atomic<int> streamHeight_{0};
    std::mutex inputLock_;
    std::deque<InputEvent> pendingInput_;
    bool inputScheduled_ = false;
    std::atomic<bool> inputRefusalLogged_{false};
    std::atomic<int> originX_{0};
    std::atomic<int> originY_{0};
    mutable std::mutex frameLock_;
    // Told when a picture of KWin's has become the frame.
    std::condition_variable shotArrived_;
    std::atomic<std::uint64_t> frames_{0};
    std::thread portalThread_;
};

} // namespace tabrovo
