// Internal to the motions, not installed: the line queries of
// modal/buffer/line_queries.hpp asked for the byte under a TextCursor.
#pragma once

#include <algorithm>
#include <cstdint>

#include "modal/base/checked.hpp"
#include "modal/buffer/line_queries.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal::detail {

/// The column of the byte under t, from the vectors, kept in 0 ..
/// t.position(). Vectors that describe their pieces (ascending, inside the
/// piece) always give a column in that range, so the bound changes nothing
/// for them; a vector that does not (unsorted, negative, repeated or past its
/// piece) gives any number, and the bound keeps the steps that count columns
/// inside the text.
inline int32_t columnAt(const TextCursor& t) {
  const int32_t column = columnOf(t.position(), t.piecesBefore(), t.piece().breaks, t.offset());
  return std::clamp(column, 0, t.position());
}

/// The start of the line that holds the byte under t: one past the nearest
/// "\n" before it, or 0.
inline int32_t lineStartAt(const TextCursor& t) {
  return lineStartBefore(t.piecesBefore(), subChecked(t.position(), 1), t.piece(), t.offset() - 1);
}

}  // namespace modal::detail
