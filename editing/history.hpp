// History: a linear undo history of editor states, itself an immutable value.
#pragma once

#include <cstdint>
#include <string_view>

#include "modal/base/append_stack.hpp"
#include "modal/base/list.hpp"
#include "modal/normal/editor_state.hpp"

namespace modal {

/// The states an editing session went through: the current one, the steps
/// that undo can go back over, and those that redo can take again. Entries
/// share their pieces, so an entry costs what its edit made: the steps back
/// are whole states in append-only chunks (see append_stack.hpp), about
/// sizeof(EditorState) each, except the states of a run of typed bytes.
///
/// Typing one byte where the last one ended (insertText at the gap, grown in
/// place) makes a state that differs from the one before only in the piece
/// before the gap, one byte longer on the same storage, and in the numbers
/// that follow from it. The state before such a state is then not kept but
/// counted: the states of a run are its last one with its last 1, 2, ...
/// typed bytes taken off again (the same slice, one byte shorter), which
/// undo builds back in O(1) each, equal to the recorded ones in every field
/// and piece. A typed byte then costs the history nothing beyond the byte in
/// its storage. Whether a record is such a byte is decided on the states
/// alone (the pieces' slices, the gap, the cursor), so any state recorded
/// gives back what was recorded. Undo, redo and replaceCurrent raise none
/// of the project's errors.
///
/// Every operation is O(1) (amortised for record and redo) and returns a new
/// history.
class History {
 public:
  /// A history whose only state is `initial`.
  explicit History(EditorState initial);

  /// The state now.
  const EditorState& current() const noexcept;
  /// True when undo() would go back a step.
  bool canUndo() const noexcept;
  /// True when redo() would take a step again.
  bool canRedo() const noexcept;

  /// `next` becomes the current state, one step after the old one, and the
  /// redo steps are dropped from this history (states once undone may stay
  /// held by the chunk of the steps before them until those are dropped).
  /// Inside a group, the group's step is extended instead: undo then goes
  /// back to the state before the group.
  History record(EditorState next) const&;
  /// The same on a history given up, whose parts the result takes over
  /// (`h = std::move(h).record(s)` spares the reference counts of a copy).
  History record(EditorState next) &&;
  /// record(replaceText(current(), start, count, text)): the current state
  /// edited, its cursor after the new text. On a history given up, an
  /// insertion whose state before it the history would not keep (a byte
  /// typed at the gap with the cursor there, which it counts, or any
  /// insertion at the gap after the first record of a group) is made in the
  /// current state itself where detail::insertInPlace allows it: no
  /// reference is taken or dropped. Raises what replaceText raises, with
  /// the history unchanged.
  History edit(int32_t start, int32_t count, std::string_view text) const&;
  History edit(int32_t start, int32_t count, std::string_view text) &&;
  /// The current state replaced by `state` without a new step (a cursor
  /// move, say); the redo steps stay.
  History replaceCurrent(EditorState state) const;
  /// The state one step back, the current one kept for redo; the history as
  /// it is when there is none. Inside a group, undo ends the group's step
  /// (the group stays open; the next record starts a new step).
  History undo() const;
  /// The step that undo went back over taken again; the history as it is
  /// when there is none.
  History redo() const;
  /// Opens a group: every record until endGroup() makes one step together
  /// (an insert session). A group already open stays open.
  History beginGroup() const;
  /// Closes the group; a group in which nothing was recorded makes no step.
  History endGroup() const;
  /// True while a group is open.
  bool inGroup() const noexcept;

 private:
  // A state kept for undo, with the number of the typed bytes before it
  // (see the class comment): as an EditorState with the count in its
  // padding, 48 bytes.
  struct Step {
    int32_t typed = 0;
    int32_t cursorIdx = 0;
    TextBuffer buffer;
  };

  History(EditorState current, int32_t typed, AppendStack<Step> past, List<EditorState> future,
          bool inGroup, bool groupRecorded);

  EditorState current_;
  AppendStack<Step> past_;    // nearest on top
  List<EditorState> future_;  // nearest first
  // The states just before current_ that are current_ with its last 1, 2,
  // ..., typed_ typed bytes taken off: the steps undo goes back over first.
  int32_t typed_ = 0;
  bool inGroup_ = false;
  bool groupRecorded_ = false;
};

}  // namespace modal
