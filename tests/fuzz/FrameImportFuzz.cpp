// The checks of a PipeWire buffer before its pixels are read, on buffers of every size with
// chunks at any offset, of any size and stride, for pictures of any size and format. A buffer
// taken as a frame is then read whole as the program reads the screen: every row must lie in
// the buffer's memory (AddressSanitizer watches the reading), and every other buffer is
// dropped.

#include "FuzzInput.h"
#include "platform/wayland/FrameImport.h"
#include "platform/wayland/StreamCapture.h"

#include <cstdlib>
#include <memory>
#include <spa/param/video/raw.h>

namespace {

// A number that is most often small, sometimes anything at all.
std::uint32_t Number(tabrovo::fuzz::FuzzInput& input, std::uint32_t small) {
    const std::uint8_t kind = input.Byte();
    return kind < 224 ? input.Word() % small : input.Dword();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tabrovo;
    fuzz::FuzzInput input(data, size);
    // The buffer's memory, exactly as large as it says: a byte read past it is an error.
    const std::uint32_t maxSize = input.Word() % 8193;
    StreamBuffer buffer;
    buffer.maxSize = maxSize;
    buffer.offset = Number(input, 4096);
    buffer.size = Number(input, 8192);
    const std::uint32_t stride = Number(input, 512);
    buffer.stride = static_cast<std::int32_t>(input.Byte() < 32 ? -stride : stride);
    const std::uint8_t flags = input.Byte();
    buffer.corrupted = (flags & 1) != 0;
    StreamFormat format;
    format.width = Number(input, 96);
    format.height = Number(input, 96);
    const std::uint32_t formats[] = {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                     SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                                     SPA_VIDEO_FORMAT_I420, input.Dword()};
    format.videoFormat = formats[input.Byte() % 6];

    const std::unique_ptr<std::uint8_t[]> memory(new std::uint8_t[maxSize]);
    for (std::uint32_t i = 0; i < maxSize; ++i) {
        memory[i] = input.Byte();
    }
    buffer.data = (flags & 2) != 0 ? nullptr : memory.get();

    const ImportedFrame imported = ImportFrame(buffer, format);
    if (imported.fault != FrameFault::None) {
        if (imported.view.pixels != nullptr) {
            std::abort();
        }
        return 0;
    }
    const FrameView& view = imported.view;
    const std::ptrdiff_t begin = view.pixels - memory.get();
    const std::ptrdiff_t end =
        begin + static_cast<std::ptrdiff_t>(view.height - 1) * view.stride + view.width * 4;
    if (buffer.data == nullptr || begin < 0 || end > static_cast<std::ptrdiff_t>(maxSize) ||
        view.width <= 0 || view.height <= 0 || view.stride < view.width * 4) {
        std::abort();
    }
    // The whole frame, and a rectangle across its bottom-right corner, as the program copies
    // them.
    Bitmap picture;
    picture.Reshape(view.width, view.height);
    CopyFrameRect(view, {0, 0}, {0, 0, view.width, view.height}, picture);
    picture.Reshape(9, 7);
    CopyFrameRect(view, {0, 0}, {view.width - 4, view.height - 3, view.width + 5, view.height + 4},
                  picture);
    return 0;
}
