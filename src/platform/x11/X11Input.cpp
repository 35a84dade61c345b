#include "platform/x11/X11Input.h"

#include "base/Log.h"
#include "platform/x11/X11Connection.h"

#include <X11/keysym.h>
#include <algorithm>
#include <vector>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace tabrovo {
namespace {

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
    case Key::Minus:
        return XK_minus;
    }
    return XK_Control_L;
}

const char* KeyName(Key key) {
    switch (key) {
    case Key::Control:
        return "Control";
    case Key::Digit0:
        return "0";
    case Key::Minus:
        return "minus";
    }
    return "?";
}

Owned<xcb_query_pointer_reply_t> QueryPointer(X11Connection& connection) {
    xcb_connection_t* c = connection.Get();
    return Owned<xcb_query_pointer_reply_t>(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection.Root()), nullptr));
}

std::vector<std::uint8_t> PointerMapping(X11Connection& connection) {
    xcb_connection_t* c = connection.Get();
    const Owned<xcb_get_pointer_mapping_reply_t> reply(
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr));
    if (!reply) {
        return {};
    }
    const std::uint8_t* map = xcb_get_pointer_mapping_map(reply.get());
    return {map, map + xcb_get_pointer_mapping_map_length(reply.get())};
}

// Sends one synthetic event and waits until the server has handled it, so that a state query
// or the next event sees its effect. Without XTEST nothing is sent; the connection said so
// when it opened.
void FakeInput(X11Connection& connection, std::uint8_t type, std::uint8_t detail, xcb_window_t root,
               std::int16_t x, std::int16_t y) {
    if (!connection.HasXTest()) {
        return;
    }
    const auto error = connection.RequestError(xcb_test_fake_input_checked(
        connection.Get(), type, detail, XCB_CURRENT_TIME, root, x, y, 0));
    if (error) {
        LogWarning("the X server refused a synthetic input event (type ", int{type}, ", detail ",
                   int{detail}, "): X error ", int{error->error_code});
    }
}

} // namespace

// The keyboard mapping, read when a key is first needed and again once it has changed.
class X11Input::KeyTable {
public:
    // The key code that makes the symbol; nothing when no key does. Called with the
    // connection held.
    std::optional<xcb_keycode_t> KeyCode(X11Connection& connection, xcb_keysym_t symbol) {
        if (!table_ || changes_ != connection.KeyboardMappingChanges()) {
            table_.reset(xcb_key_symbols_alloc(connection.Get()));
            changes_ = connection.KeyboardMappingChanges();
        }
        if (!table_) {
            return std::nullopt;
        }
        const Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(table_.get(), symbol));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
            return std::nullopt;
        }
        return codes.get()[0];
    }

private:
    struct Deleter {
        void operator()(xcb_key_symbols_t* table) const { xcb_key_symbols_free(table); }
    };

    std::unique_ptr<xcb_key_symbols_t, Deleter> table_;
    std::uint64_t changes_ = 0;
};

X11Input::X11Input(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), keys_(std::make_unique<KeyTable>()) {}

X11Input::~X11Input() = default;

void X11Input::MovePointer(Point screenPoint) {
    connection_->Locked([&] {
        FakeInput(*connection_, XCB_MOTION_NOTIFY, 0, connection_->Root(),
                  ClampCoordinate(screenPoint.x), ClampCoordinate(screenPoint.y));
    });
}

void X11Input::Button(PhysicalButton button, Press press) {
    connection_->Locked([&] {
        FakeInput(*connection_, press == Press::Down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                  ButtonNumber(button), XCB_NONE, 0, 0);
    });
}

void X11Input::KeyEvent(Key key, Press press) {
    connection_->Locked([&] {
        const auto code = keys_->KeyCode(*connection_, KeySymbol(key));
        if (!code) {
            if (!connection_->Lost()) {
                LogWarning("no key of the keyboard makes ", KeyName(key),
                           ", so the key event cannot be sent");
            }
            return;
        }
        FakeInput(*connection_, press == Press::Down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, *code,
                  XCB_NONE, 0, 0);
    });
}

std::optional<Point> X11Input::PointerPosition() const {
    return connection_->Locked([&]() -> std::optional<Point> {
        const auto pointer = QueryPointer(*connection_);
        if (!pointer) {
            return std::nullopt;
        }
        return Point{pointer->root_x, pointer->root_y};
    });
}

// The pointer's button mask names logical buttons; the mapping says which logical button a
// physical one produces.
bool X11Input::IsButtonHeld(PhysicalButton button) const {
    return connection_->Locked([&] {
        const std::vector<std::uint8_t> mapping = PointerMapping(*connection_);
        const std::size_t physical = ButtonNumber(button);
        if (mapping.size() < physical) {
            return false;
        }
        const int logical = mapping[physical - 1];
        if (logical < 1 || logical > 5) {
            return false;
        }
        const auto pointer = QueryPointer(*connection_);
        return pointer && (pointer->mask & (XCB_KEY_BUT_MASK_BUTTON_1 << (logical - 1))) != 0;
    });
}

bool X11Input::ButtonsSwapped() const {
    return connection_->Locked([&] {
        const std::vector<std::uint8_t> mapping = PointerMapping(*connection_);
        return !mapping.empty() && mapping.front() == 3;
    });
}

Size X11Input::ScreenSize() const {
    return connection_->Locked([&] { return connection_->RootSize(); });
}

bool X11Input::IsControlHeld() const {
    return connection_->Locked([&] {
        const auto pointer = QueryPointer(*connection_);
        return pointer && (pointer->mask & XCB_KEY_BUT_MASK_CONTROL) != 0;
    });
}

} // namespace tabrovo
