#pragma once

#include <string>

namespace tabrovo {

// Plays a sound file without waiting for it. A file that does not exist or cannot be
// played, or a machine without sound, gives silence and no message.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void PlayAsync(const std::string& path) = 0;
};

} // namespace tabrovo
