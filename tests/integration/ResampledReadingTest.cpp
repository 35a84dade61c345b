#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "board/Board.h"
#include "image/Resample.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "reader/KessalyReader.h"
#include "screen/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

constexpr ResampleFilter kFilters[] = {ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                       ResampleFilter::Lanczos3};

// Every recorded page of the practice table but the end panel's, which lies outside the game
// area the reader reads.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TABROVO_FIXTURE_DIR) / "practice-table")) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".json" && name.rfind("endpanel", 0) != 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bitmap Crop(const Bitmap& picture, Rect area) {
    Bitmap out(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) {
            const int px = std::clamp(area.left + x, 0, picture.Width() - 1);
            const int py = std::clamp(area.top + y, 0, picture.Height() - 1);
            out.SetPixel(x, y, picture.GetPixel(px, py));
        }
    }
    return out;
}

class ResampledReadingTest : public ::testing::Test {
protected:
    // The game area's corner on a scene's page.
    static Point AreaCorner(const TableScene& scene) {
        return {scene.truth["origin"][0].get<int>() + kImageSpaceOffset.x,
                scene.truth["origin"][1].get<int>() + kImageSpaceOffset.y};
    }

    TableReading ReadExactly(const TableScene& scene) {
        const Point corner = AreaCorner(scene);
        CExtBitmap area;
        area.Attach(Crop(scene.page, {corner.x, corner.y, corner.x + KessalyReader::kCaptureWidth,
                                      corner.y + KessalyReader::kCaptureHeight}));
        return reader_.Read(area, screen_, false);
    }

    // The game area of a page drawn by a compositor at `placement` through `filter`, read as
    // the program captures it: the area's pixels and a margin. (The compositor draws the whole
    // page; only the area and a margin wide enough for any filter are drawn here.)
    TableReading ReadResampled(const TableScene& scene, const Placement& placement,
                               ResampleFilter filter) {
        constexpr int kMargin = 8;
        const Point corner = AreaCorner(scene);
        const Rect source{corner.x - kMargin, corner.y - kMargin,
                          corner.x + KessalyReader::kCaptureWidth + kMargin,
                          corner.y + KessalyReader::kCaptureHeight + kMargin};
        // The page's placement, moved so that the cropped part's corner is the target's.
        const double left = placement.TargetX(corner.x);
        const double top = placement.TargetY(corner.y);
        const Rect area{
            static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
            static_cast<int>(std::ceil(left + KessalyReader::kCaptureWidth * placement.scale)) + 2,
            static_cast<int>(std::ceil(top + KessalyReader::kCaptureHeight * placement.scale)) + 2};
        const Placement cropped{placement.scale, placement.TargetX(source.left) - area.left,
                                placement.TargetY(source.top) - area.top};
        const Bitmap drawn =
            Resample(Crop(scene.page, source), cropped, {area.Width(), area.Height()}, filter);
        return reader_.ReadResampled(drawn, {placement.scale, left - area.left, top - area.top},
                                     false);
    }

    FakeDesktop desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    Mouse mouse_{desktop_, desktop_, desktop_, 7};
    GameScreen screen_{desktop_, desktop_, desktop_, desktop_, mouse_, resources_};
    KessalyReader reader_{resources_};
};

// Every recorded screen, resampled by each filter at every factor from 0.5 to 2, at three
// sub-pixel placements: where the reader says it read, it read what the picture shows 1:1;
// where it cannot tell, it says so. At the factors desktops scale by it reads nearly all. The
// table of what was read is printed.
TEST_F(ResampledReadingTest, WhatIsReadIsRightAndWhatCannotBeToldIsNotRead) {
    std::vector<TableScene> scenes;
    std::vector<TableReading> expected;
    for (const std::string& name : SceneNames()) {
        scenes.push_back(LoadTableScene(name));
        expected.push_back(ReadExactly(scenes.back()));
        expected.back().path = ReadingPath::Resampled;
    }
    ASSERT_GE(scenes.size(), 20U);
    const std::vector<std::string> names = SceneNames();
    constexpr double kPhases[][2] = {{0.0, 0.0}, {0.5, 0.25}, {0.25, 0.75}};
    std::printf("factor  %-22s%-22s%-22s\n", "bilinear", "bicubic", "Lanczos");
    for (int percent = 50; percent <= 200; percent += 5) {
        std::printf("%4d %%  ", percent);
        for (const ResampleFilter filter : kFilters) {
            int read = 0;
            int notRead = 0;
            for (const auto& [phaseX, phaseY] : kPhases) {
                const Placement placement{percent / 100.0, phaseX, phaseY};
                for (std::size_t i = 0; i < scenes.size(); ++i) {
                    const TableReading reading = ReadResampled(scenes[i], placement, filter);
                    if (!reading.certain) {
                        ++notRead;
                        continue;
                    }
                    ++read;
                    EXPECT_EQ(reading, expected[i])
                        << names[i] << " at " << percent << " % (" << FilterName(filter)
                        << ", phase " << phaseX << ", " << phaseY << ") read as "
                        << HandText(reading.player) << " / " << HandText(reading.dealer)
                        << ", screen " << static_cast<int>(reading.screen) << ", chip "
                        << reading.chipLevel << ", score " << reading.score;
                }
            }
            std::printf("read %3d, not %3d     ", read, notRead);
            // Smaller than 1:1 nothing is read for sure; at the scales desktops offer, all but
            // the odd place that looks like something else there.
            if (percent < 100) {
                EXPECT_EQ(read, 0) << "at " << percent << " %";
            } else if (percent >= 125) {
                EXPECT_GE(read, (read + notRead) * 9 / 10)
                    << "at " << percent << " % (" << FilterName(filter) << ")";
            }
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace tabrovo
