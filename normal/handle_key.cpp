#include "normal/handle_key.hpp"

#include <algorithm>
#include <limits>

#include "base/checked.hpp"
#include "buffer/delete_range.hpp"
#include "buffer/text_cursor.hpp"
#include "motions/char_motions.hpp"
#include "motions/commands.hpp"
#include "motions/word_motions.hpp"

namespace modal {

namespace {

int32_t step(MotionKind kind, const TextBuffer& buffer, int32_t c) {
  switch (kind) {
    case MotionKind::moveLeft: return moveLeft(buffer, c);
    case MotionKind::moveRight: return moveRight(buffer, c);
    case MotionKind::moveDown: return moveDown(buffer, c);
    case MotionKind::moveUp: return moveUp(buffer, c);
    case MotionKind::lineStart: return lineStart(buffer, c);
    case MotionKind::lineEnd: return lineEnd(buffer, c);
    case MotionKind::nextWordStart: return nextWordStart(buffer, c);
    case MotionKind::nextBigWordStart: return nextBigWordStart(buffer, c);
    case MotionKind::prevWordStart: return prevWordStart(buffer, c);
    case MotionKind::prevBigWordStart: return prevBigWordStart(buffer, c);
    case MotionKind::wordEnd: return wordEnd(buffer, c);
    case MotionKind::bigWordEnd: return bigWordEnd(buffer, c);
  }
  throwSubscript();  // not a MotionKind
}

bool hasByteAt(const TextBuffer& buffer, int32_t i) { return TextCursor(buffer, i).valid(); }

// The end-of-text rule for a step result m, without walking the whole text:
// m < n - 1 exactly when there is a byte at m + 1, and a step never gives
// more than n, so n is m + 1 or m otherwise.
int32_t clampNear(const TextBuffer& buffer, int32_t m) {
  if (m >= 0 && m < std::numeric_limits<int32_t>::max() && hasByteAt(buffer, m + 1)) return m;
  int32_t n;
  if (m >= 0 && hasByteAt(buffer, m)) {
    n = m + 1;
  } else if (m > 0 && hasByteAt(buffer, m - 1)) {
    n = m;
  } else {
    n = textLength(buffer);
  }
  return clampToText(m, n);
}

}  // namespace

int32_t clampToText(int32_t m, int32_t n) {
  return m >= subChecked(n, 1) ? std::max(subChecked(n, 2), 0) : m;
}

EditorState repeatMotion(MotionKind kind, int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  while (true) {
    b = moveGapToIdx(b, c);
    int32_t m;
    if (c >= 0 && !hasByteAt(b, c)) {
      // At or beyond the end: the gap is at the end now, so only the last
      // piece (and empty ones) can remain on the right.
      m = std::max(subChecked(textLength(b), 2), 0);
    } else {
      m = clampNear(b, step(kind, b, c));
    }
    if (m == c) break;
    count = subChecked(count, 1);
    c = m;
    if (count == 0) break;
  }
  return newEditorState(std::move(b), c);
}

EditorState deleteChars(int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  const int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  bool deleted = false;
  while (count > 0) {
    b = moveGapToIdx(b, c);
    TextCursor t(b, c);
    if (c >= 0 && !t.valid()) break;  // nothing at or beyond the end
    if (t.get() == '\n') break;       // a line break is never deleted
    b = deleteRange(b, 1, c);
    deleted = true;
    count = subChecked(count, 1);
  }
  int32_t cursor = c;
  if (deleted && c > 0) {
    // When the line's last byte went, step back onto its new last byte.
    TextCursor t(b, c);
    if (!t.valid() || t.get() == '\n') {
      t.prev();
      if (t.get() != '\n') cursor = c - 1;
    }
  }
  return newEditorState(std::move(b), cursor);
}

EditorState handleKey(unsigned char key, const EditorState& state) {
  const auto motion = [&state](MotionKind kind) { return repeatMotion(kind, 1, state); };
  const auto command = [](CommandResult r) { return newEditorState(std::move(r.buffer), r.cursorIdx); };
  switch (key) {
    case 'h': return motion(MotionKind::moveLeft);
    case 'l': return motion(MotionKind::moveRight);
    case 'j': return motion(MotionKind::moveDown);
    case 'k': return motion(MotionKind::moveUp);
    case '0': return motion(MotionKind::lineStart);
    case '$': return motion(MotionKind::lineEnd);
    case 'w': return motion(MotionKind::nextWordStart);
    case 'W': return motion(MotionKind::nextBigWordStart);
    case 'b': return motion(MotionKind::prevWordStart);
    case 'B': return motion(MotionKind::prevBigWordStart);
    case 'e': return motion(MotionKind::wordEnd);
    case 'E': return motion(MotionKind::bigWordEnd);
    case '^': return command(firstNonBlank(state.buffer, state.cursorIdx));
    case '%': return command(matchBracket(state.buffer, state.cursorIdx));
    case 'G': return command(textEnd(state.buffer));
    case 'x': return deleteChars(1, state);
    case 'z': return newEditorState(moveGapToIdx(state.buffer, state.cursorIdx), state.cursorIdx);
    // F T c d f g t y and the digits 1..9 begin commands that this core does
    // not have; like every other byte they leave the state as it is.
    default: return state;
  }
}

}  // namespace modal
