/*
 * Implements the test desktop's window, capture, input and clock answers over a map of windows by
 * handle and a stacking list of top-level handles, front-most first. Queries look a handle up
 * through Find and answer an unknown one with an empty, false or None value, while kDesktop stands
 * for the whole screen without an entry of its own. Captures paint the stacked windows back to
 * front into a fresh bitmap. Input calls record events stamped with the fake clock, and Control
 * held through the program's own key events drives the foreground window's page zoom.
 */
#include "platform/fake/FakeDesktop.h"

#include <algorithm>

namespace tabrovo {

FakeDesktop::FakeDesktop(Size screenSize, int depth) : screen_(screenSize), depth_(depth) {}

WindowHandle FakeDesktop::AddWindow(Window window) {
    // Handles count up from 100 and are not reused after RemoveWindow.
    const WindowHandle handle = next_++;
    const bool topLevel = window.parent == kNoWindow;
    windows_.emplace(handle, std::move(window));
    if (topLevel) {
        // A new top-level window goes in front; a child stays out of the stacking list, so
        // CropBitmap never draws it and WindowFromPoint never returns it.
        stacking_.insert(stacking_.begin(), handle);
    }
    return handle;
}

void FakeDesktop::RemoveWindow(WindowHandle window) {
    // Descendants is collected before anything is erased, because it walks the parent links still
    // held in windows_.
    for (const WindowHandle child : Descendants(window)) {
        windows_.erase(child);
    }
    windows_.erase(window);
    std::erase(stacking_, window);
    if (foreground_ == window) {
        foreground_ = kNoWindow;
    }
}

void FakeDesktop::Raise(WindowHandle window) {
    // Only windows in the stacking list move; a child or an unknown handle leaves the order as it
    // is.
    if (std::find(stacking_.begin(), stacking_.end(), window) != stacking_.end()) {
        std::erase(stacking_, window);
        stacking_.insert(stacking_.begin(), window);
    }
}

const FakeDesktop::Window* FakeDesktop::Find(WindowHandle window) const {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

Bitmap FakeDesktop::Compose() const {
    return CropBitmap({0, 0, screen_.width, screen_.height});
}

std::vector<WindowHandle> FakeDesktop::TopLevelWindows() const {
    return stacking_;
}

std::string FakeDesktop::ClassName(WindowHandle window) const {
    const Window* w = Find(window);
    return w ? w->className : std::string();
}

std::string FakeDesktop::Title(WindowHandle window) const {
    const Window* w = Find(window);
    return w ? w->title : std::string();
}

bool FakeDesktop::IsWindow(WindowHandle window) const {
    // kDesktop has no entry in windows_ but still counts as a window.
    return window == kDesktop || Find(window) != nullptr;
}

bool FakeDesktop::IsVisible(WindowHandle window) const {
    const Window* w = Find(window);
    // A minimised window counts as hidden even when its visible flag is set.
    return w && w->visible && !w->minimised;
}

bool FakeDesktop::IsMinimised(WindowHandle window) const {
    const Window* w = Find(window);
    return w && w->minimised;
}

BrowserFamily FakeDesktop::Browser(WindowHandle window) const {
    const Window* w = Find(window);
    return w != nullptr ? w->browser : BrowserFamily::None;
}

bool FakeDesktop::IsDesktopFurniture(WindowHandle window) const {
    const Window* w = Find(window);
    return w != nullptr && w->furniture;
}

bool FakeDesktop::IsOwnWindow(WindowHandle window) const {
    const Window* w = Find(window);
    return w != nullptr && w->own;
}

std::optional<Rect> FakeDesktop::OuterRect(WindowHandle window) const {
    if (window == kDesktop) {
        return Rect{0, 0, screen_.width, screen_.height};
    }
    const Window* w = Find(window);
    if (!w) {
        return std::nullopt;
    }
    return w->rect;
}

std::vector<WindowHandle> FakeDesktop::Descendants(WindowHandle window) const {
    std::vector<WindowHandle> found;
    // Each child is followed at once by its own descendants, siblings in handle order, which gives
    // the depth-first order.
    for (const auto& [handle, w] : windows_) {
        if (w.parent == window) {
            found.push_back(handle);
            const auto below = Descendants(handle);
            found.insert(found.end(), below.begin(), below.end());
        }
    }
    return found;
}

WindowHandle FakeDesktop::Parent(WindowHandle window) const {
    const Window* w = Find(window);
    return w ? w->parent : kNoWindow;
}

WindowHandle FakeDesktop::WindowFromPoint(Point screenPoint) const {
    // Searches front to back, so the front-most shown window holding the point wins.
    for (const WindowHandle handle : stacking_) {
        const Window& w = windows_.at(handle);
        if (w.visible && !w.minimised && w.rect.Contains(screenPoint)) {
            return handle;
        }
    }
    return kNoWindow;
}

void FakeDesktop::BringToTop(WindowHandle window) {
    // An unknown handle changes nothing; a child becomes the foreground window without moving in
    // the stacking.
    if (Find(window)) {
        Raise(window);
        foreground_ = window;
    }
}

bool FakeDesktop::CaptureInto(const Rect& rect, Bitmap& target) {
    // An empty rectangle fails and leaves target as it was.
    if (rect.IsEmpty()) {
        return false;
    }
    target = CropBitmap(rect);
    // The armed hold fires once, on the first capture of the matching size: armed for 800 x 600,
    // it stays pending through a 1920 x 1080 capture and marks the button held on the next 800 x
    // 600 one.
    if (heldAfterCapture_ && heldAfterCapture_->second.width == rect.Width() &&
        heldAfterCapture_->second.height == rect.Height()) {
        held_[heldAfterCapture_->first] = true;
        heldAfterCapture_.reset();
    }
    return true;
}

// Draws the part of the screen under `rect`: the desktop's grey, then every shown window
// from the back to the front; what lies off the screen stays black.
Bitmap FakeDesktop::CropBitmap(const Rect& rect) const {
    // Starts all black; only the on-screen part is painted grey below, so whatever of rect lies
    // beyond the screen stays black.
    Bitmap out(rect.Width(), rect.Height(), 0);
    // Clips rect to the screen: rect {-10, 0, 100, 50} gives onScreen {0, 0, 100, 50}, and screen
    // column 0 lands in output column 10.
    const Rect onScreen{std::max(rect.left, 0), std::max(rect.top, 0),
                        std::min(rect.right, screen_.width), std::min(rect.bottom, screen_.height)};
    for (int y = onScreen.top; y < onScreen.bottom; ++y) {
        for (int x = onScreen.left; x < onScreen.right; ++x) {
            out.SetPixel(x - rect.left, y - rect.top, 0x303030);
        }
    }
    // Reverse stacking order paints the back-most window first, so each window in front overwrites
    // it.
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
        const Window& window = windows_.at(*it);
        if (!window.visible || window.minimised) {
            continue;
        }
        const Rect& r = window.rect;
        const int top = std::max(r.top, onScreen.top);
        const int bottom = std::min(r.bottom, onScreen.bottom);
        const int left = std::max(r.left, onScreen.left);
        const int right = std::min(r.right, onScreen.right);
        const std::uint32_t fill = Bitmap::FromColorRef(window.fill);
        for (int y = top; y < bottom; ++y) {
            std::uint32_t* target = out.Row(y - rect.top);
            // The row within the window's content, counted from the window's top edge.
            const int cy = y - r.top;
            // The content's part of the row is copied, the rest of the window is its fill.
            int contentEnd = left;
            // Rows below the content's height are all fill; on a content row, a content 100 wide
            // in a window at left 50 copies screen columns 50 to 149 and the fill covers the rest.
            if (cy < window.content.Height()) {
                contentEnd = std::clamp(r.left + window.content.Width(), left, right);
                const std::uint32_t* source = window.content.Row(cy);
                std::copy(source + (left - r.left), source + (contentEnd - r.left),
                          target + (left - rect.left));
            }
            // On a row with no content, contentEnd is still left, so the whole clipped row gets
            // the fill.
            std::fill(target + (contentEnd - rect.left), target + (right - rect.left), fill);
        }
    }
    return out;
}

void FakeDesktop::MovePointer(Point screenPoint) {
    pointer_ = screenPoint;
    // Every event carries the fake clock's now_, which moves only through AdvanceMs and SleepMs.
    events_.push_back({InputEvent::Type::Move, screenPoint, PhysicalButton::Left, Key::Control,
                       Press::Down, now_});
}

void FakeDesktop::Button(PhysicalButton button, Press press) {
    // Recording a press does not change held_: IsButtonHeld answers only from HoldButton and
    // HoldButtonAfterCapture.
    events_.push_back({InputEvent::Type::Button, pointer_, button, Key::Control, press, now_});
}

void FakeDesktop::KeyEvent(Key key, Press press) {
    events_.push_back({InputEvent::Type::Key, pointer_, PhysicalButton::Left, key, press, now_});
    // The program's own Control is tracked apart from controlHeld_, the user's Control that
    // IsControlHeld reports.
    if (key == Key::Control) {
        syntheticControl_ = press == Press::Down;
        return;
    }
    const auto found = windows_.find(foreground_);
    // Zoom reacts only to a key going down while the program holds Control, in a foreground window
    // whose zoom takes keys.
    if (press != Press::Down || !syntheticControl_ || found == windows_.end() ||
        !found->second.zoom || !found->second.zoom->takesKeys) {
        return;
    }
    PageZoom& zoom = *found->second.zoom;
    if (key == Key::Digit0) {
        // When levels holds no 100, full is the end and its index equals the size, which
        // DrawZoomed ignores, redrawing at the current level.
        const auto full = std::find(zoom.levels.begin(), zoom.levels.end(), 100.0);
        DrawZoomed(foreground_, static_cast<std::size_t>(full - zoom.levels.begin()));
    } else if (key == Key::Minus && zoom.level > 0) {
        DrawZoomed(foreground_, zoom.level - 1);
    }
}

void FakeDesktop::DrawZoomed(WindowHandle window, std::optional<std::size_t> level) {
    Window& w = windows_.at(window);
    // Without a zoom or a draw function the content stays as it is.
    if (!w.zoom || !w.zoom->draw) {
        return;
    }
    // An absent or out-of-range index keeps the current level; the page is redrawn either way.
    if (level && *level < w.zoom->levels.size()) {
        w.zoom->level = *level;
    }
    w.content = w.zoom->draw(w.zoom->Scale());
}

bool FakeDesktop::IsButtonHeld(PhysicalButton button) const {
    // A button never set reads as not held.
    const auto found = held_.find(button);
    return found != held_.end() && found->second;
}

void FakeDesktop::SleepMs(int milliseconds) {
    // Sleeping only advances the fake clock; no thread waits.
    if (milliseconds > 0) {
        now_ += static_cast<std::uint64_t>(milliseconds);
    }
}

} // namespace tabrovo
