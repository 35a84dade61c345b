#include "platform/wayland/FrameSource.h"

#include <algorithm>
#include <cmath>

namespace tabrovo {

int ScalePercentOf(Size frame, Size logical) {
    const int framePixels = std::max(frame.width, frame.height);
    const int logicalUnits = std::max(logical.width, logical.height);
    if (framePixels <= 0 || logicalUnits <= 0) {
        return 100;
    }
    return static_cast<int>(std::lround(100.0 * framePixels / logicalUnits));
}

} // namespace tabrovo
