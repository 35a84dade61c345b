#include "ProgramBitmaps.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// The main window's pictures are in the program at the sizes its layout expects.
TEST(ProgramPicturesTest, WindowPicturesHaveTheirSizes) {
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    std::vector<std::pair<int, Size>> pictures = {
        {577, {227, 328}}, {574, {23, 23}},  {5203, {49, 25}}, {5121, {49, 25}},
        {130, {49, 25}},   {5150, {44, 21}}, {3567, {44, 21}}, {575, {143, 13}},
        {576, {143, 13}},  {128, {32, 32}},  {137, {16, 16}},  {138, {16, 16}},
    };
    for (int id = 5543; id <= 5547; ++id) {
        pictures.push_back({id, {24, 26}});
    }
    for (int id = 565; id <= 568; ++id) {
        pictures.push_back({id, {11, 9}});
    }
    for (int id = 50; id <= 73; ++id) {
        pictures.push_back({id, {96, 28}});
    }
    for (const auto& [id, size] : pictures) {
        const auto bitmap = resources.LoadBitmap(id);
        ASSERT_TRUE(bitmap) << id;
        EXPECT_EQ(bitmap->GetSize(), size) << id;
    }
    // Each button's four looks differ from one another.
    const auto normal = resources.LoadBitmap(56);
    for (const int look : {54, 55, 57}) {
        EXPECT_NE(*resources.LoadBitmap(look), *normal) << look;
    }
}

} // namespace
} // namespace tabrovo
