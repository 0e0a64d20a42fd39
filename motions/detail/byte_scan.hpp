// Internal to the motions, not installed: scans over the bytes of a text
// through a TextCursor, one piece at a time, so that the inner loops run over
// contiguous bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal::detail {

// True when keep holds for each of the 8 bytes at p. Every byte is tested,
// without a branch between them, so that a run of kept bytes costs one
// branch per 8 bytes instead of one per byte.
template <class Keep>
bool keepsEight(const unsigned char* p, Keep& keep) {
  unsigned all = 1;
  for (int i = 0; i < 8; ++i) all &= static_cast<unsigned>(keep(p[i]));
  return all != 0;
}

// The number of bytes at the start of v for which keep holds.
template <class Keep>
std::size_t keptPrefix(std::string_view v, Keep& keep) {
  const auto* const first = reinterpret_cast<const unsigned char*>(v.data());
  const unsigned char* p = first;
  const unsigned char* const end = first + v.size();
  while (end - p >= 8 && keepsEight(p, keep)) p += 8;
  while (p != end && keep(*p)) ++p;
  return static_cast<std::size_t>(p - first);
}

// The number of bytes at the end of v for which keep holds.
template <class Keep>
std::size_t keptSuffix(std::string_view v, Keep& keep) {
  const auto* const first = reinterpret_cast<const unsigned char*>(v.data());
  const unsigned char* const end = first + v.size();
  const unsigned char* p = end;
  while (p - first >= 8 && keepsEight(p - 8, keep)) p -= 8;
  while (p != first && keep(p[-1])) --p;
  return static_cast<std::size_t>(end - p);
}

/// A forward scan from the byte under a TextCursor (or a PieceCursor). It
/// steps over the bytes of the cursor's piece by index and moves the cursor
/// only at the piece's end, onto the next piece, so that a scan inside one
/// piece costs no call into the cursor; settle() then puts the cursor on the
/// scan's byte.
template <class Cursor>
class ForwardScan {
 public:
  /// A scan from t's position (t may be outside the text).
  explicit ForwardScan(Cursor& t) noexcept : t_(t), v_(t.ahead()) {}

  /// True when there is a byte at position().
  bool valid() const noexcept { return i_ < v_.size(); }
  /// The byte at position(); raises SubscriptError when !valid().
  unsigned char get() const {
    if (!valid()) throwSubscript();
    return static_cast<unsigned char>(v_[i_]);
  }
  /// The position in the whole text.
  int32_t position() const {
    // i_ < v_.size(), the length of a piece (i_ is 0 outside the text).
    return addChecked(t_.position(), static_cast<int32_t>(i_));
  }
  /// Steps to position + 1, as TextCursor::next does.
  void next() {
    if (!valid()) {
      t_.next();
      reload();
    } else if (++i_ == v_.size()) {
      nextPiece();
    }
  }
  /// Steps on while `keep(byte)` holds. True when it stopped on a byte that
  /// fails `keep`; false when the text ended first (the scan is at n).
  template <class Keep>
  bool skip(Keep keep) {
    while (valid()) {
      i_ += keptPrefix(v_.substr(i_), keep);
      if (i_ < v_.size()) return true;
      nextPiece();
    }
    return false;
  }
  /// Puts the cursor at position(); the scan goes on from there.
  void settle() {
    t_.advance(static_cast<int32_t>(i_));  // i_ < v_.size(): inside the piece
    reload();
  }

 private:
  void reload() noexcept {
    v_ = t_.ahead();
    i_ = 0;
  }
  // Onto the first byte of the next piece, or to the end of the text.
  void nextPiece() {
    i_ = 0;  // the cursor still stands at the start of v_
    t_.toNextPiece();
    v_ = t_.ahead();
  }

  Cursor& t_;
  std::string_view v_;  // t_.ahead(): the scan's piece from t_ on
  std::size_t i_ = 0;   // the scan's byte in v_
};

/// A backward scan from the byte under a TextCursor: as ForwardScan, over
/// the bytes of the cursor's piece before it, moving the cursor only at the
/// piece's start, onto the previous piece.
template <class Cursor>
class BackwardScan {
 public:
  /// A scan from t's position (t may be outside the text).
  explicit BackwardScan(Cursor& t) noexcept : t_(t) { reload(); }

