#include "modal/editing/history.hpp"

#include <limits>
#include <utility>

#include "modal/base/checked.hpp"
#include "modal/editing/edit.hpp"

namespace modal {

namespace {

// The same run of the same tree, read the same way.
bool sameRun(const PieceSeq& a, const PieceSeq& b) noexcept {
  return a.tree() == b.tree() && a.from() == b.from() && a.runSize() == b.runSize() &&
         a.reversed() == b.reversed();
}

// The same bytes and breaks of the same storages.
bool sameSlice(const Piece& a, const Piece& b) noexcept {
  return a.text.view().data() == b.text.view().data() && a.text.length() == b.text.length() &&
         a.breaks.count() == b.breaks.count() && a.breaks.startsSliceOf(b.breaks);
}

// The same pieces as the same slices, told in O(1) from the representation
// (false may still hold the same pieces).
bool sameSide(const PieceSeq& a, const PieceSeq& b) noexcept {
  if (!sameRun(a, b) || a.edgeLast() != b.edgeLast()) return false;
  const Piece* x = a.edge();
  const Piece* y = b.edge();
  if (x == nullptr || y == nullptr) return x == y;
  return x == y || sameSlice(*x, *y);
}

// The breaks of `edge` that lie before its last byte: all of them but the
// last one when that one is at the last byte.
int32_t breaksBeforeLastByte(const Piece& edge) {
  const int32_t c = edge.breaks.count();
  return c > 0 && edge.breaks.last() >= edge.text.length() - 1 ? c - 1 : c;
}

// True when `next` is `prev` with one byte typed at its gap and grown in
// place: the piece before the gap (the left edge) is the same slice of the
// same storage one byte longer, its breaks the same slice with the one at
// that byte added, if any; the gap and the cursor are one byte further;
// everything else is the same. Then withoutLastTyped(next) is `prev`, piece
// for piece.
bool typedOnto(const EditorState& prev, const EditorState& next) {
  const TextBuffer& a = prev.buffer;
  const TextBuffer& b = next.buffer;
  const Piece* e0 = a.leftPieces.edge();
  const Piece* e1 = b.leftPieces.edge();
  if (e0 == nullptr || e1 == nullptr || a.leftPieces.edgeLast() || b.leftPieces.edgeLast()) {
    return false;
  }
  // An empty e0 reads no storage, and no edge is one byte long and empty.
  if (e0->text.length() != e1->text.length() - 1 ||
      e0->text.view().data() != e1->text.view().data()) {
    return false;
  }
  const int32_t kept = breaksBeforeLastByte(*e1);
  if (e0->breaks.count() != kept || !e0->breaks.startsSliceOf(e1->breaks)) return false;
  return int64_t{prev.cursorIdx} + 1 == next.cursorIdx && int64_t{a.gapIdx} + 1 == b.gapIdx &&
         int64_t{a.gapLine} + (e1->breaks.count() - kept) == b.gapLine &&
         sameRun(a.leftPieces, b.leftPieces) && sameSide(a.rightPieces, b.rightPieces);
}

// The state that typedOnto recognised before `state`, built as it was: the
// same run behind the shorter edge, the same right side, and the numbers
// that typedOnto found one byte (and at most one break) smaller, so that
// nothing here can overflow.
EditorState withoutLastTyped(const EditorState& state) {
  const TextBuffer& b = state.buffer;
  const PieceSeq& left = b.leftPieces;
  const Piece& edge = *left.edge();
  const int32_t kept = breaksBeforeLastByte(edge);
  Piece shorter{edge.text.prefix(edge.text.length() - 1), edge.breaks.first(kept)};
  TextBuffer before{b.gapLine - (edge.breaks.count() - kept), b.gapIdx - 1, b.rightPieces,
                    PieceSeq(left.tree(), left.from(), left.runSize(), left.reversed(),
                             std::move(shorter), false)};
  return EditorState{state.cursorIdx - 1, std::move(before)};
}

}  // namespace

History::History(EditorState initial) : current_(std::move(initial)) {}

History::History(EditorState current, int32_t typed, AppendStack<Step> past,
                 List<EditorState> future, bool inGroup, bool groupRecorded)
    : current_(std::move(current)),
      past_(std::move(past)),
      future_(std::move(future)),
      typed_(typed),
      inGroup_(inGroup),
      groupRecorded_(groupRecorded) {}

const EditorState& History::current() const noexcept {
  return current_;
}

bool History::canUndo() const noexcept {
  return typed_ > 0 || !past_.empty();
}

bool History::canRedo() const noexcept {
  return !future_.empty();
}

History History::record(EditorState next) && {
  // A typed byte outside a group adds to the run of the current state (a
  // group's step keeps only the state before it, as below). The count is
  // taken first, so that its overflow leaves the history as it was.
  if (!inGroup_ && typedOnto(current_, next)) {
    const int32_t typed = addChecked(typed_, 1);
    future_ = List<EditorState>();
    current_ = std::move(next);
    typed_ = typed;
    return std::move(*this);
  }
  future_ = List<EditorState>();
  // Within a group's step the state before the group stays the last one
  // kept; the new state replaces the group's current one.
  if (!(inGroup_ && groupRecorded_)) {
    past_ = std::move(past_).push(Step{typed_, current_.cursorIdx, std::move(current_.buffer)});
    typed_ = 0;
  }
  current_ = std::move(next);
  groupRecorded_ = inGroup_;
  return std::move(*this);
}

History History::record(EditorState next) const& {
  return History(*this).record(std::move(next));
}

History History::edit(int32_t start, int32_t count, std::string_view text) && {
  if (count == 0 && start == current_.buffer.gapIdx) {
    // The cases where record keeps no state before the edited one: a byte
    // that it counts (every break of the left edge inside it, so that
    // typedOnto finds none at the typed byte), and a group's later records.
    const Piece* edge = current_.buffer.leftPieces.edge();
    const bool counted = !inGroup_ && text.size() == 1 && current_.cursorIdx == start &&
                         typed_ < std::numeric_limits<int32_t>::max() && edge != nullptr &&
                         (edge->breaks.empty() || edge->breaks.last() < edge->text.length());
    if ((counted || (inGroup_ && groupRecorded_)) && detail::insertInPlace(current_, text)) {
      future_ = List<EditorState>();
      if (counted) ++typed_;
      return std::move(*this);
    }
  }
  return std::move(*this).record(replaceText(current_, start, count, text));
}

History History::edit(int32_t start, int32_t count, std::string_view text) const& {
  return record(replaceText(current_, start, count, text));
}

History History::replaceCurrent(EditorState state) const {
  History out = *this;
  if (typed_ > 0) {
    // The run's states are built from the current one: keep the nearest
    // as a step of its own, with the rest of the run before it.
    EditorState before = withoutLastTyped(current_);
    out.past_ =
        std::move(out.past_).push(Step{typed_ - 1, before.cursorIdx, std::move(before.buffer)});
    out.typed_ = 0;
  }
  out.current_ = std::move(state);
  return out;
}

History History::undo() const {
  // Stepping back closes the group's step: a later record starts a new one.
  if (typed_ > 0) {
    return History(withoutLastTyped(current_), typed_ - 1, past_, cons(current_, future_), inGroup_,
                   false);
  }
  if (past_.empty()) return *this;
  const Step& step = past_.top();
  return History(EditorState{step.cursorIdx, step.buffer}, step.typed, past_.pop(),
                 cons(current_, future_), inGroup_, false);
}

History History::redo() const {
  if (future_.empty()) return *this;
  return History(future_.head(), 0, past_.push(Step{typed_, current_.cursorIdx, current_.buffer}),
                 future_.tail(), inGroup_, false);
}

History History::beginGroup() const {
  if (inGroup_) return *this;
  History out = *this;
  out.inGroup_ = true;
  out.groupRecorded_ = false;
  return out;
}

History History::endGroup() const {
  History out = *this;
  out.inGroup_ = false;
  out.groupRecorded_ = false;
  return out;
}

bool History::inGroup() const noexcept {
  return inGroup_;
}

}  // namespace modal
