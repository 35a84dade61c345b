#pragma once

#include "app/SoundPlayer.h"

#include <memory>

class QSoundEffect;

namespace tabrovo {

// Sounds through Qt Multimedia. One effect plays at a time; a new one replaces it.
class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void PlayAsync(const std::string& path) override;

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace tabrovo
