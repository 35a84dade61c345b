#include "BenchPictures.h"

#include <algorithm>
#include <random>

namespace tabrovo::bench {
namespace {

void FillRect(Bitmap& picture, int left, int top, int width, int height, ColorRef colour) {
    for (int y = std::max(top, 0); y < std::min(top + height, picture.Height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, picture.Width()); ++x) {
            picture.SetPixel(x, y, colour);
        }
    }
}

int Clamp(int value) {
    return std::clamp(value, 0, 255);
}

} // namespace

Bitmap BrowserPage(int width, int height) {
    std::mt19937 random(4242);
    Bitmap page(width, height, 0xFFFFFF);
    // Tab strip, toolbar and address bar.
    FillRect(page, 0, 0, width, 34, MakeColorRef(222, 225, 230));
    FillRect(page, 8, 6, 240, 28, MakeColorRef(255, 255, 255));
    FillRect(page, 0, 34, width, 46, MakeColorRef(241, 243, 244));
    FillRect(page, 120, 41, width - 240, 32, MakeColorRef(255, 255, 255));

    // Paragraphs: words of dark text with grey edges, as anti-aliasing leaves them.
    std::uniform_int_distribution<int> wordLength(12, 70);
    for (int line = 100; line + 14 < height; line += 22) {
        if ((line / 22) % 9 == 8) {
            continue; // a blank line between paragraphs
        }
        int x = 40;
        const int end = std::min(width / 2 - 40, width - 40);
        while (x < end) {
            const int length = std::min(wordLength(random), end - x);
            FillRect(page, x, line + 2, length, 9, MakeColorRef(32, 33, 36));
            FillRect(page, x, line + 1, length, 1, MakeColorRef(140, 141, 145));
            FillRect(page, x, line + 11, length, 1, MakeColorRef(170, 171, 174));
            x += length + 7;
        }
    }

    // A photo-like block with smooth gradients and noise.
    std::uniform_int_distribution<int> noise(-6, 6);
    const int photoLeft = width / 2;
    for (int y = 100; y < std::min(height, 100 + height / 3); ++y) {
        for (int x = photoLeft; x < width - 20; ++x) {
            page.SetPixel(x, y,
                          MakeColorRef(Clamp(60 + (x - photoLeft) / 4 + noise(random)),
                                       Clamp(120 + (y - 100) / 3 + noise(random)),
                                       Clamp(200 - (x - photoLeft) / 6 + noise(random))));
        }
    }

    // The game canvas: felt with a soft vignette, and a few cards.
    const int canvasTop = 100 + height / 3 + 20;
    for (int y = canvasTop; y < height - 10; ++y) {
        for (int x = photoLeft; x < width - 20; ++x) {
            const int shade =
                (std::abs(x - (photoLeft + width) / 2) + std::abs(y - canvasTop)) / 40;
            page.SetPixel(x, y,
                          MakeColorRef(Clamp(20 - shade), Clamp(110 - shade), Clamp(50 - shade)));
        }
    }
    for (int card = 0; card < 4; ++card) {
        const int left = photoLeft + 60 + card * 70;
        FillRect(page, left, canvasTop + 40, 60, 84, MakeColorRef(250, 250, 250));
        FillRect(page, left + 6, canvasTop + 46, 10, 14, MakeColorRef(200, 20, 30));
    }
    return page;
}

Bitmap AnchorPatch() {
    Bitmap patch(13, 13, MakeColorRef(20, 110, 50));
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int dx = x - 6;
            const int dy = y - 6;
            const int distance = dx * dx + dy * dy;
            if (distance <= 9) {
                patch.SetPixel(x, y, MakeColorRef(255, 230, 90 + 10 * (dx + 3)));
            } else if (distance <= 25) {
                patch.SetPixel(x, y, MakeColorRef(255, 150 + 5 * dy, 0));
            } else if (distance <= 36) {
                patch.SetPixel(x, y, MakeColorRef(60, 30, 10));
            }
        }
    }
    return patch;
}

} // namespace tabrovo::bench
