// Where the line around a position starts and ends. Only "\n" ends a line,
// as for the motions. The buffer's vectors record every line break (a lone
// "\r" too, and "\r\n" at the "\r"), so a "\n" is found from them without
// reading the bytes between: a query costs a few descents of the buffer's
// tree plus one per lone "\r" it passes, whatever the length of the line.
// Past a few lone "\r" (a text of old line ends is one long line by the
// "\n" rule) it reads the rest of the line's bytes instead, at the speed of
// memchr. A vector that does not describe its piece gives a wrong line end
// or start, but always a position inside 0 .. n.
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// The position of the first line break the vectors record at or after p,
/// or n when there is none (0 <= p; p >= n gives n).
int32_t nextRecordedBreak(const TextBuffer& buffer, int32_t p);

/// The position of the last line break the vectors record at or before p,
/// or -1 when there is none (p < n; p < 0 gives -1).
int32_t lastRecordedBreak(const TextBuffer& buffer, int32_t p);

/// The position of the "\n" at or after p (0 <= p <= n), or n.
int32_t lineBreakAfter(const TextBuffer& buffer, int32_t p);

/// The start of the line that holds position p (0 <= p <= n): one past the
/// nearest "\n" before p, or 0.
int32_t lineStartOf(const TextBuffer& buffer, int32_t p);

/// The number of line breaks the vectors record before position p (the
/// line of p as the vectors count lines, from 0).
int32_t breaksBefore(const TextBuffer& buffer, int32_t p);

}  // namespace modal
