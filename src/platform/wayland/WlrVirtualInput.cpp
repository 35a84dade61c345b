#include "platform/wayland/WlrVirtualInput.h"

#include "base/Log.h"
#include "platform/wayland/UniqueFd.h"
#include "platform/wayland/WlrScreencopy.h"
#include "virtual-keyboard-client.h"
#include "wlr-virtual-pointer-client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace tabrovo {

namespace {

constexpr PhysicalButton kButtons[] = {PhysicalButton::Left, PhysicalButton::Right,
                                       PhysicalButton::Middle};
constexpr Key kKeys[] = {Key::Control, Key::Digit0, Key::Minus};

std::uint32_t KeyCode(Key key) {
    switch (key) {
    case Key::Control:
        return KEY_LEFTCTRL;
    case Key::Digit0:
        return KEY_0;
    case Key::Minus:
        return KEY_MINUS;
    }
    return KEY_LEFTCTRL;
}

// A bit of the held-down masks: the enumerators' own order.
std::uint32_t Bit(PhysicalButton button) {
    return 1u << static_cast<unsigned>(button);
}

std::uint32_t Bit(Key key) {
    return 1u << static_cast<unsigned>(key);
}

// The protocols' timestamps: milliseconds of a clock that never goes back, whose start does
// not matter; 32 bits, so they wrap every 49 days as every device's do.
std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

struct XkbContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct CStringDeleter {
    void operator()(char* text) const { std::free(text); }
};

// The keymap the virtual keyboard types with: a plain US layout on evdev's key codes, which
// has every key the program presses wherever the user's own keyboard says otherwise.
struct Keymap {
    std::string text;
    std::uint32_t controlMask = 0;
};

std::optional<Keymap> MakeKeymap() {
    const std::unique_ptr<xkb_context, XkbContextDeleter> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) {
        LogError("virtual keyboard: libxkbcommon could not start");
        return std::nullopt;
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", nullptr};
    const std::unique_ptr<xkb_keymap, XkbKeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        LogError("virtual keyboard: libxkbcommon made no US keymap (are the XKB data installed?)");
        return std::nullopt;
    }
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
    const std::unique_ptr<char, CStringDeleter> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
    if (control == XKB_MOD_INVALID || !text) {
        LogError("virtual keyboard: the US keymap ",
                 !text ? "could not be written out" : "has no Control");
        return std::nullopt;
    }
    return Keymap{text.get(), 1u << control};
}

// Hands the keymap to the keyboard in shared memory, with its closing NUL, which the
// compositor counts in the size.
bool SendKeymap(zwp_virtual_keyboard_v1* keyboard, const std::string& text) {
    const UniqueFd fd(memfd_create("tabrovo-keymap", MFD_CLOEXEC));
    const std::size_t size = text.size() + 1;
    if (fd.Get() < 0) {
        LogError("virtual keyboard: no shared memory for the keymap: ", std::strerror(errno));
        return false;
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd.Get(), text.c_str() + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            LogError("virtual keyboard: cannot write the keymap: ", std::strerror(errno));
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // The request takes a copy of the descriptor; ours closes when it goes.
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd.Get(),
                                   static_cast<std::uint32_t>(size));
    return true;
}

} // namespace

