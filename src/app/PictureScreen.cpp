#include "app/PictureScreen.h"

#include "platform/png/PngCodec.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tabrovo {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, the header chunk's length and type, and its width and height.
constexpr std::size_t kHeaderBytes = 24;
// Far more than the PNG of any screen; a larger file is not read into memory.
constexpr std::uintmax_t kMaxFileBytes = 512u << 20;

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

PictureScreen::PictureScreen(Bitmap picture, std::string name)
    : frames_(std::move(picture)), windows_(frames_), named_(windows_, std::move(name)),
      capture_(frames_), input_(
                             [this] {
                                 return frames_.FrameSize().value_or(Size{0, 0});
                             },
                             "a picture file is read, never pressed on") {}

bool PictureScreen::PictureFrames::ReadNewest(const std::function<void(const FrameView&)>& read) {
    if (picture_.IsEmpty()) {
        return false;
    }
    const FrameView frame{reinterpret_cast<const std::uint8_t*>(picture_.Data()),
                          picture_.Width(),
                          picture_.Height(),
                          picture_.Width() * 4,
                          PixelOrder::BGRx,
                          false};
    read(frame);
    return true;
}

std::optional<Bitmap> LoadScreenshot(const std::string& path, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(path, error)) {
        reason = "'" + path + "': no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(path, error)) {
        reason = "'" + path + "' is not a file";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = "'" + path + "' cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    // The header alone comes first: what the file claims to be and its size are judged
    // before anything else is read, so that a small file declaring a huge picture, or a huge
    // file of anything, costs no memory.
    std::vector<std::uint8_t> data(kHeaderBytes);
    file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (file.bad()) {
        reason = "'" + path + "' cannot be read";
        return std::nullopt;
    }
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got < kPngSignature.size() ||
        std::memcmp(data.data(), kPngSignature.data(), kPngSignature.size()) != 0) {
        reason = "'" + path + "' is not a PNG image";
        return std::nullopt;
    }
    if (got < kHeaderBytes || std::memcmp(data.data() + 12, "IHDR", 4) != 0) {
        reason = "'" + path + "' is a damaged PNG image (" +
                 (got < kHeaderBytes ? "its header ends after " + std::to_string(got) + " bytes"
                                     : std::string("it does not start with its header")) +
                 ")";
        return std::nullopt;
    }
    const std::uint32_t width = BigEndian(data.data() + 16);
    const std::uint32_t height = BigEndian(data.data() + 20);
    if (width == 0 || height == 0 || width > kMaxScreenshotSide || height > kMaxScreenshotSide ||
        std::int64_t{width} * height > kMaxScreenshotPixels) {
        reason = "'" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, which no screen is (at most " +
                 std::to_string(kMaxScreenshotSquareSide) + " x " +
                 std::to_string(kMaxScreenshotSquareSide) + " pixels, " +
                 std::to_string(kMaxScreenshotSide) + " a side)";
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxFileBytes) {
        reason = "'" + path + "' is too large for a screenshot";
        return std::nullopt;
    }
    data.insert(data.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        reason = "'" + path + "' cannot be read";
        return std::nullopt;
    }
    std::string why;
    auto picture = DecodePng(data, &why);
    if (!picture) {
        reason = "'" + path + "' is a damaged PNG image (" + why + ")";
        return std::nullopt;
    }
    return picture;
}

} // namespace tabrovo
