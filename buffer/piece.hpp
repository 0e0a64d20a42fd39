// Str, LineBreaks and Piece: immutable slices of shared storage.
//
// Cutting a prefix or a suffix of either shares the storage and costs O(1)
// (LineBreaks: one binary search); only joinPieces copies, within the join
// bounds of 1024 characters and 32 line breaks.
//
// A storage is one block: its reference count, then its bytes (or break
// positions) (see SharedBlock). So the address of a slice's bytes follows
// from its handle and offset, with no load: a scan asks for the bytes of
// the pieces ahead of it while it reads the current one, wherever their
// storages lie. The price is one copy of a string given to Str or pieceOf.
//
// A storage may also be append-only: bytes (or break positions) are added
// behind its used end and never change once added. A slice that ends at the
// used end can then be extended in place (Str::extended,
// LineBreaks::extended), which is how typing costs O(1) per key, line
// breaks included. The rule that keeps every value immutable: the used end only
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
#include <utility>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/base/shared_block.hpp"

namespace modal {

struct Piece;

namespace detail {

// The head of a block of a Str's bytes or of break positions: `capacity`
// elements follow it, of which the first `used` are written.
struct AppendHead {
  AppendHead(int32_t size, int32_t filled) : capacity(size), used(filled) {}
  // A block holds `capacity` elements: its size follows from the head, so
  // that a small one can go back to the cache of its size.
  static constexpr bool kCountsElements = true;

  int32_t capacity;
  // Only grows; each growth is a claim of the bytes behind the old value.
  std::atomic<int32_t> used;
};

}  // namespace detail

/// An immutable byte string: a slice (offset, length) of shared storage.
class Str {
 public:
  /// The empty string; allocates nothing.
  Str() = default;
  Str(const Str&) = default;
  Str& operator=(const Str&) = default;
  /// A moved-from Str is the empty string.
  Str(Str&& other) noexcept
      : storage_(std::move(other.storage_)),
        offset_(std::exchange(other.offset_, 0)),
        length_(std::exchange(other.length_, 0)) {}
  Str& operator=(Str&& other) noexcept {
    Str moved(std::move(other));
    std::swap(storage_, moved.storage_);
    std::swap(offset_, moved.offset_);
    std::swap(length_, moved.length_);
    return *this;
  }
  ~Str() = default;
  /// A copy of `text` in storage of its own; raises SizeError above
  /// 2147483647 bytes.
  explicit Str(std::string_view text);
  /// A copy of the NUL-terminated `text`, so that a string literal can stand
  /// where a Str is expected (`Piece{"abc", {}}`).
  Str(const char* text)
      : Str(std::string_view(text)) {}  // NOLINT: implicit on purpose, for literals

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
  /// extended(text) made in this Str itself: true when it grew, false
  /// (unchanged) when extended would give nothing. No reference is taken.
  bool growInPlace(std::string_view text);

  /// The number of bytes.
  int32_t length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  /// The bytes, valid while this Str or a slice of the same storage lives.
  std::string_view view() const noexcept {
    if (length_ == 0) return {};
    return std::string_view(storage_.data() + offset_, static_cast<std::size_t>(length_));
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
  using Storage = SharedBlock<detail::AppendHead, char>;

  Str(Storage storage, int32_t length) : storage_(std::move(storage)), length_(length) {}
  // Claims room for `text` behind the slice and writes it there: what
  // extended and growInPlace share.
  bool writeBehind(std::string_view text) const;

  // The bytes lie in the storage's own block, so their address follows from
  // the handle and the offset alone (see SharedBlock).
  Storage storage_;
  int32_t offset_ = 0;
  int32_t length_ = 0;
};

/// The ascending positions of one piece's line breaks, relative to the start
/// of that piece; an immutable slice of a shared array. Element i is
/// storage[offset + i] - bias, so a suffix shifts its elements without copying.
class LineBreaks {
 public:
  /// No breaks; allocates nothing.
  LineBreaks() = default;
  LineBreaks(const LineBreaks&) = default;
  LineBreaks& operator=(const LineBreaks&) = default;
  /// A moved-from LineBreaks holds no breaks.
  LineBreaks(LineBreaks&& other) noexcept
      : storage_(std::move(other.storage_)),
        offset_(std::exchange(other.offset_, 0)),
        length_(std::exchange(other.length_, 0)),
        bias_(std::exchange(other.bias_, 0)) {}
  LineBreaks& operator=(LineBreaks&& other) noexcept {
    LineBreaks moved(std::move(other));
    std::swap(storage_, moved.storage_);
    std::swap(offset_, moved.offset_);
    std::swap(length_, moved.length_);
    std::swap(bias_, moved.bias_);
    return *this;
  }
  ~LineBreaks() = default;
  explicit LineBreaks(std::vector<int32_t> positions);
  LineBreaks(std::initializer_list<int32_t> positions)
      : LineBreaks(std::vector<int32_t>(positions)) {}
  /// The `count` elements that `write(int32_t* room)` writes into fresh,
  /// uninitialised storage of that size (it must write all of them); what
  /// it raises passes through, and it is not called when count is 0. Raises
  /// SubscriptError when count < 0.
  template <class Write>
  static LineBreaks written(int32_t count, Write write);