std::unique_ptr<WlrVirtualInput> WlrVirtualInput::Open(WlrScreencopy& screen) {
    WaylandConnection& wayland = screen.Connection();
    if (wayland.PointerManager() == nullptr || wayland.KeyboardManager() == nullptr) {
        LogInfo("the Wayland compositor offers no ",
                wayland.PointerManager() == nullptr ? "wlr virtual pointer" : "virtual keyboard",
                ": the program reads and advises, and presses nothing");
        return nullptr;
    }
    // Version 1 would move the pointer across the whole layout of outputs, whose size and
    // place no client is told without yet another protocol: rather than guess, the program
    // presses nothing there. Every wlroots desktop since 2020 has version 2.
    if (wayland.PointerManagerVersion() < 2) {
        LogInfo("the Wayland compositor's wlr virtual pointer is version 1, which cannot be "
                "mapped to the screen the program reads: the program reads and advises, and "
                "presses nothing");
        return nullptr;
    }
    if (wayland.Seat() == nullptr) {
        LogError("virtual input: the Wayland compositor offers no seat");
        return nullptr;
    }
    const std::optional<Keymap> keymap = MakeKeymap();
    if (!keymap) {
        return nullptr;
    }
    std::unique_ptr<WlrVirtualInput> input(new WlrVirtualInput(screen, keymap->controlMask));
    {
        const std::lock_guard guard(input->lock_);
        input->FollowScreen();
        input->keyboard_ = WaylandProxy<zwp_virtual_keyboard_v1>(
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(wayland.KeyboardManager(),
                                                                    wayland.Seat()),
            zwp_virtual_keyboard_v1_destroy);
        if (!SendKeymap(input->keyboard_.Get(), keymap->text)) {
            return nullptr;
        }
    }
    // A compositor that refuses a client its devices says so with a protocol error, which
    // the round trip brings.
    if (!wayland.Roundtrip()) {
        LogError("virtual input: the Wayland compositor refused the virtual devices: ",
                 std::strerror(wl_display_get_error(wayland.Display())));
        return nullptr;
    }
    LogInfo("input through the wlr virtual pointer (on the screen's output) and the virtual "
            "keyboard");
    return input;
}

WlrVirtualInput::WlrVirtualInput(WlrScreencopy& screen, std::uint32_t controlMask)
    : WaylandInput(screen), wayland_(screen.Connection()), screen_(screen),
      controlMask_(controlMask) {}

WlrVirtualInput::~WlrVirtualInput() {
    const std::lock_guard guard(lock_);
    if ((heldButtons_ | heldKeys_) != 0 && Usable()) {
        // A button or key the program still holds would stay held in the window with the
        // focus once its device is gone.
        ReleaseHeld();
    }
    // The devices leave the seat at once rather than when the connection ends.
    keyboard_.Reset();
    pointer_.Reset();
    if (Usable()) {
        Send("the end of the virtual devices");
    }
}

void WlrVirtualInput::FollowScreen() {
    const WlrScreencopy::ScreenOutput screen = screen_.Output();
    if (pointer_ && screen.generation == pointerGeneration_) {
        return;
    }
    if (pointer_) {
        LogInfo("virtual input: the pointer follows the screen to its new output");
        // A button held on the old pointer is let go there: the new one starts with none.
        for (const PhysicalButton button : kButtons) {
            if ((heldButtons_ & Bit(button)) != 0) {
                zwlr_virtual_pointer_v1_button(pointer_.Get(), NowMs(), EvdevButton(button),
                                               WL_POINTER_BUTTON_STATE_RELEASED);
                zwlr_virtual_pointer_v1_frame(pointer_.Get());
            }
        }
        heldButtons_ = 0;
    }
    pointer_ = WaylandProxy<zwlr_virtual_pointer_v1>(
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
            wayland_.PointerManager(), wayland_.Seat(), screen.output),
        zwlr_virtual_pointer_v1_destroy);
    pointerGeneration_ = screen.generation;
}

void WlrVirtualInput::ReleaseHeld() {
    const std::uint32_t time = NowMs();
    for (const PhysicalButton button : kButtons) {
        if ((heldButtons_ & Bit(button)) != 0 && pointer_) {
            zwlr_virtual_pointer_v1_button(pointer_.Get(), time, EvdevButton(button),
                                           WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer_.Get());
        }
    }
    heldButtons_ = 0;
    for (const Key key : kKeys) {
        if ((heldKeys_ & Bit(key)) != 0 && keyboard_) {
            zwp_virtual_keyboard_v1_key(keyboard_.Get(), time, KeyCode(key),
                                        WL_KEYBOARD_KEY_STATE_RELEASED);
        }
    }
    if (heldKeys_ != 0 && keyboard_) {
        zwp_virtual_keyboard_v1_modifiers(keyboard_.Get(), 0, 0, 0, 0);
    }
    heldKeys_ = 0;
    Send("the release of what was held");
}

