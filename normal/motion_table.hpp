// The motion keys: one row per motion, with its key, its kind and its step.
//
// handleKey runs the row of a key, and repeatMotion the row of a kind;
// nothing else lists the motions. Adding one means an enumerator of
// MotionKind, a step (modal/motions/motion_steps.hpp) and a row below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/motion_steps.hpp"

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

/// One motion: the key that runs it, its kind, and its step from the byte
/// under a cursor (see modal/motions/motion_steps.hpp).
struct Motion {
  /// The key (a byte) that runs the motion once.
  unsigned char key;
  /// The kind that names it for repeatMotion.
  MotionKind kind;
  /// One step, before the end-of-text rule.
  int32_t (*step)(TextCursor& t);
};

/// Every motion, row i of kind i.
inline constexpr auto kMotions = std::to_array<Motion>({
    {'h', MotionKind::moveLeft, moveLeftFrom},
    {'l', MotionKind::moveRight, moveRightFrom},
    {'j', MotionKind::moveDown, moveDownFrom},
    {'k', MotionKind::moveUp, moveUpFrom},
    {'0', MotionKind::lineStart, lineStartFrom},
    {'$', MotionKind::lineEnd, lineEndFrom},
    {'w', MotionKind::nextWordStart, nextWordStartFrom},
    {'W', MotionKind::nextBigWordStart, nextBigWordStartFrom},
    {'b', MotionKind::prevWordStart, prevWordStartFrom},
    {'B', MotionKind::prevBigWordStart, prevBigWordStartFrom},
    {'e', MotionKind::wordEnd, wordEndFrom},
    {'E', MotionKind::bigWordEnd, bigWordEndFrom},
});

/// The row of `kind`. A value that is no enumerator is a broken caller, not
/// an error of the text: the program stops (in every build).
constexpr const Motion& motionOf(MotionKind kind) {
  const auto row = static_cast<std::size_t>(kind);
  if (row >= kMotions.size()) std::abort();
  return kMotions[row];
}

/// The row whose key is `key`, or nullptr when `key` runs no motion.
constexpr const Motion* motionOfKey(unsigned char key) {
  for (const Motion& m : kMotions) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

// Row i has kind i, so that motionOf is one index, and no key is in two rows.
static_assert(
    [] {
      for (std::size_t i = 0; i < kMotions.size(); ++i) {
        if (static_cast<std::size_t>(kMotions[i].kind) != i) return false;
        if (motionOfKey(kMotions[i].key) != &kMotions[i]) return false;
      }
      return true;
    }(),
    "kMotions: row i must have kind i, and each key one row");

}  // namespace modal
