// Where the line around a position starts and ends, found by reading the
// bytes of that line only (a piece at a time, by memchr forwards). Only "\n"
// ends a line, as for the motions.
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal {

/// Moves t forward to the next "\n" at or after it, or to the end of the
/// text (position n) when there is none; returns t's new position.
int32_t toLineBreak(TextCursor& t);

/// The position of the "\n" at or after p (0 <= p <= n), or n.
int32_t lineBreakAfter(const TextBuffer& buffer, int32_t p);

/// The start of the line that holds position p (0 <= p <= n): one past the
/// nearest "\n" before p, or 0.
int32_t lineStartOf(const TextBuffer& buffer, int32_t p);

}  // namespace modal