bool WlrVirtualInput::Usable() {
    const int error = wl_display_get_error(wayland_.Display());
    if (error == 0 && !lost_) {
        return true;
    }
    if (!lostLogged_) {
        lostLogged_ = true;
        LogError("virtual input: lost the Wayland compositor",
                 error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string(),
                 "; nothing is pressed any more");
    }
    return false;
}

void WlrVirtualInput::Send(const char* what) {
    // The screen copy's thread reads the connection, the compositor's few words to this device
    // among the rest; here the requests are only handed over.
    if (wl_display_flush(wayland_.Display()) < 0) {
        if (errno == EAGAIN) {
            // The requests stay queued and go with the next group.
            LogWarning("virtual input: the compositor is not reading; ", what, " waits");
        } else {
            LogError("virtual input: cannot send ", what, ": ", std::strerror(errno));
            lost_ = true;
        }
    }
    Usable();
}

void WlrVirtualInput::MovePointer(Point screenPoint) {
    // The source takes a lock of its own: asked before this one's, so that the two never nest.
    const std::optional<Size> frame = source_.FrameSize();
    if (!frame) {
        LogWarning("virtual input: pointer motion to (", screenPoint.x, ", ", screenPoint.y,
                   ") not sent: no frame of the screen has come yet to place it on");
        return;
    }
    const Point origin = source_.Origin();
    const int x = screenPoint.x - origin.x;
    const int y = screenPoint.y - origin.y;
    if (x < 0 || y < 0 || x >= frame->width || y >= frame->height) {
        LogWarning("virtual input: pointer motion to (", screenPoint.x, ", ", screenPoint.y,
                   ") not sent: the screen is ", frame->width, " x ", frame->height, " at (",
                   origin.x, ", ", origin.y, ")");
        return;
    }
    const std::lock_guard guard(lock_);
    if (!Usable()) {
        return;
    }
    FollowScreen();
    // The compositor spreads x / x_extent across the output's box in its layout, whose size
    // is the output's pixels divided by its scale: in the frame's pixels the point is right at
    // any scale. It names the pixel's centre (twice the point plus one, on twice the extent),
    // so that a fractional scale cannot round it onto the pixel beside it.
    zwlr_virtual_pointer_v1_motion_absolute(
        pointer_.Get(), NowMs(), static_cast<std::uint32_t>(2 * x + 1),
        static_cast<std::uint32_t>(2 * y + 1), static_cast<std::uint32_t>(2 * frame->width),
        static_cast<std::uint32_t>(2 * frame->height));
    zwlr_virtual_pointer_v1_frame(pointer_.Get());
    Send("pointer motion");
}

void WlrVirtualInput::Button(PhysicalButton button, Press press) {
    const std::lock_guard guard(lock_);
    if (!Usable()) {
        return;
    }
    zwlr_virtual_pointer_v1_button(pointer_.Get(), NowMs(), EvdevButton(button),
                                   press == Press::Down ? WL_POINTER_BUTTON_STATE_PRESSED
                                                        : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_.Get());
    heldButtons_ =
        press == Press::Down ? (heldButtons_ | Bit(button)) : (heldButtons_ & ~Bit(button));
    Send("button");
}

void WlrVirtualInput::KeyEvent(Key key, Press press) {
    const std::lock_guard guard(lock_);
    if (!Usable()) {
        return;
    }
    zwp_virtual_keyboard_v1_key(keyboard_.Get(), NowMs(), KeyCode(key),
                                press == Press::Down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    heldKeys_ = press == Press::Down ? (heldKeys_ | Bit(key)) : (heldKeys_ & ~Bit(key));
    if (key == Key::Control) {
        // wlroots does not work a virtual keyboard's modifiers out of its keys: the device
        // states them, as a keyboard's driver would.
        const bool held = (heldKeys_ & Bit(Key::Control)) != 0;
        zwp_virtual_keyboard_v1_modifiers(keyboard_.Get(), held ? controlMask_ : 0, 0, 0, 0);
    }
    Send("key");
}

} // namespace tabrovo
