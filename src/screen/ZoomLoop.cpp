#include "screen/ZoomLoop.h"

#include "screen/ZoomAdvice.h"

#include <algorithm>
#include <cstdlib>

namespace tabrovo {
namespace {

// Two looks at a scale say the same when they are this close, in percent of the scale: the
// anchor tells its scale only to some 8 %.
constexpr int kSameScalePercent = 10;

bool SameScale(int a, int b) {
    return std::abs(a - b) * 100 <= kSameScalePercent * b;
}

} // namespace

std::string ToString(ZoomKeys keys) {
    switch (keys) {
    case ZoomKeys::Reset:
        return "Control+0";
    case ZoomKeys::Out:
        return "Control+minus";
    case ZoomKeys::None:
        break;
    }
    return "no key";
}

std::string ToString(ZoomFailure failure) {
    switch (failure) {
    case ZoomFailure::Overshoot:
        return "a step drew it below 100 %, or so near 100 % that no step draws it 1:1";
    case ZoomFailure::NoChange:
        return "the browser changed nothing for the zoom key";
    case ZoomFailure::Lost:
        return "at 100 % the game showed at no scale";
    case ZoomFailure::TooManySteps:
        return "the zoom went on without reaching 100 %";
    case ZoomFailure::Resampled:
        return "the desktop resamples the page on its way to the screen, so that no zoom gives "
               "back its pixels";
    case ZoomFailure::None:
        break;
    }
    return "no failure";
}

void ZoomLoop::Reset() {
    *this = ZoomLoop{};
}

ZoomKeys ZoomLoop::Look(const ZoomLook& look) {
    switch (phase_) {
    case ZoomPhase::GaveUp:
        // Only something new starts again: the game read 1:1 (the user set the zoom), or
        // drawn at another scale than the one given up on (the desktop's scale changed).
        if (look.fullSize) {
            phase_ = ZoomPhase::Idle;
            return ZoomKeys::None;
        }
        if (look.scalePercent == 0 || SameScale(look.scalePercent, gaveUpAt_)) {
            return ZoomKeys::None;
        }
        phase_ = ZoomPhase::Idle;
        [[fallthrough]];
    case ZoomPhase::Idle:
        if (look.fullSize || look.scalePercent == 0) {
            return ZoomKeys::None;
        }
        if (loopsLeft_ <= 0) {
            failure_ = ZoomFailure::TooManySteps;
            phase_ = ZoomPhase::GaveUp;
            gaveUpAt_ = look.scalePercent;
            return ZoomKeys::None;
        }
        StartLoop(look.scalePercent);
        [[fallthrough]];
    case ZoomPhase::WaitingForKeys:
        if (look.fullSize) {
            phase_ = ZoomPhase::Idle;
            return ZoomKeys::None;
        }
        return look.hasKeys ? Send(ZoomKeys::Reset, look) : ZoomKeys::None;
    case ZoomPhase::Settling:
        return Settled(look);
    }
    return ZoomKeys::None;
}

void ZoomLoop::StartLoop(int scalePercent) {
    --loopsLeft_;
    steps_.clear();
    failure_ = ZoomFailure::None;
    deviceScale_ = 0;
    startScale_ = scalePercent;
    phase_ = ZoomPhase::WaitingForKeys;
}

ZoomKeys ZoomLoop::Send(ZoomKeys keys, const ZoomLook& look) {
    steps_.push_back({keys, 0, false});
    phase_ = ZoomPhase::Settling;
    sentAtMs_ = look.timeMs;
    digestBefore_ = look.digest;
    lastDigest_ = look.digest;
    lastChangeMs_ = look.timeMs;
    changed_ = false;
    return keys;
}

bool ZoomLoop::SettlesWith(std::uint64_t timeMs, std::uint64_t digest) const {
    if (phase_ != ZoomPhase::Settling) {
        return false;
    }
    const bool changed = changed_ || digest != digestBefore_;
    const std::uint64_t lastChange = digest != lastDigest_ ? timeMs : lastChangeMs_;
    const std::uint64_t quiet = steps_.back().keys == ZoomKeys::Reset ? kResetQuietMs : kNoChangeMs;
    return (changed && timeMs - lastChange >= kSettleMs) || timeMs - sentAtMs_ >= quiet;
}

ZoomKeys ZoomLoop::Settled(const ZoomLook& look) {
    const bool settled = SettlesWith(look.timeMs, look.digest);
    if (look.digest != lastDigest_) {
        lastDigest_ = look.digest;
        lastChangeMs_ = look.timeMs;
    }
    changed_ = changed_ || look.digest != digestBefore_;
    ZoomStep& step = steps_.back();
    if (look.fullSize) {
        // Read 1:1: the zoom is right, whatever the page still draws.
        step.scalePercent = 100;
        step.changed = changed_;
        phase_ = ZoomPhase::Idle;
        zoomSet_ = deviceScale_ > 100 ? (10000 + deviceScale_ / 2) / deviceScale_ : 100;
        return ZoomKeys::None;
    }
    if (!settled) {
        return ZoomKeys::None;
    }
    // A screen's stream may bring the picture of the step before late: it changes, settles, and
    // still shows that step's scale. Every Control+minus a browser takes changes the scale, so
    // the same scale as the step before is waited past until the next picture comes, or until
    // a step that takes nothing would have shown by now.
    if (step.keys == ZoomKeys::Out && steps_.size() > 1 && look.scalePercent != 0 &&
        look.scalePercent == steps_[steps_.size() - 2].scalePercent &&
        look.timeMs - sentAtMs_ < kNoChangeMs) {
        return ZoomKeys::None;
    }
    step.scalePercent = look.scalePercent;
    step.changed = changed_;
    if (step.keys == ZoomKeys::Reset) {
        if (look.scalePercent == 0) {
            return GiveUp(ZoomFailure::Lost);
        }
        // At 100 % zoom the page shows the browser's own scale, which the steps undo.
        deviceScale_ = look.scalePercent;
        return Next(look);
    }
    if (!changed_) {
        // Keys that changed nothing may have gone to another window: on Wayland nobody tells
        // the program which one has the keyboard, and a dialog closing as the keys go out
        // takes them. The loop starts again while it has loops left; a browser that ignores
        // its zoom keys is given up on after the last.
        // The new loop starts here, with its own Control+0 (which also takes back the step
        // that did nothing), rather than wait for the game to be noticed again: a page left
        // between the scales the search watches for would not be.
        if (loopsLeft_ > 0) {
            StartLoop(startScale_);
            return look.hasKeys ? Send(ZoomKeys::Reset, look) : ZoomKeys::None;
        }
        return GiveUp(ZoomFailure::NoChange);
    }
    if (look.scalePercent == 0) {
        // A step between two scales the search knows may draw the game at none: a compositor
        // that scales the browser's picture again (sway at 150 % draws a picture made at 200 %
        // smaller) blurs the steps between. Where a known ladder predicts a level that undoes
        // the browser's scale, the steps go on up to it, each still looked at.
        if (OutStepsSinceReset() >= PredictedStepsOut(deviceScale_).value_or(0)) {
            return GiveUp(ZoomFailure::Overshoot);
        }
    }
    if (OutStepsSinceReset() >= kMaxSteps) {
        return GiveUp(ZoomFailure::TooManySteps);
    }
    return Next(look);
}

ZoomKeys ZoomLoop::Resampled(int fullZoomScale) {
    if (phase_ == ZoomPhase::GaveUp && failure_ == ZoomFailure::Resampled) {
        return ZoomKeys::None;
    }
    failure_ = ZoomFailure::Resampled;
    phase_ = ZoomPhase::GaveUp;
    if (deviceScale_ == 0) {
        deviceScale_ = fullZoomScale;
    }
    gaveUpAt_ = deviceScale_;
    zoomSet_ = 100;
    // The page may have been zoomed by the user rather than by the steps: it goes back to 100 %
    // either way.
    return ZoomKeys::Reset;
}

bool ZoomLoop::StepsShowedNoScale() const {
    return std::any_of(steps_.begin(), steps_.end(), [](const ZoomStep& step) {
        return step.keys == ZoomKeys::Out && step.changed && step.scalePercent == 0;
    });
}

int ZoomLoop::OutStepsSinceReset() const {
    int count = 0;
    for (auto step = steps_.rbegin(); step != steps_.rend() && step->keys == ZoomKeys::Out;
         ++step) {
        ++count;
    }
    return count;
}

ZoomKeys ZoomLoop::Next(const ZoomLook& look) {
    if (look.hasKeys) {
        return Send(ZoomKeys::Out, look);
    }
    // The window lost the keys between two steps (the user took another one to the front):
    // the loop starts again with Control+0 once it has them back.
    phase_ = ZoomPhase::WaitingForKeys;
    return ZoomKeys::None;
}

ZoomKeys ZoomLoop::GiveUp(ZoomFailure failure) {
    failure_ = failure;
    phase_ = ZoomPhase::GaveUp;
    gaveUpAt_ = deviceScale_ != 0 ? deviceScale_ : startScale_;
    zoomSet_ = 100;
    // Back to 100 %, where the page was before the steps; after Control+0 itself there is
    // nothing to take back.
    return steps_.size() > 1 ? ZoomKeys::Reset : ZoomKeys::None;
}

} // namespace tabrovo
