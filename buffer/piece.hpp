// Str, LineBreaks and Piece: immutable slices of shared storage.
//
// Cutting a prefix or a suffix of either shares the storage and costs O(1)
// (LineBreaks: one binary search); only joinPieces copies, within the join
// bounds of 1024 characters and 32 line breaks.
//
// A Str's storage may also be append-only: bytes are added behind its used
// end and never change once added. A slice that ends at the used end can
// then be extended in place (Str::extended), which is how typing costs O(1)
// per key. The rule that keeps every value immutable: the used end only
// grows, by an atomic claim that succeeds for exactly one of the slices that
// end there; the claimer writes the bytes it claimed before anyone can see
// them, and every slice reads only its own (offset, length). So an old slice
// never sees the bytes appended after it, and two values extending the same
// slice never write over each other: the second claim fails and its bytes go
// to other storage.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/base/shared.hpp"

namespace modal {

struct Piece;

namespace detail {

// The bytes behind a Str: either a string taken over whole (all of it used),
// or a block of `capacity` bytes of which the first `used` are written.
struct StrStorage {
  explicit StrStorage(std::string text);
  StrStorage(std::unique_ptr<char[]> block, int32_t capacity, int32_t used);

  std::string owned;
  std::unique_ptr<char[]> block;
  char* bytes;
  int32_t capacity;
  // Only grows; each growth is a claim of the bytes behind the old value.
  mutable std::atomic<int32_t> used;
};

}  // namespace detail

/// An immutable byte string: a slice (offset, length) of shared storage.
class Str {
 public:
  /// The empty string; allocates nothing.
  Str() = default;
  /// Takes `text` as its own storage; raises SizeError above 2147483647 bytes.
  explicit Str(std::string text);
  /// A copy of the NUL-terminated `text`, so that a string literal can stand
  /// where a Str is expected (`Piece{"abc", {}}`).
  Str(const char* text) : Str(std::string(text)) {}  // NOLINT: implicit on purpose, for literals

  /// A Str of the bytes that `write(char* room, int32_t capacity)` writes
  /// into fresh, uninitialised storage of `capacity` bytes; write returns how
  /// many it wrote (0 .. capacity), and what it raises passes through; it is
  /// not called when capacity is 0. Lets
  /// a file be read straight into its one storage, with no copy and no
  /// zero fill. Raises SubscriptError when capacity < 0 or the count is
  /// outside 0 .. capacity.
  template <class Write>
  static Str written(int32_t capacity, Write write);
  /// A copy of `text` in the calling thread's append-only storage (a block
  /// of 4 KiB shared by the insertions that fit in it; longer texts get a
  /// block of their own), so that later typing can extend it. Raises
  /// SizeError above 2147483647 bytes.
  static Str appendOnly(std::string_view text);
  /// This slice followed by `text`, in place: only when the slice ends at
  /// its storage's used end and the storage has room, and the claim of that
  /// room succeeds (see the file comment); nothing otherwise. O(length of
  /// text).
  std::optional<Str> extended(std::string_view text) const;

  /// The number of bytes.
  int32_t length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  /// The bytes, valid while this Str or a slice of the same storage lives.
  std::string_view view() const noexcept {
    if (length_ == 0) return {};
    return std::string_view(storage_->bytes + offset_, static_cast<std::size_t>(length_));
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
  Str(Shared<detail::StrStorage> storage, int32_t length)
      : storage_(std::move(storage)), length_(length) {}

  Shared<detail::StrStorage> storage_;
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

/// The line breaks of `text` where it follows other text: as above, except
/// that a first byte "\n" is no break when `followsCR` (the text before ends
/// with "\r", whose break it is).
LineBreaks computeLineBreaks(std::string_view text, bool followsCR);

/// A piece whose breaks are computed from its text.
Piece pieceOf(std::string text);

/// True when the two neighbouring pieces may be joined: their lengths add up
/// to at most 1024 (checked first) and their break counts to at most 32.
/// Raises OverflowError when a sum overflows.
bool canJoinPieces(const Piece& a, const Piece& b);

/// One new piece: `earlier`'s text followed by `later`'s, with the breaks of
/// `earlier` followed by those of `later` shifted by `earlier`'s length.
Piece joinPieces(const Piece& earlier, const Piece& later);

template <class Write>
Str Str::written(int32_t capacity, Write write) {
  if (capacity < 0) throwSubscript();
  if (capacity == 0) return Str();
  std::unique_ptr<char[]> block(new char[static_cast<std::size_t>(capacity)]);
  char* room = block.get();
  const int32_t n = write(room, capacity);
  if (n < 0 || n > capacity) throwSubscript();
  if (n == 0) return Str();
  return Str(Shared<detail::StrStorage>::make(std::move(block), capacity, n), n);
}

}  // namespace modal
