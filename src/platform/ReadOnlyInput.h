#pragma once

#include "base/Log.h"
#include "platform/InputSystem.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace tabrovo {

// Input that presses nothing: on a desktop that gives the program no pointer or keyboard, and
// in a diagnosis, which reads and never touches the game. Every press it is asked for is
// dropped, and said once in the log with why. What the user's own devices do is answered by
// the desktop's input where there is one (`seen`), and otherwise as a desktop that keeps them
// from its clients answers: nothing held, the pointer nowhere, the screen as big as its
// picture.
class ReadOnlyInput final : public InputSystem {
public:
    ReadOnlyInput(const InputSystem& seen, std::string why) : seen_(&seen), why_(std::move(why)) {}
    ReadOnlyInput(std::function<Size()> screenSize, std::string why)
        : screenSize_(std::move(screenSize)), why_(std::move(why)) {}

    void MovePointer(Point) override { Refuse("pointer motion"); }
    void Button(PhysicalButton, Press) override { Refuse("button"); }
    void KeyEvent(Key, Press) override { Refuse("key"); }
    bool CanSendInput() const override { return false; }

    std::optional<Point> PointerPosition() const override {
        return seen_ != nullptr ? seen_->PointerPosition() : std::nullopt;
    }
    bool IsButtonHeld(PhysicalButton button) const override {
        return seen_ != nullptr && seen_->IsButtonHeld(button);
    }
    bool ButtonsSwapped() const override { return seen_ != nullptr && seen_->ButtonsSwapped(); }
    Size ScreenSize() const override {
        return seen_ != nullptr ? seen_->ScreenSize() : screenSize_();
    }
    bool IsControlHeld() const override { return seen_ != nullptr && seen_->IsControlHeld(); }
    bool SeesUserButtons() const override { return seen_ != nullptr && seen_->SeesUserButtons(); }

private:
    void Refuse(const char* what) {
        if (!refusalLogged_.exchange(true)) {
            LogInfo("input dropped (", what, "): ", why_);
        }
    }

    const InputSystem* seen_ = nullptr;
    std::function<Size()> screenSize_;
    std::string why_;
    std::atomic<bool> refusalLogged_{false};
};

} // namespace tabrovo
