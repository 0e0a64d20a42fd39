// Applies a few normal-mode keys to a two-line text and prints the cursor
// after each key, then the text.
#include <iostream>
#include <string_view>
#include <utility>

#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/handle_key.hpp"

int main() {
  modal::EditorState state = modal::newEditorState(modal::fromString("one two\nthree four"), 0);
  for (const char key : std::string_view("wwek$x0")) {
    state = modal::handleKey(static_cast<unsigned char>(key), std::move(state));
    std::cout << key << ' ' << state.cursorIdx << '\n';
  }
  std::cout << modal::textOf(state.buffer) << '\n';
}
