// EditorState: the text and the cursor that the key interpreter works on.
#pragma once

#include <cstdint>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// An immutable pair of a buffer and a cursor. Copying shares the buffer's
/// pieces; where the buffer's gap lies is not part of the state's meaning.
struct EditorState {
  /// The index of the byte the cursor stands on, from the start of the text.
  int32_t cursorIdx = 0;
  /// The text.
  TextBuffer buffer;
};

/// The state holding `buffer` with the cursor at `cursorIdx`.
EditorState newEditorState(TextBuffer buffer, int32_t cursorIdx);

}  // namespace modal
