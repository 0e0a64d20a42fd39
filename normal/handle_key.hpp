// The normal-mode key interpreter. The motion keys, with their MotionKind and
// step, are the rows of modal/motions/motion_table.hpp.
#pragma once

#include <cstdint>

#include "modal/motions/motion_table.hpp"
#include "modal/normal/editor_state.hpp"

namespace modal {

/// The end-of-text rule: a motion result m >= n - 1 becomes max(n - 2, 0).
int32_t clampToText(int32_t m, int32_t n);

/// Runs `kind` up to `count` times from the state's cursor, moving the gap to
/// the cursor before each step and applying the end-of-text rule after it;
/// stops early when a step does not move. A cursor at or beyond the end of
/// the text becomes max(n - 2, 0) without a step. count <= 0 returns the
/// state unchanged. Raises SubscriptError or OverflowError for a negative
/// cursor where a step reads before the text; the given state is untouched.
EditorState repeatMotion(MotionKind kind, int32_t count, const EditorState& state);

/// "x" repeated `count` times: deletes the byte under the cursor unless it is
/// a "\n" or the cursor is at or beyond the end. When the deleted byte was
/// the last of its line, the cursor moves back onto the new last byte of
/// that line. count <= 0 returns the state unchanged.
EditorState deleteChars(int32_t count, const EditorState& state);

/// Applies one key (a byte) to the state: the motions h l j k 0 $ w W b B e
/// E, the commands ^ % G, the deletion x, z (moves the gap to the cursor),
/// and every other byte leaves the state as it is.
EditorState handleKey(unsigned char key, const EditorState& state);
/// handleKey for a caller that keeps no copy of `state` (an editor that
/// replaces its state by the key's result): the same result, and a key that
/// leaves the buffer as it is hands the given buffer on, with no counted
/// copy. On an error `state` is left as it was.
EditorState handleKey(unsigned char key, EditorState&& state);

}  // namespace modal
