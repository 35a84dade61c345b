#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabrovo {

// What one look at the game's window saw, as the zoom needs it.
struct ZoomLook {
    std::uint64_t timeMs = 0;
    // The game read 1:1.
    bool fullSize = false;
    // The scale the game is drawn at when it is not read 1:1, in percent; 0 where it shows at
    // no scale the search knows (not at all, or below 100 %).
    int scalePercent = 0;
    // A digest of the pixels where the game is drawn, to see the page drawn anew and settled.
    std::uint64_t digest = 0;
    // Whether keys pressed now reach the game's window (it is in front, or has the keyboard).
    bool hasKeys = false;
};

// The keys the zoom sends: Control+0 (the page at 100 %) or Control+minus (one zoom level
// down).
enum class ZoomKeys { None, Reset, Out };

// Where the zoom stands.
enum class ZoomPhase {
    Idle,           // nothing to do: the game is read 1:1, or seen at no other scale
    WaitingForKeys, // the game is drawn at another scale; its window must have the keys first
    Settling,       // keys were sent; the page is being drawn anew
    GaveUp,         // no zoom of this browser draws the game 1:1: the zoom is back at 100 %
};

// Why the zoom gave up.
enum class ZoomFailure {
    None,
    Overshoot,    // a step drew the game below 100 % (or nowhere)
    NoChange,     // the browser drew nothing anew for a zoom key
    Lost,         // after Control+0 the game showed at no scale at all
    TooManySteps, // the zoom went on and on without reaching 100 %
    Resampled,    // the game read 1:1 showed the blur of a desktop that resamples the page
};

// One key sent and what it drew.
struct ZoomStep {
    ZoomKeys keys = ZoomKeys::None;
    // The scale the game was drawn at once the page settled: 100 at 1:1, 0 where not seen.
    int scalePercent = 0;
    bool changed = false;
};

// The page zoom found by looking, in any browser on any desktop: Control+0, then one
// Control+minus at a time, each time waiting for the page to settle and looking at the scale
// the game is drawn at, until it is drawn at 100 %. A step that draws it below 100 % or changes
// nothing ends the loop: Control+0 sets the zoom back, and the failure says why. Pure logic:
// the game screen makes the looks and sends the keys it answers.
class ZoomLoop {
public:
    // The page is taken as settled once it shows the same pixels this long after it changed.
    static constexpr std::uint64_t kSettleMs = 120;
    // A page that shows nothing new this long after a key did not take it.
    static constexpr std::uint64_t kNoChangeMs = 2500;
    // After Control+0 a page already at 100 % shows nothing new either: when it still shows
    // the game at the scale that started the loop this long after, it was at 100 %. Long
    // enough for a screen's stream whose pictures come late (GNOME's remote desktop at
    // 2560 x 1600 brought a page's new zoom over half a second after its key).
    static constexpr std::uint64_t kResetQuietMs = 1000;
    // Control+minus presses after which a page still drawn above 100 % is given up.
    static constexpr int kMaxSteps = 10;
    // Loops per window, so that a browser that fights back is not fought for ever.
    static constexpr int kMaxLoops = 3;

    // The keys to send after this look, if any.
    ZoomKeys Look(const ZoomLook& look);
    // Whether a look with this digest now would find the page settled after the last keys,
    // so that the scale it shows decides: the caller measures the scale only then.
    bool SettlesWith(std::uint64_t timeMs, std::uint64_t digest) const;
    // The game the zoom drew 1:1 shows the blur of a picture resampled on its way to the
    // screen: the desktop draws the page at another scale than the browser did, and no zoom
    // gives back its pixels. The zoom gives up and sets the page back to 100 %, where the game
    // is drawn largest (`fullZoomScale`, in percent, when the loop has not measured it): a
    // resampled game reads better the larger it is drawn.
    ZoomKeys Resampled(int fullZoomScale);
    // Starts afresh for another window.
    void Reset();

    ZoomPhase Phase() const { return phase_; }
    ZoomFailure Failure() const { return failure_; }
    // Whether a look soon is wanted: the page is being drawn anew after a key.
    bool Busy() const { return phase_ == ZoomPhase::Settling; }
    // Whether a step of the last loop changed the page and then showed the game at no scale
    // the search knows: a page zoom draws it at a clean scale, which the search names, unless
    // the desktop resamples the browser's picture on its way to the screen.
    bool StepsShowedNoScale() const;
    // The steps of the current (or last) loop, in order.
    const std::vector<ZoomStep>& Steps() const { return steps_; }
    // The scale the game showed at 100 % zoom in the last loop (the browser's own), 0 before.
    int DeviceScale() const { return deviceScale_; }
    // The zoom the loop left the page at, in percent of 100: 0 before it set any.
    int ZoomSet() const { return zoomSet_; }

private:
    // A new loop for a game drawn at `scalePercent`, waiting for the keys.
    void StartLoop(int scalePercent);
    ZoomKeys Send(ZoomKeys keys, const ZoomLook& look);
    ZoomKeys Settled(const ZoomLook& look);
    ZoomKeys GiveUp(ZoomFailure failure);
    // The next Control+minus, when the window still has the keys.
    ZoomKeys Next(const ZoomLook& look);
    int OutStepsSinceReset() const;

    ZoomPhase phase_ = ZoomPhase::Idle;
    ZoomFailure failure_ = ZoomFailure::None;
    std::vector<ZoomStep> steps_;
    int loopsLeft_ = kMaxLoops;
    int deviceScale_ = 0;
    int zoomSet_ = 0;
    // The scale the game showed when the loop started, and when it gave up: only another one
    // starts it again.
    int startScale_ = 0;
    int gaveUpAt_ = 0;
    // While settling: the digest before the keys, the last one seen and since when.
    std::uint64_t sentAtMs_ = 0;
    std::uint64_t digestBefore_ = 0;
    std::uint64_t lastDigest_ = 0;
    std::uint64_t lastChangeMs_ = 0;
    bool changed_ = false;
};

// Words for the log and the findings.
std::string ToString(ZoomKeys keys);
std::string ToString(ZoomFailure failure);

} // namespace tabrovo
