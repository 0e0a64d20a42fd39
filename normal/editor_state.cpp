/*
 * Builds an editor state, moving in the buffer received by value.
 */
#include "modal/normal/editor_state.hpp"

#include <utility>

namespace modal {

EditorState newEditorState(TextBuffer buffer, int32_t cursorIdx) {
  return EditorState{cursorIdx, std::move(buffer)};
}

}  // namespace modal
