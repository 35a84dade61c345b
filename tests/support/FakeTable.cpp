#include "FakeTable.h"

#include "platform/png/PngCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tabrovo {

TableScene LoadTableScene(const std::string& name) {
    const std::string base = std::string(TABROVO_FIXTURE_DIR) + "/practice-table/" + name;
    TableScene scene;
    scene.page = LoadPngFile(base + ".png").value_or(Bitmap{});
    std::ifstream json(base + ".json");
    scene.truth = nlohmann::json::parse(json, nullptr, false);
    return scene;
}

std::vector<std::string> TableSceneNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TABROVO_FIXTURE_DIR) / "practice-table")) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void FakeGameWindow::Show(const Bitmap& page) {
    Bitmap framed(page.Width() + 2 * kBorder, page.Height() + kTitleBar + kBorder, 0x505050);
    for (int y = 0; y < page.Height(); ++y) {
        for (int x = 0; x < page.Width(); ++x) {
            framed.SetPixel(x + kBorder, y + kTitleBar, page.GetPixel(x, y));
        }
    }
    if (window_ != kNoWindow) {
        desktop_.At(window_).content = framed;
        return;
    }
    FakeDesktop::Window window;
    window.className = "Chromium";
    window.browser = BrowserFamily::Chromium;
    window.title = "Lumora - Kessaly";
    window.rect = {kCorner.x, kCorner.y, kCorner.x + framed.Width(), kCorner.y + framed.Height()};
    window.content = framed;
    window_ = desktop_.AddWindow(window);
}

void FakeGameWindow::Close() {
    if (window_ != kNoWindow) {
        desktop_.RemoveWindow(window_);
        window_ = kNoWindow;
    }
}

Bitmap EnlargedPage(const Bitmap& page, int scalePercent) {
    return EnlargedPage(page, scalePercent / 100.0);
}

Bitmap EnlargedPage(const Bitmap& page, double scale) {
    Bitmap enlarged(static_cast<int>(page.Width() * scale),
                    static_cast<int>(page.Height() * scale));
    for (int y = 0; y < enlarged.Height(); ++y) {
        for (int x = 0; x < enlarged.Width(); ++x) {
            enlarged.SetPixel(x, y,
                              page.GetPixel(static_cast<int>((x + 0.5) / scale),
                                            static_cast<int>((y + 0.5) / scale)));
        }
    }
    return enlarged;
}

} // namespace tabrovo
