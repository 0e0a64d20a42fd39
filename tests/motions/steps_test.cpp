/*
 * Checks that each named step function gives the same index as the step stored in the motion table
 * row for its kind. The table below pairs every function with its kind, and the test looks up the
 * row through motionOf and runs both from the same index. It compares the two with each other, not
 * with expected positions.
 */
#include "modal/motions/steps.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modal/buffer/text_cursor.hpp"

namespace modal {
namespace {

// Each named step is the step of its own row, from every cursor of a text
// cut into pieces, with the gap at the cursor and away from it.
struct NamedStep {
  const char* name;
  int32_t (*step)(const TextBuffer&, int32_t);
  MotionKind kind;
};

const std::vector<NamedStep> kNamedSteps = {
    {"moveLeft", moveLeft, MotionKind::moveLeft},
    {"moveRight", moveRight, MotionKind::moveRight},
    {"moveDown", moveDown, MotionKind::moveDown},
    {"moveUp", moveUp, MotionKind::moveUp},
    {"lineStart", lineStart, MotionKind::lineStart},
    {"lineEnd", lineEnd, MotionKind::lineEnd},
    {"nextWordStart", nextWordStart, MotionKind::nextWordStart},
    {"nextBigWordStart", nextBigWordStart, MotionKind::nextBigWordStart},
    {"prevWordStart", prevWordStart, MotionKind::prevWordStart},
    {"prevBigWordStart", prevBigWordStart, MotionKind::prevBigWordStart},
    {"wordEnd", wordEnd, MotionKind::wordEnd},
    {"bigWordEnd", bigWordEnd, MotionKind::bigWordEnd},
};

TEST(NamedSteps, EachRunsTheStepOfItsRow) {
  const std::string text = "one two.three\n  four (five)\n\nsix";
  // The cuts fall inside "two" and "four", so word steps have to cross from one piece to the next
  // in the middle of a word.
  const TextBuffer cut =
      fromPieces({text.substr(0, 5), text.substr(5, 12), text.substr(17)},
                 {computeLineBreaks(text.substr(0, 5)), computeLineBreaks(text.substr(5, 12)),
                  computeLineBreaks(text.substr(17))});
  const auto n = static_cast<int32_t>(text.size());
  for (const NamedStep& s : kNamedSteps) {
    // If the lookup gave another row, the comparison below would be against the wrong step.
    EXPECT_EQ(motionOf(s.kind).kind, s.kind) << s.name;
    for (int32_t c = 0; c < n; ++c) {
      for (const TextBuffer& b : {cut, moveGapToIdx(cut, c)}) {
        // The cursor points into b, which stays alive in the loop's list until the inner loop
        // ends.
        TextCursor t(b, c);
        EXPECT_EQ(s.step(b, c), motionOf(s.kind).step(t)) << s.name << " from " << c;
      }
    }
  }
}

}  // namespace
}  // namespace modal
