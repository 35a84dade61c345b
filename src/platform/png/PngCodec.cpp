#include "platform/png/PngCodec.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <png.h>
#include <vector>

namespace tabrovo {
namespace {

// Owns a libpng simplified-API image so that every exit path frees it.
class PngImage {
public:
    PngImage() {
        image_.version = PNG_IMAGE_VERSION;
        image_.opaque = nullptr;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }
    png_image* operator->() { return &image_; }

private:
    png_image image_{};
};

// Refuse pictures no screen could show; this keeps a corrupt header from asking for
// gigabytes.
constexpr auto kMaxSide = static_cast<png_uint_32>(kMaxPictureSide);

} // namespace

std::optional<Bitmap> DecodePng(std::span<const std::uint8_t> data, std::string* reason) {
    const auto fail = [reason](std::string why) -> std::optional<Bitmap> {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return std::nullopt;
    };
    if (data.empty()) {
        return fail("no data");
    }
    PngImage image;
    if (!png_image_begin_read_from_memory(image.get(), data.data(), data.size())) {
        return fail(image->message);
    }
    if (image->width == 0 || image->height == 0 || image->width > kMaxSide ||
        image->height > kMaxSide) {
        return fail("size " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                    " out of range");
    }
    // BGRA matches the bitmap's memory order; the alpha byte is cleared below.
    image->format = PNG_FORMAT_BGRA;
    Bitmap bitmap(static_cast<int>(image->width), static_cast<int>(image->height));
    if (!png_image_finish_read(image.get(), nullptr, bitmap.Data(),
                               static_cast<png_int_32>(image->width * 4), nullptr)) {
        return fail(image->message);
    }
    const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * bitmap.Height();
    std::uint32_t* pixels = bitmap.Data();
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] &= 0x00FFFFFFu;
    }
    return bitmap;
}

std::optional<Bitmap> LoadPngFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    return DecodePng(data);
}

namespace {

// Writes rows of blue, green, red bytes as an RGB PNG. The classic libpng interface is used
// because the simplified one always adds an sRGB chunk, and the program's pictures must
// carry no colour-space information that a browser would act on. Nothing with a destructor
// may live in this function: libpng reports errors by longjmp.
bool WriteRgbPng(std::FILE* file, int width, int height, std::uint8_t** rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool SavePngFile(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.IsEmpty()) {
        return false;
    }
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* target = pixels.data() + static_cast<std::size_t>(y) * width * 3;
        rows[static_cast<std::size_t>(y)] = target;
        const std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            *target++ = static_cast<std::uint8_t>(row[x]);
            *target++ = static_cast<std::uint8_t>(row[x] >> 8);
            *target++ = static_cast<std::uint8_t>(row[x] >> 16);
        }
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = WriteRgbPng(file.get(), width, height, rows.data());
    return written && std::fflush(file.get()) == 0;
}

} // namespace tabrovo
