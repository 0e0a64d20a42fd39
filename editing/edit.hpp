// Insertion and deletion anywhere in a text, on buffers and on editor states.
//
// Line breaks stay exact: the breaks of inserted text are computed as
// fromString computes them, and a "\r" and a "\n" that an edit brings
// together (one break, at the "\r") or splits apart (two breaks) are
// recorded as the whole new text would record them, provided the buffer's
// vectors described its text before the edit.
#pragma once

#include <cstdint>
#include <string_view>

#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/editor_state.hpp"

namespace modal {

/// The text with `text` inserted before byte `idx`. The gap moves to idx and
/// the inserted bytes end up left of it, so that the next insertion at
/// idx + text.size() needs no gap move. Inserting nothing returns `buffer`
/// as it is. Raises SubscriptError unless 0 <= idx <= textLength(buffer),
/// SizeError when the text would exceed 2147483647 bytes.
TextBuffer insertText(const TextBuffer& buffer, int32_t idx, std::string_view text);

/// The text without the `count` bytes from `start`: a gap move to start,
/// then deleteRange. Deleting nothing (count == 0) returns `buffer` as it
/// is. Raises SubscriptError unless 0 <= start, 0 <= count and
/// start + count <= textLength(buffer).
TextBuffer eraseText(const TextBuffer& buffer, int32_t start, int32_t count);

/// insertText on the state's buffer; the cursor ends after the inserted
/// text (idx + text.size()).
EditorState insertText(const EditorState& state, int32_t idx, std::string_view text);

/// eraseText on the state's buffer; the cursor ends at `start`.
EditorState eraseText(const EditorState& state, int32_t start, int32_t count);

}  // namespace modal
