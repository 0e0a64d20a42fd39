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

/// Advances `t` while `keep(byte)` holds. True when it stopped on a byte that
/// fails `keep` (t is there); false when the text ended first (t is at n).
template <class Keep>
bool forwardWhile(TextCursor& t, Keep keep) {
  while (t.valid()) {
    const std::string_view v = t.ahead();
    const std::size_t i = keptPrefix(v, keep);
    if (i < v.size()) {
      t.advance(lengthOf(i));
      return true;
    }
    t.toNextPiece();
  }
  return false;
}

/// Retreats `t` while `keep(byte)` holds. True when it stopped on a byte that
/// fails `keep`; false when it passed the start of the text (t is at -1).
template <class Keep>
bool backwardWhile(TextCursor& t, Keep keep) {
  while (t.valid()) {
    if (!keep(t.get())) return true;
    const std::string_view before = t.behind();
    const std::size_t i = before.size() - keptSuffix(before, keep);
    if (i > 0) {
      t.retreat(lengthOf(before.size() - i + 1));
      return true;
    }
    t.retreat(lengthOf(before.size()));
    t.prev();
  }
  return false;
}

/// Looks for `ch` in the next `limit` bytes from t (t's own byte first).
/// True when found (t is on it). False when `limit` bytes were passed (t is
/// `limit` bytes further) or the text ended first (t is at n, !t.valid()).
inline bool findForward(TextCursor& t, unsigned char ch, int64_t limit) {
  while (limit > 0 && t.valid()) {
    std::string_view v = t.ahead();
    const bool clipped = static_cast<int64_t>(v.size()) > limit;
    if (clipped) v = v.substr(0, static_cast<std::size_t>(limit));
    const void* hit = std::memchr(v.data(), ch, v.size());
    if (hit != nullptr) {
      t.advance(lengthOf(static_cast<std::size_t>(static_cast<const char*>(hit) - v.data())));
      return true;
    }
    if (clipped) {
      t.advance(lengthOf(v.size()));
    } else {
      t.toNextPiece();
    }
    limit -= static_cast<int64_t>(v.size());
  }
  return false;
}

/// Looks for `ch` in the `limit` bytes at and before t, nearest first. True
/// when found (t is on it); false when `limit` bytes were passed (t is
/// `limit` bytes back) or the start was passed (t is at -1).
inline bool findBackward(TextCursor& t, unsigned char ch, int64_t limit) {
  while (limit > 0 && t.valid()) {
    if (t.get() == ch) return true;
    --limit;
    std::string_view before = t.behind();
    std::size_t take = before.size();
    if (static_cast<int64_t>(take) > limit) take = static_cast<std::size_t>(limit);
    before = before.substr(before.size() - take);
    std::size_t i = take;
    while (i > 0 && static_cast<unsigned char>(before[i - 1]) != ch) --i;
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
