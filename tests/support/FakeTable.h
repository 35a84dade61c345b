#pragma once

#include "image/Bitmap.h"
#include "platform/fake/FakeDesktop.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tabrovo {

// A recorded practice-table page and what the page said it showed.
struct TableScene {
    Bitmap page;
    nlohmann::json truth;
};

// The fixture of this name from tests/fixtures/practice-table; an empty page when missing.
TableScene LoadTableScene(const std::string& name);
// The names of every fixture there, in order.
std::vector<std::string> TableSceneNames();

// The page as a browser draws it at a device scale: every pixel enlarged, nearest neighbour.
Bitmap EnlargedPage(const Bitmap& page, int scalePercent);
// The same at any scale (a factor), smaller than 1:1 too.
Bitmap EnlargedPage(const Bitmap& page, double scale);

// A browser window on the fake desktop showing a page below its title bar.
class FakeGameWindow {
public:
    static constexpr int kBorder = 4;
    static constexpr int kTitleBar = 24;
    static constexpr Point kCorner{100, 50};

    explicit FakeGameWindow(FakeDesktop& desktop) : desktop_(desktop) {}

    // Shows the page, opening the window the first time.
    void Show(const Bitmap& page);
    // Closes the window; the next Show opens a new one.
    void Close();
    WindowHandle Handle() const { return window_; }
    // The screen point of a point of the page.
    Point PageToScreen(Point page) const {
        return {kCorner.x + kBorder + page.x, kCorner.y + kTitleBar + page.y};
    }

private:
    FakeDesktop& desktop_;
    WindowHandle window_ = kNoWindow;
};

} // namespace tabrovo
