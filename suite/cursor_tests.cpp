#include "modal/suite/cursor_tests.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/framework/expectation.hpp"
#include "modal/normal/editor_state.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal {

namespace {

// The texts the tests start from. A is one piece; D and E spell the same
// bytes in two pieces; F, G and H put a "\n" inside a piece or at the end of
// the first one. Pieces from a list get empty break vectors, even those that
// hold a "\n".
enum class Text { A, B, C, D, E, F, G, H };

TextBuffer buildText(Text text) {
  const auto pieces = [](const std::vector<std::string>& parts) {
    const std::vector<LineBreaks> none(parts.size());
    return fromPieces(parts, none);
  };
  switch (text) {
    case Text::A:
      return fromString("hello world");
    case Text::B:
      return fromString("hello world\n");
    case Text::C:
      return fromString("hello\nworld\n");
    case Text::D:
      return pieces({"hello", " world"});
    case Text::E:
      return pieces({"hello ", "world"});
    case Text::F:
      return pieces({"hello\n", " world"});
    case Text::G:
      return pieces({"hello\n", "world"});
    case Text::H:
      return pieces({"hello\nworld"});
  }
  std::abort();  // unreachable: every Text is a case above
}

// The cursor after one key on a fresh state.
int32_t cursorAfter(Text text, int32_t start, char key) {
  const EditorState state = newEditorState(buildText(text), start);
  return handleKey(static_cast<unsigned char>(key), state).cursorIdx;
}

// A test that expects the cursor at `expected` after the key.
Test endsAt(std::string_view description, Text text, int32_t start, char key, int32_t expected) {
  return test(description,
              [=] { return Expect::isTrue(cursorAfter(text, start, key) == expected); });
}

// A test that expects the cursor on the "w" of "hello world" after the key;
// a cursor outside that string raises SubscriptError.
Test endsOnW(std::string_view description, Text text, int32_t start, char key) {
  return test(description, [=] {
    constexpr std::string_view reference = "hello world";
    return Expect::isTrue(checkedAt(reference, cursorAfter(text, start, key)) == 'w');
  });
}

}  // namespace

Test cursorTests() {
  // Each test is made, and its description checked, in this order.
  ListBuilder<Test> tests;
  tests.push(endsAt("'h' does not move cursor when cursorIdx = 0", Text::A, 0, 'h', 0));
  tests.push(endsAt("'h' moves cursor left by one in contiguous string when cursorIdx > 0", Text::A,
                    1, 'h', 0));
  tests.push(endsAt("'h' moves cursor left by one in split string when cursorIdx > 0", Text::D, 5,
                    'h', 4));
  tests.push(endsAt("'h' moves cursor left by two in contiguous string when prev chr is \\n",
                    Text::H, 6, 'h', 4));
  tests.push(endsAt("'h' moves cursor left by two in split string when prev chr is \\n", Text::F, 6,
                    'h', 4));
  tests.push(endsAt("'l' moves cursor right by one in contiguous string when cursorIdx < length",
                    Text::A, 0, 'l', 1));
  tests.push(endsAt("'l' moves cursor right by one in split string when cursorIdx < length",
                    Text::E, 0, 'l', 1));
  tests.push(endsAt("'l' does not move cursor right by one when cursorIdx = length", Text::B, 10,
                    'l', 10));
  tests.push(endsAt("'l' moves right by two in contiguous string when char is followed by \\n",
                    Text::C, 4, 'l', 6));
  tests.push(endsAt("'l' moves right by two in split string when char is followed by \\n", Text::G,
                    4, 'l', 6));
  tests.push(
      endsOnW("'w' moves cursor to start of next word in contiguous string", Text::A, 0, 'w'));
  tests.push(endsOnW("'w' moves cursor to start of next word in split string", Text::E, 0, 'w'));
  return describe("cursor operations", tests.finish());
}

}  // namespace modal
