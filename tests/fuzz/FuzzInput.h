#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabrovo::fuzz {

// Takes values off the front of a fuzzer's input; an exhausted input gives zeros.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint32_t Dword() {
        const std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    std::uint32_t Colour() {
        return static_cast<std::uint32_t>(Byte()) | (static_cast<std::uint32_t>(Byte()) << 8) |
               (static_cast<std::uint32_t>(Byte()) << 16);
    }
    // A number in [low, high].
    int Range(int low, int high) { return low + Word() % (high - low + 1); }
    std::size_t Left() const { return size_ - at_; }
    // The rest of the input as text.
    std::string Rest() {
        std::string text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace tabrovo::fuzz
