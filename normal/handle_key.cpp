#include "modal/normal/handle_key.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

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
  // Mostly m + 1 lies in t's piece, a step leaves t on or next to m: the
  // piece's bytes show it without a move.
  const int64_t ahead = static_cast<int64_t>(m) + 1 - t.position();
  if (m >= 0 && ahead >= 0 && ahead < static_cast<int64_t>(t.ahead().size())) return m;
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

// True when moveGapToIdx(buffer, c) would give `buffer` back as it is: c is
// the gap, or it lies inside or at the end of the (non-empty) piece after
// the gap, whose end fits an int32_t (moveGapToIdx raises OverflowError
// otherwise, so that case is left to it). Costs no reference count.
bool gapStaysFor(const TextBuffer& buffer, int32_t c) noexcept {
  const int32_t gap = buffer.gapIdx;
  if (c == gap) return true;
  if (c < gap) return false;
  const Piece* head = pieceAfterGap(buffer);
  if (head == nullptr) return false;
  const int64_t end = static_cast<int64_t>(gap) + head->text.length();
  return c <= end && end <= std::numeric_limits<int32_t>::max();
}

// One round of a motion from c on `buffer`, whose gap lies where the move
// to c would leave it, with t at c: the step's result after the end-of-text
// rule.
int32_t roundFrom(int32_t (*step)(TextCursor&), TextCursor& t, const TextBuffer& buffer,
                  int32_t c) {
  if (c >= 0 && !t.valid()) {
    // At or beyond the end: after the move only the last non-empty piece
    // (when c = n) and empty pieces can remain right of the gap, so
    // textLength is cheap here.
    return std::max(subChecked(textLength(buffer), 2), 0);
  }
  return clampNear(t, buffer, step(t));
}

// The rounds of repeatStep on `buffer` from c, with t at c, while the gap
// stays where it is: true when the motion is done (count and c then hold
// the rest and the result), false when the round from c needs a gap move.
bool roundsInPlace(int32_t (*step)(TextCursor&), int32_t& count, int32_t& c,
                   const TextBuffer& buffer, TextCursor& t) {
  while (true) {
    const int32_t m = roundFrom(step, t, buffer, c);
    if (m == c) return true;
    count = subChecked(count, 1);
    c = m;
    if (count == 0) return true;
    if (!gapStaysFor(buffer, c)) return false;
    advanceTo(t, buffer, c);
  }
}

// How far from its cursor a round may read on the piece after the gap
// before it is run as any other. A round that reads farther reads those
// bytes again on its TextCursor: at most this many, about what making the
// cursor costs, where a round within them saves the cursor.
constexpr int64_t kNearBytes = 128;

// The rounds of repeatStep from c on `buffer`, read from the piece after
// the gap alone, while each round's step reads only bytes of that piece
// within kNearBytes of c and the byte after its result (which tells the
// end-of-text rule that the text goes on) lies in the piece too: each such
// round needs no gap move (c is in that piece) and no TextCursor. True when
// the motion is done (count and c then hold the rest and the result); false
// when the round from c needs more, which the caller then runs as it runs
// any other.
inline bool roundsInHead(const Motion& motion, int32_t& count, int32_t& c,
                         const TextBuffer& buffer) {
  // (A gapIdx below 0 breaks the buffer's rule: such a buffer is read as
  // any other, whose cursor raises where a step reads before the text.)
  if (motion.stepInPiece == nullptr || c < buffer.gapIdx || buffer.gapIdx < 0 ||
      buffer.rightPieces.empty()) {
    return false;
  }
  const int32_t start = buffer.gapIdx;
  const std::string_view bytes = buffer.rightPieces.head().text.view();
  const int64_t end = int64_t{start} + static_cast<int64_t>(bytes.size());
  if (end > std::numeric_limits<int32_t>::max()) return false;
  while (c >= start && c < end) {
    const int64_t from = std::max<int64_t>(start, c - kNearBytes);
    const int64_t to = std::min<int64_t>(end, c + kNearBytes);
    const std::string_view near(bytes.data() + (from - start), static_cast<std::size_t>(to - from));
    int32_t m = c;
    if (!motion.stepInPiece(near, static_cast<int32_t>(from), m)) return false;
    if (int64_t{m} + 1 < start || int64_t{m} + 1 >= end) return false;
    if (m == c) return true;
    c = m;
    if (--count == 0) return true;
  }
  return false;
}

// The rounds of repeatStep from c that the piece after the gap cannot run
// (count >= 1 of them left): true when the buffer stays as it is (c the
// result), else false with `moved` the buffer after the rounds' gap moves.
bool roundsAway(const Motion& motion, int32_t count, int32_t& c, const TextBuffer& buffer,
                TextBuffer& moved) {
  if (gapStaysFor(buffer, c)) {
    TextCursor t(buffer, c);
    if (roundsInPlace(motion.step, count, c, buffer, t)) return true;
  }
  moved = moveGapToIdx(buffer, c);
  while (true) {
    {
      TextCursor t(moved, c);
      if (roundsInPlace(motion.step, count, c, moved, t)) return false;
    }
    moved = moveGapToIdx(moved, c);
  }
}

