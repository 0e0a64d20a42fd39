// Str, LineBreaks and Piece: immutable slices of shared storage.
//
// Cutting a prefix or a suffix of either shares the storage and costs O(1)
// (LineBreaks: one binary search); only joinPieces copies, within the join
// bounds of 1024 characters and 32 line breaks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "modal/base/shared.hpp"

namespace modal {

struct Piece;

/// An immutable byte string: a slice (offset, length) of shared storage.
class Str {
 public:
  /// The empty string; allocates nothing.
  Str() = default;
  /// Takes `text` as its own storage; raises SizeError above 2147483647 bytes.
  explicit Str(std::string text);
  Str(const char* text) : Str(std::string(text)) {}  // NOLINT: literals read naturally in tests

  /// The number of bytes.
  int32_t length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  /// The bytes, valid while this Str or a slice of the same storage lives.
  std::string_view view() const noexcept {
    if (length_ == 0) return {};
    return std::string_view(storage_->data() + offset_, static_cast<std::size_t>(length_));
  }
  /// The byte at i; raises SubscriptError outside 0 .. length() - 1.
  unsigned char at(int32_t i) const;
  /// The first n bytes; raises SubscriptError unless 0 <= n <= length().
  Str prefix(int32_t n) const;
  /// The bytes from offset `from` to the end; raises SubscriptError unless
  /// 0 <= from <= length().
  Str suffix(int32_t from) const;
  /// True when both slices read the same storage (no copy was made).
  bool sharesStorageWith(const Str& other) const noexcept;

  friend bool operator==(const Str& a, const Str& b) noexcept { return a.view() == b.view(); }

 private:
  Shared<std::string> storage_;
  int32_t offset_ = 0;
  int32_t length_ = 0;
};

/// The ascending positions of one piece's line breaks, relative to the start
/// of that piece; an immutable slice of a shared vector. Element i is
/// storage[offset + i] - bias, so a suffix shifts its elements without copying.
class LineBreaks {
 public:
  /// No breaks; allocates nothing.
  LineBreaks() = default;
  explicit LineBreaks(std::vector<int32_t> positions);
  LineBreaks(std::initializer_list<int32_t> positions)
      : LineBreaks(std::vector<int32_t>(positions)) {}

  /// The break count.
  int32_t count() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  /// Element i; raises SubscriptError outside 0 .. count() - 1.
  int32_t operator[](int32_t i) const;
  /// The last element; raises SubscriptError when empty.
  int32_t last() const;
  /// The index of the largest element <= x, or -1 when there is none
  /// (binary search; the elements must be ascending).
  int32_t indexOfLastAtMost(int32_t x) const;
  /// The elements < o, shared (binary search).
  LineBreaks prefixBefore(int32_t o) const;
  /// The elements >= e, each decreased by e, shared (binary search). Raises
  /// OverflowError when the shift overflows.
  LineBreaks suffixFrom(int32_t e) const;
  /// The elements as a plain vector (for tests and diagnostics).
  std::vector<int32_t> toVector() const;
  /// True when both slices read the same storage (no copy was made).
  bool sharesStorageWith(const LineBreaks& other) const noexcept;

  friend bool operator==(const LineBreaks& a, const LineBreaks& b);
  // Reads the storage directly to combine two vectors.
  friend Piece joinPieces(const Piece& earlier, const Piece& later);

 private:
  Shared<std::vector<int32_t>> storage_;
  int32_t offset_ = 0;
  int32_t length_ = 0;
  int32_t bias_ = 0;
};

/// One piece of a text together with the positions of its line breaks.
/// Nothing checks that `breaks` describes `text`: whoever makes a piece
/// decides its breaks.
struct Piece {
  Str text;
  LineBreaks breaks;

  friend bool operator==(const Piece& a, const Piece& b) {
    return a.text == b.text && a.breaks == b.breaks;
  }
};

/// The line breaks of `text`: every LF, every lone CR, and a CR followed by
/// LF once, at the CR.
LineBreaks computeLineBreaks(std::string_view text);

/// A piece whose breaks are computed from its text.
Piece pieceOf(std::string text);

/// True when the two neighbouring pieces may be joined: their lengths add up
/// to at most 1024 (checked first) and their break counts to at most 32.
/// Raises OverflowError when a sum overflows.
bool canJoinPieces(const Piece& a, const Piece& b);

/// One new piece: `earlier`'s text followed by `later`'s, with the breaks of
/// `earlier` followed by those of `later` shifted by `earlier`'s length.
Piece joinPieces(const Piece& earlier, const Piece& later);

}  // namespace modal
