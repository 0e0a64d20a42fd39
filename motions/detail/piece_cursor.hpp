// Internal to the motions, not installed: a cursor over the bytes of one
// piece, on which the steps that read only a few bytes run without a
// TextCursor (whose making costs a descent of the buffer's tree).
#pragma once

#include <cstdint>
#include <string_view>

namespace modal::detail {

/// A cursor over `bytes`, the bytes of the text from position `start` on, as
/// far as a step stays inside them: it reads, steps and scans as a
/// TextCursor on the whole text would there. A step onto a byte outside
/// them leaves it (left() then true) where the text may go on or end: the
/// cursor stops there, reads no byte and reads as outside the text, so
/// that a step run on it ends, with a result that means nothing. The caller
/// keeps start + bytes.size() <= INT32_MAX.
class PieceCursor {
 public:
  /// A cursor at `position`, start <= position < start + bytes.size().
  PieceCursor(std::string_view bytes, int32_t start, int32_t position) noexcept
      : bytes_(bytes),
        size_(static_cast<int64_t>(bytes.size())),
        start_(start),
        offset_(int64_t{position} - start) {}

  /// True once a step went outside the bytes: what the step gave is unknown.
  bool left() const noexcept { return offset_ < 0 || offset_ >= size_; }

  int32_t position() const noexcept { return static_cast<int32_t>(start_ + offset_); }
  bool valid() const noexcept { return !left(); }
  unsigned char get() const noexcept {
    return left() ? 0 : static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset_)]);
  }
  void next() noexcept { advance(1); }
  void prev() noexcept { retreat(1); }
  std::string_view ahead() const noexcept {
    return left() ? std::string_view{} : bytes_.substr(static_cast<std::size_t>(offset_));
  }
  std::string_view behind() const noexcept {
    return left() ? std::string_view{} : bytes_.substr(0, static_cast<std::size_t>(offset_));
  }
  // Once outside, the cursor stays where it left: it is one byte past either
  // end, so its position lies within [start - 1, start + size].
  void advance(int32_t k) noexcept {
    if (left()) return;
    offset_ = k >= 0 && k < size_ - offset_ ? offset_ + k : size_;
  }
  void retreat(int32_t k) noexcept {
    if (left()) return;
    offset_ = k >= 0 && k <= offset_ ? offset_ - k : -1;
  }
  void toNextPiece() noexcept {
    if (!left()) offset_ = size_;
  }

 private:
  std::string_view bytes_;
  int64_t size_;
  int64_t start_;
  int64_t offset_;
};

}  // namespace modal::detail
