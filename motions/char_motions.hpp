// Motion steps of the keys h, l, 0, $, j and k.
//
// Each step takes a buffer and a cursor c with 0 <= c < n (n the length of
// the text) and returns the new cursor before the end-of-text rule. Only the
// byte "\n" is a line break here; moveDown and moveUp take columns from the
// buffer's LineBreaks vectors. A step reads the bytes it passes over and no
// others, so it is cheapest right after moveGapToIdx(buffer, c); the result
// never depends on how the text is cut into pieces. Reading outside the text
// raises SubscriptError (which cannot happen for 0 <= c < n).
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// "h": one left; over a "\n" onto the last character of the previous line.
int32_t moveLeft(const TextBuffer& buffer, int32_t c);
/// "l": one right; over a following "\n" onto the next line's first character.
int32_t moveRight(const TextBuffer& buffer, int32_t c);
/// "0": the start of the cursor's line; a "\n" under the cursor stays.
int32_t lineStart(const TextBuffer& buffer, int32_t c);
/// "$": the last character of the line (of the next line from a "\n" that
/// ends a non-empty line); n - 1 when no "\n" follows.
int32_t lineEnd(const TextBuffer& buffer, int32_t c);
/// "j": the same column of the next line, or its last character.
int32_t moveDown(const TextBuffer& buffer, int32_t c);
/// "k": the same column of the previous line, or its last character.
int32_t moveUp(const TextBuffer& buffer, int32_t c);

}  // namespace modal
