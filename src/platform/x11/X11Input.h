#pragma once

#include "platform/InputSystem.h"

#include <memory>

namespace tabrovo {

class X11Connection;

// Synthetic pointer and key events through XTEST, and the state of the user's pointer and
// keyboard. Every operation may be called from several threads at once; they take turns on
// the connection.
class X11Input : public InputSystem {
public:
    explicit X11Input(std::shared_ptr<X11Connection> connection);
    ~X11Input() override;
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    void MovePointer(Point screenPoint) override;
    // XTEST takes physical button numbers and the server applies the pointer mapping, as it
    // does for a real mouse.
    void Button(PhysicalButton button, Press press) override;
    void KeyEvent(Key key, Press press) override;
    std::optional<Point> PointerPosition() const override;
    bool IsButtonHeld(PhysicalButton button) const override;
    bool ButtonsSwapped() const override;
    Size ScreenSize() const override;
    bool IsControlHeld() const override;

private:
    class KeyTable;

    std::shared_ptr<X11Connection> connection_;
    std::unique_ptr<KeyTable> keys_;
};

} // namespace tabrovo
