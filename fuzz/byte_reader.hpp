// Reads a fuzzer input front to back as small numbers and byte strings.
// Past the end every read gives 0 and the empty string, so any input, even a
// truncated one, decodes to some program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace modal::fuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  /// True while unread bytes remain.
  bool more() const noexcept { return pos_ < size_; }

  /// The next byte, or 0 past the end.
  uint8_t byte() noexcept { return pos_ < size_ ? data_[pos_++] : 0; }

  /// A number in 0 .. bound - 1 from the next byte (bound in 1 .. 256).
  int32_t below(int32_t bound) noexcept { return static_cast<int32_t>(byte()) % bound; }

  /// A little-endian 16-bit number.
  int32_t u16() noexcept {
    const int32_t lo = byte();
    return lo | (static_cast<int32_t>(byte()) << 8);
  }

  /// The next `n` bytes (fewer at the end).
  std::string bytes(std::size_t n) {
    std::string out;
    while (n-- > 0 && pos_ < size_) out.push_back(static_cast<char>(data_[pos_++]));
    return out;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace modal::fuzz
