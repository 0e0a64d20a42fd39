#include "modal/editing/history.hpp"

#include <utility>

namespace modal {

History::History(EditorState initial) : current_(std::move(initial)) {}

const EditorState& History::current() const noexcept {
  return current_;
}

bool History::canUndo() const noexcept {
  return !past_.empty();
}

bool History::canRedo() const noexcept {
  return !future_.empty();
}

History History::record(EditorState next) const {
  History out = *this;
  if (!inGroup_ || !groupRecorded_) out.past_ = cons(current_, past_);
  out.current_ = std::move(next);
  out.future_ = List<EditorState>();
  out.groupRecorded_ = inGroup_;
  return out;
}

History History::replaceCurrent(EditorState state) const {
  History out = *this;
  out.current_ = std::move(state);
  return out;
}

History History::undo() const {
  if (past_.empty()) return *this;
  History out = *this;
  out.future_ = cons(current_, future_);
  out.current_ = past_.head();
  out.past_ = past_.tail();
  // Stepping back closes the group's step: a later record starts a new one.
  out.groupRecorded_ = false;
  return out;
}

History History::redo() const {
  if (future_.empty()) return *this;
  History out = *this;
  out.past_ = cons(current_, past_);
  out.current_ = future_.head();
  out.future_ = future_.tail();
  out.groupRecorded_ = false;
  return out;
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
