#include "modal/editing/history.hpp"

#include <utility>

namespace modal {

History::History(EditorState initial) : current_(std::move(initial)) {}

History::History(EditorState current, AppendStack<EditorState> past, List<EditorState> future,
                 bool inGroup, bool groupRecorded)
    : current_(std::move(current)),
      past_(std::move(past)),
      future_(std::move(future)),
      inGroup_(inGroup),
      groupRecorded_(groupRecorded) {}

const EditorState& History::current() const noexcept {
  return current_;
}

bool History::canUndo() const noexcept {
  return !past_.empty();
}

bool History::canRedo() const noexcept {
  return !future_.empty();
}

History History::record(EditorState next) && {
  // Within a group's step the state before the group stays the last one
  // kept; the new state replaces the group's current one.
  if (!(inGroup_ && groupRecorded_)) past_ = std::move(past_).push(std::move(current_));
  current_ = std::move(next);
  future_ = List<EditorState>();
  groupRecorded_ = inGroup_;
  return std::move(*this);
}

History History::record(EditorState next) const& {
  return History(*this).record(std::move(next));
}

History History::replaceCurrent(EditorState state) const {
  History out = *this;
  out.current_ = std::move(state);
  return out;
}

History History::undo() const {
  if (past_.empty()) return *this;
  // Stepping back closes the group's step: a later record starts a new one.
  return History(past_.top(), past_.pop(), cons(current_, future_), inGroup_, false);
}

History History::redo() const {
  if (future_.empty()) return *this;
  return History(future_.head(), past_.push(current_), future_.tail(), inGroup_, false);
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
