#include "modal/normal/handle_key.hpp"

#include <algorithm>
#include <limits>

#include "modal/base/checked.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/commands.hpp"

namespace modal {

namespace {

// Moves t, a cursor on `buffer`, to i from where it is (after a long scan it
// stands near i, where a new cursor would walk every piece from the gap
// again); true when the text has a byte at i.
bool advanceTo(TextCursor& t, const TextBuffer& buffer, int32_t i) {
  const int64_t d = static_cast<int64_t>(i) - t.position();
  if (d > std::numeric_limits<int32_t>::max() || -d > std::numeric_limits<int32_t>::max()) {
    t = TextCursor(buffer, i);
  } else if (d >= 0) {
    t.advance(static_cast<int32_t>(d));
  } else {
    t.retreat(static_cast<int32_t>(-d));
  }
  return t.valid();
}

// The end-of-text rule for a step result m, without walking the whole text:
// m < n - 1 exactly when there is a byte at m + 1, and a step never gives
// more than n, so n is m + 1 or m otherwise.
int32_t clampNear(TextCursor& t, const TextBuffer& buffer, int32_t m) {
  if (m >= 0 && m < std::numeric_limits<int32_t>::max() && advanceTo(t, buffer, m + 1)) return m;
  int32_t n;
  if (m >= 0 && advanceTo(t, buffer, m)) {
    n = addChecked(m, 1);
  } else if (m > 0 && advanceTo(t, buffer, subChecked(m, 1))) {
    n = m;
  } else {
    n = textLength(buffer);
  }
  return clampToText(m, n);
}

// True when "x" has a byte to delete at c: there is one, and it is not a
// line break. Raises SubscriptError for c < 0. (The cursor it reads with
// is gone before the caller replaces the buffer.)
bool deletableAt(const TextBuffer& buffer, int32_t c) {
  TextCursor t(buffer, c);
  if (c >= 0 && !t.valid()) return false;  // nothing at or beyond the end
  return t.get() != '\n';
}

// repeatMotion with the step of its row, found once by the caller; count >= 1.
EditorState repeatStep(int32_t (*step)(TextCursor&), int32_t count, const EditorState& state) {
  int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  while (true) {
    b = moveGapToIdx(b, c);
    TextCursor t(b, c);
    int32_t m;
    if (c >= 0 && !t.valid()) {
      // At or beyond the end: after the move only the last non-empty piece
      // (when c = n) and empty pieces can remain right of the gap, so
      // textLength is cheap here.
      m = std::max(subChecked(textLength(b), 2), 0);
    } else {
      m = clampNear(t, b, step(t));
    }
    if (m == c) break;
    count = subChecked(count, 1);
    c = m;
    if (count == 0) break;
  }
  return newEditorState(std::move(b), c);
}

}  // namespace

int32_t clampToText(int32_t m, int32_t n) {
  return m >= subChecked(n, 1) ? std::max(subChecked(n, 2), 0) : m;
}

EditorState repeatMotion(MotionKind kind, int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  return repeatStep(motionOf(kind).step, count, state);
}

EditorState deleteChars(int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  const int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  bool deleted = false;
  while (count > 0) {
    // deleteRange moves the gap to c itself when c lies past the piece after
    // the gap, as moveGapToIdx would; only a move left, or one that ends the
    // key, is made here.
    if (!deletableAt(b, c)) {
      b = moveGapToIdx(b, c);
      break;
    }
    if (c < b.gapIdx) b = moveGapToIdx(b, c);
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
      if (t.get() != '\n') cursor = subChecked(c, 1);
    }
  }
  return newEditorState(std::move(b), cursor);
}

EditorState handleKey(unsigned char key, const EditorState& state) {
  if (const Motion* motion = motionOfKey(key)) return repeatStep(motion->step, 1, state);
  const auto command = [](CommandResult r) {
    return newEditorState(std::move(r.buffer), r.cursorIdx);
  };
  switch (key) {
    case '^':
      return command(firstNonBlank(state.buffer, state.cursorIdx));
    case '%':
      return command(matchBracket(state.buffer, state.cursorIdx));
    case 'G':
      return command(textEnd(state.buffer));
    case 'x':
      return deleteChars(1, state);
    case 'z':
      return newEditorState(moveGapToIdx(state.buffer, state.cursorIdx), state.cursorIdx);
    // F T c d f g t y and the digits 1..9 begin commands that this core does
    // not have; like every other byte they leave the state as it is.
    default:
      return state;
  }
}

}  // namespace modal