  /// A copy of `breaks` in the calling thread's append-only storage (a
  /// block of 256 elements shared by the copies that fit in it; longer ones
  /// get a block of their own), so that a later insertion can extend it.
  static LineBreaks appendOnly(const LineBreaks& breaks);
  /// The elements of `first` followed by those of `more`, each increased by
  /// `shift`, copied as appendOnly copies. Raises OverflowError when a
  /// shifted element does not fit in int32_t.
  static LineBreaks appendOnly(const LineBreaks& first, const LineBreaks& more, int32_t shift);
  /// This slice followed by the elements of `more`, each increased by
  /// `shift`, in place: only when the slice ends at its storage's used end
  /// and the storage has room, and the claim of that room succeeds (the rule
  /// of Str::extended). An empty slice has no storage to extend: it gets
  /// appendOnly's copy of the shifted elements. Nothing otherwise, or when a
  /// shifted element (or the value the slice stores for it) does not fit in
  /// int32_t. O(count of more); the caller keeps the elements ascending.
  std::optional<LineBreaks> extended(const LineBreaks& more, int32_t shift) const;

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
  /// The first n elements, shared: what prefixBefore gives when n of them
  /// are < o, in O(1). Raises SubscriptError unless 0 <= n <= count().
  LineBreaks first(int32_t n) const;
  /// True when this slice is the first count() elements of `other`, read
  /// from the same storage as `other` reads them (an empty one is the start
  /// of any): first(count()) of `other` gives the same slice.
  bool startsSliceOf(const LineBreaks& other) const noexcept;
  /// The elements >= e, each decreased by e, shared (binary search). Raises
  /// OverflowError when the shift overflows.
  LineBreaks suffixFrom(int32_t e) const;
  /// The elements as a plain vector (for tests and diagnostics).
  std::vector<int32_t> toVector() const;
  /// True when both slices read the same storage (no copy was made).
  bool sharesStorageWith(const LineBreaks& other) const noexcept;

  friend bool operator==(const LineBreaks& a, const LineBreaks& b);
  // Reads the storage directly to combine two arrays.
  friend Piece joinPieces(const Piece& earlier, const Piece& later);
  // Reads the storage's address to ask for its lines.
  friend void prefetchCut(const Piece& piece, int32_t o) noexcept;

 private:
  // The elements lie in the storage's own block (see SharedBlock); the
  // storage may be append-only, by the rule of Str's (see the file comment).
  using Storage = SharedBlock<detail::AppendHead, int32_t>;

  // `more`'s elements increased by `shift`, in the calling thread's
  // append-only storage.
  static LineBreaks appended(const LineBreaks& more, int32_t shift);
  // `first`'s elements followed by `more`'s increased by `shift`, there.
  static LineBreaks appended(const LineBreaks& first, const LineBreaks& more, int32_t shift);

  LineBreaks(Storage storage, int32_t length) : storage_(std::move(storage)), length_(length) {}

  Storage storage_;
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
/// LF once, at the CR. A text of 16 MiB or more is scanned in parts on up
/// to eight threads (no more than the cores), joined before it returns; the
/// result is the same.
LineBreaks computeLineBreaks(std::string_view text);

/// True when `text` holds a "\r" or a "\n": a byte by byte look, for the
/// few bytes an edit mostly inserts.
inline bool holdsBreakByte(std::string_view text) noexcept {
  for (const char c : text) {
    if (c == '\r' || c == '\n') return true;
  }
  return false;
}

/// The line breaks of `text` where it follows other text: as above, except
/// that a first byte "\n" is no break when `followsCR` (the text before ends
/// with "\r", whose break it is).
LineBreaks computeLineBreaks(std::string_view text, bool followsCR);

/// A piece of a copy of `text`, whose breaks are computed from it in the
/// same pass (in parallel, as computeLineBreaks, for a long text).
Piece pieceOf(std::string text);

/// True when the two neighbouring pieces may be joined: their lengths add up
/// to at most 1024 (checked first) and their break counts to at most 32.
/// Raises OverflowError when a sum overflows.
bool canJoinPieces(const Piece& a, const Piece& b);

/// Inserted text as typing places it after `before`, the piece that ends
/// where it goes (null: none).
struct PlacedText {
  Piece piece;
  /// True: `piece` takes `before`'s place: `before` grown in place, bytes
  /// and breaks (see Str::extended and LineBreaks::extended), or, where it
  /// cannot grow and both together hold at most 64 bytes, a copy of its
  /// bytes and breaks followed by the text's in append-only storage. False:
  /// `piece` is the text alone, a piece of its own in append-only storage
  /// (its bytes behind `before`'s when only those could be added). Either
  /// way later typing can grow it.
  bool grown = false;
};
/// `text` with its breaks `breaks` placed after `before`: the one rule that
/// every insertion follows. It copies at most 64 bytes of `before`.
PlacedText placeText(const Piece* before, std::string_view text, const LineBreaks& breaks);

/// One new piece: `earlier`'s text followed by `later`'s, with the breaks of
/// `earlier` followed by those of `later` shifted by `earlier`'s length.
Piece joinPieces(const Piece& earlier, const Piece& later);

/// Asks for the lines that a cut of `piece` at offset o (0 <= o <
/// length) reads: the byte there and, of its breaks, both ends and where an
/// even spread puts o, which the break search reads first. Reads nothing
/// itself: called as soon as a piece is found, the misses overlap.
void prefetchCut(const Piece& piece, int32_t o) noexcept;

template <class Write>
Str Str::written(int32_t capacity, Write write) {
  if (capacity < 0) throwSubscript();
  if (capacity == 0) return Str();
  Storage block = Storage::make(static_cast<std::size_t>(capacity), capacity, 0);
  const int32_t n = write(block.data(), capacity);
  if (n < 0 || n > capacity) throwSubscript();
  if (n == 0) return Str();
  block.head().used.store(n, std::memory_order_relaxed);
  return Str(std::move(block), n);
}

template <class Write>
LineBreaks LineBreaks::written(int32_t count, Write write) {
  if (count < 0) throwSubscript();
  if (count == 0) return LineBreaks();
  Storage block = Storage::make(static_cast<std::size_t>(count), count, count);
  write(block.data());
  return LineBreaks(std::move(block), count);
}

}  // namespace modal
