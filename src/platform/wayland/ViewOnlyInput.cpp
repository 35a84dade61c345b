/*
 * Each pointer, button and key request is dropped; only the first refusal is logged.
 */
#include "platform/wayland/ViewOnlyInput.h"

#include "base/Log.h"

namespace tabrovo {

void ViewOnlyInput::Refuse(const char* what) {
    // exchange returns the old flag, so just one caller, on any thread, logs.
    if (!refusalLogged_.exchange(true)) {
        LogWarning("input refused (", what,
                   "): this desktop gives the program no way to press anything yet");
    }
}

void ViewOnlyInput::MovePointer(Point) {
    Refuse("pointer motion");
}

void ViewOnlyInput::Button(PhysicalButton, Press) {
    Refuse("button");
}

void ViewOnlyInput::KeyEvent(Key, Press) {
    Refuse("key");
}

} // namespace tabrovo
