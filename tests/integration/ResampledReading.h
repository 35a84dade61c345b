#pragma once

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "board/Board.h"
#include "image/Regions.h"
#include "image/Resample.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "reader/KessalyReader.h"
#include "screen/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {

inline constexpr ResampleFilter kFilters[] = {ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                              ResampleFilter::Lanczos3};

// Every recorded page of the practice table but the end panel's, which lies outside the game
// area the reader reads.
inline std::vector<std::string> SceneNames() {
    std::vector<std::string> names = TableSceneNames();
    std::erase_if(names, [](const std::string& name) { return name.rfind("endpanel", 0) == 0; });
    return names;
}

// The practice table's recorded screens as a compositor draws them resampled, and the reader's
// similarity pass over them, for the tests of it.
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
        area.Attach(
            CropBitmap(scene.page, {corner.x, corner.y, corner.x + KessalyReader::kCaptureWidth - 1,
                                    corner.y + KessalyReader::kCaptureHeight - 1}));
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
        const Bitmap drawn = Resample(
            CropBitmap(scene.page, {source.left, source.top, source.right - 1, source.bottom - 1}),
            cropped, {area.Width(), area.Height()}, filter);
        // Whatever filter drew it, the smooth model reads it.
        return reader_.ReadResampled(drawn, {placement.scale, left - area.left, top - area.top},
                                     ResampleFilter::Bilinear, nullptr, false);
    }

    // The recorded screens and what the reader reads of each 1:1, pixel for pixel.
    void LoadScenes() {
        names_ = SceneNames();
        for (const std::string& name : names_) {
            scenes_.push_back(LoadTableScene(name));
            expected_.push_back(ReadExactly(scenes_.back()));
            expected_.back().path = ReadingPath::Resampled;
        }
    }

    struct Tally {
        int read = 0;
        int notRead = 0;
    };
    // Every screen drawn at `percent` through `filter` at each of the placements' phases:
    // each reading made must be the 1:1 reading (a failure names it); the tally of readings
    // made and not made.
    Tally ReadEveryScene(int percent, ResampleFilter filter,
                         std::span<const std::pair<double, double>> phases) {
        Tally tally;
        for (const auto& [phaseX, phaseY] : phases) {
            const Placement placement{percent / 100.0, phaseX, phaseY};
            for (std::size_t i = 0; i < scenes_.size(); ++i) {
                const TableReading reading = ReadResampled(scenes_[i], placement, filter);
                if (!reading.certain) {
                    ++tally.notRead;
                    continue;
                }
                ++tally.read;
                EXPECT_EQ(reading, expected_[i])
                    << names_[i] << " at " << percent << " % (" << FilterName(filter) << ", phase "
                    << phaseX << ", " << phaseY << ") read as " << HandText(reading.player) << " / "
                    << HandText(reading.dealer) << ", screen " << static_cast<int>(reading.screen)
                    << ", chip " << reading.chipLevel << ", score " << reading.score;
            }
        }
        return tally;
    }

    std::vector<std::string> names_;
    std::vector<TableScene> scenes_;
    std::vector<TableReading> expected_;
    FakeDesktop desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    Mouse mouse_{desktop_, desktop_, desktop_, 7};
    GameScreen screen_{desktop_, desktop_, desktop_, desktop_, mouse_, resources_};
    KessalyReader reader_{resources_};
};

} // namespace tabrovo
