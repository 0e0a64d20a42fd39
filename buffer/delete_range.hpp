// Deleting a run of characters at the gap.
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// The buffer without the characters start .. start + count - 1 (as far as
/// they exist). count <= 0 returns the buffer unchanged. Precondition:
/// gapIdx <= start <= gapIdx + length(right head), as moveGapToIdx(buffer,
/// start) leaves it. The vectors of cut pieces are cut with them, never
/// recomputed. No empty piece is left on the left side, and empty pieces met
/// at the start of the deletion are dropped. Raises OverflowError when
/// start + count or a position sum overflows, and SubscriptError when start
/// lies left of the gap while the right side holds a piece.
TextBuffer deleteRange(const TextBuffer& buffer, int32_t count, int32_t start);

namespace detail {

/// What deleteRange(buffer, count, start) gives for a start past the piece
/// after the buffer's gap, from `moved`, which must be moveGapToIdx(buffer,
/// start): the pieces are cut in the tree. For a caller that makes that move
/// itself, before it knows whether it deletes (as "x" does).
TextBuffer deleteAfterMove(const TextBuffer& moved, int32_t count, int32_t start);

}  // namespace detail

}  // namespace modal
