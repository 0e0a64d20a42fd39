// The motion steps: one per motion key, each on a TextCursor.
//
// A step starts from the byte under t (c = t.position(), 0 <= c < n, n the
// length of the text) and returns the new cursor before the end-of-text rule.
// It reads the bytes it passes over and no others, so it is cheapest on a
// cursor made right after moveGapToIdx(buffer, c), and it leaves t on or next
// to the last byte it read, so that a caller can go on from there instead of
// walking from the gap again. The result never depends on how the text is
// cut into pieces. Reading outside the text raises SubscriptError (which
// cannot happen for 0 <= c < n).
//
// Only the byte "\n" is a line break for the steps; moveDownFrom and
// moveUpFrom take columns from the buffer's LineBreaks vectors, and a vector
// that does not describe its piece still gives a position inside the text. The word
// steps never look at the vectors (a line break is white space).
//
// The keys that run them are listed in modal/normal/motion_table.hpp.
#pragma once

#include <cstdint>

#include "modal/buffer/text_cursor.hpp"

namespace modal {

/// "h": one left; over a "\n" onto the last character of the previous line.
int32_t moveLeftFrom(TextCursor& t);
/// "l": one right; over a following "\n" onto the next line's first character.
int32_t moveRightFrom(TextCursor& t);
/// "0": the start of the cursor's line; a "\n" under the cursor stays.
int32_t lineStartFrom(TextCursor& t);
/// "$": the last character of the line (of the next line from a "\n" that
/// ends a non-empty line); n - 1 when no "\n" follows.
int32_t lineEndFrom(TextCursor& t);
/// "j": the same column of the next line, or its last character.
int32_t moveDownFrom(TextCursor& t);
/// "k": the same column of the previous line, or its last character.
int32_t moveUpFrom(TextCursor& t);

/// "w": the start of the next word (Word and Punct runs are words).
int32_t nextWordStartFrom(TextCursor& t);
/// "W": the start of the next run of non-blank bytes.
int32_t nextBigWordStartFrom(TextCursor& t);
/// "b": the start of the word before the cursor (or of the cursor's word).
int32_t prevWordStartFrom(TextCursor& t);
/// "B": as "b" over runs of non-blank bytes.
int32_t prevBigWordStartFrom(TextCursor& t);
/// "e": the end of the word after the cursor; always moves at least one.
int32_t wordEndFrom(TextCursor& t);
/// "E": as "e" over runs of non-blank bytes.
int32_t bigWordEndFrom(TextCursor& t);

}  // namespace modal
