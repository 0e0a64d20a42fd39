#include "modal/motions/steps.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/motion_table.hpp"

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

// A row's step on one piece alone either gives what the step gives on the
// whole text or declines; it declines only where the step reads past the
// piece, so "h" and "l" decide at every cursor two bytes from its ends.
TEST(StepInPiece, GivesTheStepOnTheWholeTextOrDeclines) {
  const std::string text =
      "one two.three\n  four (five)\n\nsix_7 ==> x\r\n\t\tend.\n word  words, and (more) "
      "text\n\n\nlast";
  const std::vector<int32_t> cuts = {
      0, 1, 9, 14, 15, 40, 47, 70, static_cast<int32_t>(text.size())};
  std::vector<std::string> pieces;
  std::vector<LineBreaks> breaks;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    pieces.push_back(text.substr(cuts[i], cuts[i + 1] - cuts[i]));
    breaks.push_back(computeLineBreaks(pieces.back()));
  }
  const TextBuffer b = fromPieces(pieces, breaks);
  for (const Motion& row : motionTable()) {
    if (row.stepInPiece == nullptr) continue;
    int32_t decided = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const int32_t start = cuts[p];
      const auto end = static_cast<int32_t>(start + pieces[p].size());
      for (int32_t c = start; c < end; ++c) {
        int32_t m = c;
        if (!row.stepInPiece(pieces[p], start, m)) {
          EXPECT_EQ(m, c) << row.key << " from " << c << ": declined, yet changed c";
          const bool nearAnEnd = c < start + 2 || c + 2 > end;
          EXPECT_TRUE(nearAnEnd || (row.key != 'h' && row.key != 'l'))
              << row.key << " from " << c << " declined";
          continue;
        }
        ++decided;
        TextCursor t(b, c);
        EXPECT_EQ(m, row.step(t)) << row.key << " from " << c;
      }
    }
    EXPECT_GT(decided, 20) << row.key;
  }
}

}  // namespace
}  // namespace modal
