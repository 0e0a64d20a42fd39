// The motion steps by name, each a function (buffer, c) -> new cursor.
//
// Every one runs the step of its row in the motion table (motion_table.hpp)
// on a cursor at c, for 0 <= c < n (n the length of the text), and returns
// the result before the end-of-text rule; see Motion for what a step reads.
// They are cheapest right after moveGapToIdx(buffer, c).
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"
#include "modal/motions/motion_table.hpp"

namespace modal {

/// The step of `kind` from c: the row's step on a cursor at c.
int32_t stepFrom(MotionKind kind, const TextBuffer& buffer, int32_t c);

/// "h": one left; over a "\n" onto the last character of the previous line.
inline int32_t moveLeft(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::moveLeft, b, c);
}
/// "l": one right; over a following "\n" onto the next line's first character.
inline int32_t moveRight(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::moveRight, b, c);
}
/// "j": the same column of the next line, or its last character.
inline int32_t moveDown(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::moveDown, b, c);
}
/// "k": the same column of the previous line, or its last character.
inline int32_t moveUp(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::moveUp, b, c);
}
/// "0": the start of the cursor's line; a "\n" under the cursor stays.
inline int32_t lineStart(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::lineStart, b, c);
}
/// "$": the last character of the line; n - 1 when no "\n" follows.
inline int32_t lineEnd(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::lineEnd, b, c);
}
/// "w": the start of the next word.
inline int32_t nextWordStart(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::nextWordStart, b, c);
}
/// "W": the start of the next blank-separated word.
inline int32_t nextBigWordStart(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::nextBigWordStart, b, c);
}
/// "b": the start of this or the previous word.
inline int32_t prevWordStart(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::prevWordStart, b, c);
}
/// "B": the start of this or the previous blank-separated word.
inline int32_t prevBigWordStart(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::prevBigWordStart, b, c);
}
/// "e": the end of this or the next word.
inline int32_t wordEnd(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::wordEnd, b, c);
}
/// "E": the end of this or the next blank-separated word.
inline int32_t bigWordEnd(const TextBuffer& b, int32_t c) {
  return stepFrom(MotionKind::bigWordEnd, b, c);
}

}  // namespace modal
