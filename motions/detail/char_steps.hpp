// Internal to the motions, not installed: the steps of the keys h, l, 0, $,
// j and k, which modal/motions/motion_table.hpp lists.
//
// Only the byte "\n" is a line break here; moveDownFrom and moveUpFrom take
// columns from the buffer's LineBreaks vectors, and a vector that does not
// describe its piece still gives a position inside the text.
#pragma once

#include <cstdint>
#include <limits>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/detail/byte_scan.hpp"
#include "modal/motions/detail/cursor_lines.hpp"

namespace modal::detail {

inline constexpr unsigned char kNewline = '\n';
inline constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

/// "h": one left; over a "\n" onto the last character of the previous line.
template <class Cursor>
int32_t moveLeftFrom(Cursor& t) {
  const int32_t c = t.position();
  // A cursor at or before the start stays at 0, so "h" always gives a valid
  // cursor, even for one outside the text.
  if (c <= 0) return 0;
  t.prev();
  if (t.get() != kNewline) return subChecked(c, 1);
  if (c >= 2) {
    t.prev();
    if (t.get() != kNewline) return subChecked(c, 2);
  }
  return subChecked(c, 1);
}

/// "l": one right; over a following "\n" onto the next line's first character.
template <class Cursor>
int32_t moveRightFrom(Cursor& t) {
  const int32_t c = t.position();
  if (t.get() == kNewline) return addChecked(c, 1);
  t.next();
  if (!t.valid()) return c;
  if (t.get() == kNewline) return addChecked(c, 2);
  return addChecked(c, 1);
}

/// "0": the start of the cursor's line; a "\n" under the cursor stays.
inline int32_t lineStartFrom(TextCursor& t) {
  const int32_t c = t.position();
  if (t.get() == kNewline) return c;
  return lineStartAt(t);
}

/// "$": the last character of the line (of the next line from a "\n" that
/// ends a non-empty line); n - 1 when no "\n" follows.
inline int32_t lineEndFrom(TextCursor& t) {
  const int32_t c = t.position();
  if (t.get() == kNewline) {
    if (c == 0) return c;
    t.prev();
    if (t.get() == kNewline) return c;
    t.next();
  }
  t.next();
  findForward(t, kNewline, kNoLimit);
  // On the "\n" found, or at n when none follows: either way one before.
  return subChecked(t.position(), 1);
}

/// "j": the same column of the next line, or its last character.
inline int32_t moveDownFrom(TextCursor& t) {
  const int32_t k = columnAt(t);  // 0 <= k <= c, whatever the vectors say
  if (!findForward(t, kNewline, kNoLimit)) return subChecked(t.position(), 1);
  t.next();
  const int32_t first = t.position();  // the first byte of the next line
  // Look at columns 0 .. k of the next line for its end.
  const int64_t span = static_cast<int64_t>(k) + 1;
  if (findForward(t, kNewline, span)) {
    return t.position() == first ? first : subChecked(t.position(), 1);
  }
  if (!t.valid() && t.position() - static_cast<int64_t>(first) < span) {
    return subChecked(t.position(), 1);  // the text ends on that line, before column k
  }
  return addChecked(first, k);  // columns 0 .. k were passed, so first + k is in the text
}

/// "k": the same column of the previous line, or its last character.
inline int32_t moveUpFrom(TextCursor& t) {
  const int32_t c = t.position();
  if (t.get() == kNewline) {
    if (c == 0) return 0;
    t.prev();
    if (t.get() != kNewline) {
      t.next();
      return lineStartAt(t);
    }
    if (c == 1) return 0;
    t.prev();
    if (t.get() == kNewline) return subChecked(c, 1);
    t.next();
    return lineStartAt(t);
  }
  const int32_t k = columnAt(t);
  t.prev();
  if (!findBackward(t, kNewline, kNoLimit)) return 0;
  const int32_t p = t.position();
  if (p == 0) return 0;
  t.prev();
  const int32_t m = columnAt(t);
  // Walk back from p - 1 with a counter m, m - 1, ... until the counter is
  // at most k, stopping early at a "\n" (the line above is shorter).
  const int64_t steps = m > k ? static_cast<int64_t>(m) - k : 0;
  if (findBackward(t, kNewline, steps + 1)) return addChecked(t.position(), 1);
  if (static_cast<int64_t>(p) - 1 - steps < 0) return 0;  // passed the start of the text
  return static_cast<int32_t>(static_cast<int64_t>(p) - 1 - steps);
}

}  // namespace modal::detail
