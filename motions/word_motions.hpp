// Motion steps of the keys w, W, b, B, e and E.
//
// Same contract as the character motions: 0 <= c < n, the result is taken
// before the end-of-text rule, only the bytes passed over are read, and the
// LineBreaks vectors are never looked at (a line break is white space).
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// "w": the start of the next word (Word and Punct runs are words).
int32_t nextWordStart(const TextBuffer& buffer, int32_t c);
/// "W": the start of the next run of non-blank bytes.
int32_t nextBigWordStart(const TextBuffer& buffer, int32_t c);
/// "b": the start of the word before the cursor (or of the cursor's word).
int32_t prevWordStart(const TextBuffer& buffer, int32_t c);
/// "B": as "b" over runs of non-blank bytes.
int32_t prevBigWordStart(const TextBuffer& buffer, int32_t c);
/// "e": the end of the word after the cursor; always moves at least one.
int32_t wordEnd(const TextBuffer& buffer, int32_t c);
/// "E": as "e" over runs of non-blank bytes.
int32_t bigWordEnd(const TextBuffer& buffer, int32_t c);

}  // namespace modal