  /// True when there is a byte at position().
  bool valid() const noexcept { return i_ < v_.size(); }
  /// The byte at position(); raises SubscriptError when !valid().
  unsigned char get() const {
    if (!valid()) throwSubscript();
    return static_cast<unsigned char>(v_[i_]);
  }
  /// The position in the whole text.
  int32_t position() const noexcept {
    // Inside the piece, which starts at or after 0 (v_ is empty outside the
    // text, i_ then 0).
    const std::size_t back = v_.empty() ? 0 : v_.size() - 1 - i_;
    return static_cast<int32_t>(t_.position() - static_cast<int64_t>(back));
  }
  /// Steps to position - 1, as TextCursor::prev does.
  void prev() {
    if (!valid()) {
      t_.prev();
      reload();
    } else if (i_ == 0) {
      previousPiece();
    } else {
      --i_;
    }
  }
  /// Steps back while `keep(byte)` holds. True when it stopped on a byte that
  /// fails `keep`; false when it passed the start of the text (the scan is at
  /// -1).
  template <class Keep>
  bool skip(Keep keep) {
    while (valid()) {
      const std::size_t kept = keptSuffix(v_.substr(0, i_ + 1), keep);
      if (kept <= i_) {
        i_ -= kept;
        return true;
      }
      previousPiece();
    }
    return false;
  }
  /// Puts the cursor at position(); the scan goes on from there.
  void settle() {
    if (valid()) t_.retreat(static_cast<int32_t>(v_.size() - 1 - i_));  // inside the piece
    reload();
  }

 private:
  // The bytes of t_'s piece through t_'s own, which follows behind() there.
  void reload() noexcept {
    if (t_.valid()) {
      const std::string_view before = t_.behind();
      v_ = std::string_view(before.data(), before.size() + 1);
    } else {
      v_ = {};
    }
    i_ = v_.empty() ? 0 : v_.size() - 1;
  }
  // Onto the last byte of the previous piece, or to -1.
  void previousPiece() {
    t_.retreat(lengthOf(v_.size()));
    reload();
  }

  Cursor& t_;
  std::string_view v_;  // the scan's piece through t_'s byte
  std::size_t i_ = 0;   // the scan's byte in v_
};

/// Advances `t` while `keep(byte)` holds. True when it stopped on a byte that
/// fails `keep` (t is there); false when the text ended first (t is at n).
template <class Cursor, class Keep>
bool forwardWhile(Cursor& t, Keep keep) {
  ForwardScan s(t);
  const bool stopped = s.skip(keep);
  s.settle();
  return stopped;
}

/// Retreats `t` while `keep(byte)` holds. True when it stopped on a byte that
/// fails `keep`; false when it passed the start of the text (t is at -1).
template <class Cursor, class Keep>
bool backwardWhile(Cursor& t, Keep keep) {
  BackwardScan s(t);
  const bool stopped = s.skip(keep);
  s.settle();
  return stopped;
}

/// Looks for `ch` in the next `limit` bytes from t (t's own byte first).
/// True when found (t is on it). False when `limit` bytes were passed (t is
/// `limit` bytes further) or the text ended first (t is at n, !t.valid()).
inline bool findForward(TextCursor& t, unsigned char ch, int64_t limit) {
  return t.findForward(ch, limit);
}

/// Looks for `ch` in the `limit` bytes at and before t, nearest first. True
/// when found (t is on it); false when `limit` bytes were passed (t is
/// `limit` bytes back) or the start was passed (t is at -1).
// The index of the last byte ch in v, or npos: eight bytes at a time (four
// words in a row while none holds ch), the byte loop only over the word that
// holds it. What memchr does forwards, in the standard library's terms.
inline std::size_t lastIndexOf(std::string_view v, unsigned char ch) noexcept {
  constexpr uint64_t kOnes = 0x0101010101010101U;
  constexpr uint64_t kHighs = 0x8080808080808080U;
  const uint64_t pattern = kOnes * ch;
  const char* const first = v.data();
  // True when one of the 8 bytes from `at` is ch: a zero byte of x sets its
  // high bit here, and a set bit never comes without one (a borrow only
  // spreads upwards from a zero byte).
  const auto holds = [first, pattern](std::size_t at) {
    uint64_t w = 0;
    std::memcpy(&w, first + at, sizeof w);
    const uint64_t x = w ^ pattern;
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  std::size_t i = v.size();
  while (i >= 32 && !(holds(i - 8) || holds(i - 16) || holds(i - 24) || holds(i - 32))) i -= 32;
  while (i >= 8 && !holds(i - 8)) i -= 8;
  while (i > 0) {
    --i;
    if (static_cast<unsigned char>(first[i]) == ch) return i;
  }
  return std::string_view::npos;
}

inline bool findBackward(TextCursor& t, unsigned char ch, int64_t limit) {
  while (limit > 0 && t.valid()) {
    if (t.get() == ch) return true;
    --limit;
    std::string_view before = t.behind();
    std::size_t take = before.size();
    if (static_cast<int64_t>(take) > limit) take = static_cast<std::size_t>(limit);
    before = before.substr(before.size() - take);
    const std::size_t hit = lastIndexOf(before, ch);
    const std::size_t i = hit == std::string_view::npos ? 0 : hit + 1;
    if (i > 0) {
      t.retreat(lengthOf(take - i + 1));
      return true;
    }
    t.retreat(lengthOf(take));
    limit -= static_cast<int64_t>(take);
    t.prev();
  }
  return false;
}

}  // namespace modal::detail
