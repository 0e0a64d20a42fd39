// The motions: one row per motion key, with its key, its kind and its step.
//
// handleKey runs the row of a key and repeatMotion the row of a kind; no
// other list of the motions exists. Adding one means an enumerator of
// MotionKind, its step (in motions/detail/) and its row in motion_table.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "modal/buffer/text_cursor.hpp"

namespace modal {

/// The motions that repeatMotion runs, one per motion key.
enum class MotionKind {
  moveLeft,
  moveRight,
  moveDown,
  moveUp,
  lineStart,
  lineEnd,
  nextWordStart,
  nextBigWordStart,
  prevWordStart,
  prevBigWordStart,
  wordEnd,
  bigWordEnd,
};

/// One motion: the key that runs it, its kind, and its step.
///
/// The step starts from the byte under t (c = t.position(), 0 <= c < n, n the
/// length of the text) and returns the new cursor before the end-of-text
/// rule. It reads the bytes it passes over and no others, so it is cheapest
/// on a cursor made right after moveGapToIdx(buffer, c), and it leaves t on
/// or next to the last byte it read, so that a caller can go on from there.
/// The result never depends on how the text is cut into pieces. Only "\n" is
/// a line break; "j" and "k" take columns from the LineBreaks vectors, and a
/// vector that does not describe its piece still gives a position inside the
/// text. Reading outside the text raises SubscriptError (which cannot happen
/// for 0 <= c < n).
struct Motion {
  /// The key (a byte) that runs the motion once.
  unsigned char key;
  /// The kind that names it for repeatMotion.
  MotionKind kind;
  /// One step from the byte under t.
  int32_t (*step)(TextCursor& t);
  /// The same step from c, read from `piece` alone, the bytes of the text
  /// from position `start` on (start <= c < start + piece.size(), and
  /// start + piece.size() <= INT32_MAX): true, with c set to the step's
  /// result, when the step read no byte outside the piece; false (c as it
  /// was) when it would have. What a step reads does not depend on where
  /// the gap lies, so this is the step's result on any text that holds
  /// these bytes there. Null for the steps that read line vectors or scan
  /// whole lines (j k 0 $): a piece alone rarely holds what they read.
  bool (*stepInPiece)(std::string_view piece, int32_t start, int32_t& c);
};

/// Every motion, row i of kind i: h l j k 0 $ w W b B e E.
std::span<const Motion> motionTable() noexcept;

/// The row of `kind`. A value that is no enumerator is a broken caller, not
/// an error of the text: the program stops (in every build).
const Motion& motionOf(MotionKind kind) noexcept;

/// The row whose key is `key`, or nullptr when `key` runs no motion.
const Motion* motionOfKey(unsigned char key) noexcept;

}  // namespace modal