// repeatMotion with the row of its kind, found once by the caller; count >=
// 1. `state` is a const EditorState& or an EditorState that the caller gives
// up.
//
// Each round moves the gap to c as moveGapToIdx does. While that move would
// give the buffer back as it is, the rounds read the buffer they have: from
// the piece after the gap alone where they can, else with one cursor, which
// each round moves on from where the last left it; so a key that needs no
// gap move touches no reference count until it copies the state's buffer
// into the state it returns (and none when it is given the state).
template <class State>
EditorState repeatStep(const Motion& motion, int32_t count, State&& state) {
  int32_t c = state.cursorIdx;
  if (roundsInHead(motion, count, c, state.buffer)) {
    return EditorState{c, std::forward<State>(state).buffer};
  }
  TextBuffer moved;
  if (roundsAway(motion, count, c, state.buffer, moved)) {
    // Copied (two counted references) unless given up.
    return EditorState{c, std::forward<State>(state).buffer};
  }
  return newEditorState(std::move(moved), c);
}

// One "x" at c on `buffer`, read by t (a cursor on it at c): the buffer
// without the byte at c when it is one to delete (`deleted` then true), else
// with the gap moved to c. The byte decides whether it goes, but the gap
// moves to c either way; so when it must move, the byte and the breaks that
// the cut reads are asked for first, and come in from memory while the
// move is made. Raises SubscriptError for c < 0.
TextBuffer deleteOneAt(const TextBuffer& buffer, TextCursor& t, int32_t c, bool& deleted) {
  deleted = false;
  if (c >= 0 && !t.valid()) return moveGapToIdx(buffer, c);  // nothing at or beyond the end
  if (!t.valid()) t.get();                                   // c < 0: raises, as a read there does
  prefetchCut(t.piece(), t.offset());
  const Piece* head = buffer.rightPieces.empty() ? nullptr : &buffer.rightPieces.head();
  const bool left = c < buffer.gapIdx;
  // deleteRange makes a move right itself when c lies past the piece after
  // the gap, then cuts in the tree: deleteAfterMove is that second part.
  const bool right =
      !left && head != nullptr && int64_t{c} > int64_t{buffer.gapIdx} + head->text.length();
  if (left || right) {
    // The move's search for c finds the piece that t found.
    detail::Place at;
    TextBuffer moved = detail::movePlaceOf(t, left, at) ? detail::moveGapToIdxAt(buffer, c, at)
                                                        : moveGapToIdx(buffer, c);
    if (t.get() == '\n') return moved;
    deleted = true;
    return left ? deleteRange(moved, 1, c) : detail::deleteAfterMove(moved, 1, c);
  }
  if (t.get() == '\n') return moveGapToIdx(buffer, c);
  deleted = true;
  return deleteRange(buffer, 1, c);
}

}  // namespace

int32_t clampToText(int32_t m, int32_t n) {
  return m >= subChecked(n, 1) ? std::max(subChecked(n, 2), 0) : m;
}

EditorState repeatMotion(MotionKind kind, int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  return repeatStep(motionOf(kind), count, state);
}

EditorState deleteChars(int32_t count, const EditorState& state) {
  if (count <= 0) return state;
  const int32_t c = state.cursorIdx;
  TextCursor t(state.buffer, c);
  bool deleted = false;
  TextBuffer b = deleteOneAt(state.buffer, t, c, deleted);
  if (!deleted) return newEditorState(std::move(b), c);
  // When the line's last byte went (the byte now at c, which `now` reads, is
  // a "\n" or the end), the cursor steps back onto the byte before c, the
  // line's new last byte, unless that is a "\n" too; `now` reaches that
  // byte `stepsBack` steps back.
  const auto stepsBackOnto = [c](TextCursor& now, int32_t stepsBack) {
    if (c == 0 || (now.valid() && now.get() != '\n')) return false;
    now.retreat(stepsBack);
    return now.get() != '\n';
  };
  bool back = false;
  if (count == 1) {
    // t still reads the state's text, where the byte now at c is one on.
    t.next();
    back = stepsBackOnto(t, 2);
  } else {
    for (int32_t k = 1; k < count && deleted; ++k) {
      TextCursor u(b, c);
      b = deleteOneAt(b, u, c, deleted);
    }
    TextCursor now(b, c);
    back = stepsBackOnto(now, 1);
  }
  return newEditorState(std::move(b), back ? subChecked(c, 1) : c);
}

namespace {

// handleKey on a const EditorState& or on an EditorState that the caller
// gives up, which the keys that leave the buffer as it is pass on.
template <class State>
EditorState applyKey(unsigned char key, State&& state) {
  if (const Motion* motion = motionOfKey(key)) {
    return repeatStep(*motion, 1, std::forward<State>(state));
  }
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
      return std::forward<State>(state);
  }
}

}  // namespace

EditorState handleKey(unsigned char key, const EditorState& state) {
  return applyKey(key, state);
}

EditorState handleKey(unsigned char key, EditorState&& state) {
  return applyKey(key, std::move(state));
}

}  // namespace modal
