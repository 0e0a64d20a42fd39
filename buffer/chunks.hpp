// Reading a buffer's text out without copying all of it.
#pragma once

#include <cstdint>
#include <string>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// True when both buffers hold the same text; compares chunk by chunk,
/// never copying either text.
bool sameText(const TextBuffer& a, const TextBuffer& b);

/// The `count` bytes from `start`. Costs O(count) plus finding start (no
/// gap move). Raises SubscriptError unless 0 <= start, 0 <= count and
/// start + count <= textLength(buffer).
std::string textRange(const TextBuffer& buffer, int32_t start, int32_t count);

/// The text of line `line` (counted from 0 by the recorded breaks), without
/// its break ("\n", "\r" or "\r\n"). Raises SubscriptError unless
/// 0 <= line <= the number of recorded breaks.
std::string lineText(const TextBuffer& buffer, int32_t line);

}  // namespace modal
