#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
std::span<const EmbeddedBitmap> TestBitmaps();

namespace {

Bitmap SmallPicture() {
    Bitmap picture(3, 2);
    picture.SetPixel(0, 0, MakeColorRef(255, 0, 0));
    picture.SetPixel(1, 0, MakeColorRef(0, 255, 0));
    picture.SetPixel(2, 0, MakeColorRef(0, 0, 255));
    picture.SetPixel(0, 1, MakeColorRef(1, 2, 3));
    picture.SetPixel(1, 1, MakeColorRef(255, 255, 255));
    picture.SetPixel(2, 1, MakeColorRef(33, 150, 250));
    return picture;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PngTest, EmbeddedBitmapsDecodeByIdAndMissingIdsGiveNothing) {
    const EmbeddedBitmapResources resources(TestBitmaps());
    const auto small = resources.LoadBitmap(7001);
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, SmallPicture());
    const auto square = resources.LoadBitmap(7002);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->GetSize(), (Size{13, 13}));
    EXPECT_EQ(square->GetPixel(4, 4), MakeColorRef(255, 150, 0));
    EXPECT_EQ(square->GetPixel(5, 4), MakeColorRef(20, 90, 40));
    EXPECT_FALSE(resources.LoadBitmap(7003));
    EXPECT_FALSE(resources.LoadBitmap(0));
}

TEST(PngTest, SavedFilesLoadBackExactlyWithoutColourSpaceChunks) {
    char path[] = "/tmp/tabrovo-png-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_NE(fd, -1);
    close(fd);
    ASSERT_TRUE(SavePngFile(SmallPicture(), path));
    const auto loaded = LoadPngFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, SmallPicture());

    const std::vector<std::uint8_t> bytes = ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    for (const char* chunk : {"gAMA", "sRGB", "iCCP", "cHRM"}) {
        EXPECT_EQ(text.find(chunk), std::string::npos) << chunk;
    }
    std::remove(path);
}

TEST(PngTest, DataThatIsNoPngGivesNothing) {
    const std::vector<std::uint8_t> empty;
    EXPECT_FALSE(DecodePng(empty));
    const std::vector<std::uint8_t> garbage(100, 0x42);
    EXPECT_FALSE(DecodePng(garbage));
    // A real file cut short.
    std::vector<std::uint8_t> cut = ReadFile(TABROVO_FIXTURE_DIR "/bitmaps/7002.png");
    ASSERT_GT(cut.size(), 40u);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(DecodePng(cut));
    EXPECT_FALSE(LoadPngFile("/nonexistent/picture.png"));
    EXPECT_FALSE(SavePngFile(Bitmap{}, "/tmp/never-written.png"));
}

} // namespace
} // namespace tabrovo
