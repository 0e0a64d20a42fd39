// The commands %, ^ and G: they run once, without the repeat loop and without
// the end-of-text rule, and give both the cursor and the buffer they leave.
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// A cursor together with the buffer a command left (gap moved).
struct CommandResult {
  int32_t cursorIdx = 0;
  TextBuffer buffer;
};

/// "%": the matching bracket of the one under c ("()", "[]", "{}", "<>"),
/// counting only brackets of that pair; c itself when there is none, when
/// the byte is no bracket, or when c >= n. Raises SubscriptError for c < 0.
CommandResult matchBracket(const TextBuffer& buffer, int32_t c);

/// "^": the first non-Space byte from the start of the cursor's line (from
/// c itself when it is on a "\n"); n - 1 when only white space follows; c
/// when c >= n. Raises SubscriptError for c < 0.
CommandResult firstNonBlank(const TextBuffer& buffer, int32_t c);

/// "G": max(n - 2, 0), with the gap moved to the end and then to that cursor.
CommandResult textEnd(const TextBuffer& buffer);

}  // namespace modal
