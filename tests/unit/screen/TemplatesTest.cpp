#include "screen/Templates.h"

#include "platform/fake/FakeBitmapResources.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(TemplatesTest, ResourceTemplatesAreFoundInWindowCoordinates) {
    Bitmap patch(5, 4, MakeColorRef(255, 150, 0));
    patch.SetPixel(0, 0, MakeColorRef(250, 250, 200));
    patch.SetPixel(4, 3, MakeColorRef(10, 10, 10));
    FakeBitmapResources resources;
    resources.Add(155, patch);
    ScreenState screen;
    screen.windowSnapshot = Bitmap(100, 80, MakeColorRef(20, 90, 40));
    for (int y = 0; y < patch.Height(); ++y) {
        for (int x = 0; x < patch.Width(); ++x) {
            screen.windowSnapshot.SetPixel(60 + x, 50 + y, patch.GetPixel(x, y));
        }
    }
    Point found;
    ASSERT_TRUE(FindResourceTemplateInRegion(screen, resources, 155, found, {50, 40, 99, 79}));
    EXPECT_EQ(found, (Point{62, 52}));
    EXPECT_FALSE(FindResourceTemplateInRegion(screen, resources, 155, found, {0, 0, 49, 39}));
    // A picture the program does not have is empty and matches nowhere.
    EXPECT_TRUE(LoadTemplateBitmap(156, resources).IsEmpty());
    EXPECT_FALSE(FindResourceTemplateInRegion(screen, resources, 156, found, {0, 0, 99, 79}));
}

} // namespace
} // namespace tabrovo
