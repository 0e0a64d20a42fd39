#include "modal/motions/commands.hpp"

#include <algorithm>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/char_class.hpp"
#include "modal/motions/detail/byte_scan.hpp"
#include "modal/motions/detail/cursor_lines.hpp"

namespace modal {

namespace {

// The partner of a bracket byte, or 0 for any other byte.
unsigned char partnerOf(unsigned char ch) {
  switch (ch) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    case ')':
      return '(';
    case ']':
      return '[';
    case '}':
      return '{';
    case '>':
      return '<';
    default:
      return 0;
  }
}

bool isOpening(unsigned char ch) {
  return ch == '(' || ch == '[' || ch == '{' || ch == '<';
}

// The position of the bracket that balances the one under t, scanning
// forwards (opening) or backwards (closing); `from` when there is none.
int32_t matchFrom(TextCursor& t, int32_t from) {
  const unsigned char ch = t.get();
  const unsigned char partner = partnerOf(ch);
  if (partner == 0) return from;
  int32_t depth = 1;  // brackets like ch not yet balanced
  if (isOpening(ch)) {
    for (t.next(); t.valid(); t.next()) {
      const unsigned char b = t.get();
      if (b == ch)
        depth = addChecked(depth, 1);
      else if (b == partner)
        depth = subChecked(depth, 1);
      if (depth == 0) return t.position();
    }
  } else {
    for (t.prev(); t.valid(); t.prev()) {
      const unsigned char b = t.get();
      if (b == partner)
        depth = subChecked(depth, 1);
      else if (b == ch)
        depth = addChecked(depth, 1);
      if (depth == 0) return t.position();
    }
  }
  return from;
}

}  // namespace

CommandResult matchBracket(const TextBuffer& buffer, int32_t c) {
  CommandResult result{c, moveGapToIdx(buffer, c)};
  TextCursor t(result.buffer, c);
  if (c >= 0 && !t.valid()) return result;  // at or beyond the end: no byte there
  result.cursorIdx = matchFrom(t, c);
  return result;
}

CommandResult firstNonBlank(const TextBuffer& buffer, int32_t c) {
  const TextBuffer atCursor = moveGapToIdx(buffer, c);
  int32_t s = c;
  {
    TextCursor t(atCursor, c);
    if (c < 0 || t.valid()) {
      if (t.get() != '\n') s = detail::lineStartAt(t);
    }
  }
  CommandResult result{s, moveGapToIdx(atCursor, s)};
  TextCursor t(result.buffer, s);
  if (!t.valid()) return result;  // s >= n
  if (!detail::forwardWhile(t, isSpaceByte)) {
    result.cursorIdx = subChecked(t.position(), 1);  // only white space up to the end: n - 1
  } else {
    result.cursorIdx = t.position();
  }
  return result;
}

CommandResult textEnd(const TextBuffer& buffer) {
  const TextBuffer atEnd = moveGapToEnd(buffer);
  const int32_t cursor = std::max(subChecked(atEnd.gapIdx, 2), 0);
  return {cursor, moveGapToIdx(atEnd, cursor)};
}

}  // namespace modal
