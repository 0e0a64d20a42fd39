#include "modal/buffer/line_queries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal {
namespace {

using buffertest::bufferOf;
using buffertest::columnsOf;
using buffertest::lined;
using buffertest::lineStartsOf;
using buffertest::listOf;
using buffertest::P;
using buffertest::plain;

// Positions and the columns / line starts expected there.
struct QueryCase {
  const char* label;
  std::vector<P> pieces;
  std::vector<int32_t> columns;     // of every position
  std::vector<int32_t> lineStarts;  // lineStartBefore from every position
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.label;
}

class LineQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(LineQueries, GiveColumnsFromTheVectorsAndLineStartsFromTheText) {
  const QueryCase& c = GetParam();
  const TextBuffer b = bufferOf({}, c.pieces);
  EXPECT_EQ(columnsOf(b), c.columns);
  EXPECT_EQ(lineStartsOf(b), c.lineStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineQueries,
    ::testing::Values(
        // h e l l o \n w o r l d: column 2 at 8, 0 on the "\n" and after it.
        QueryCase{"OnePiece",
                  {lined("hello\nworld")},
                  {0, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4},
                  {0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6}},
        QueryCase{"TwoPieces",
                  {lined("hello\n"), lined("world")},
                  {0, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4},
                  {0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6}},
        QueryCase{"FinalLf", {lined("ab\nc\n")}, {0, 1, 0, 0, 0}, {0, 0, 3, 3, 5}},
        QueryCase{"EmptyLines", {lined("\n\n"), lined("\n")}, {0, 0, 0}, {1, 2, 3}},
        // The walk passes earlier pieces without breaks, empty ones too.
        QueryCase{"WalksBackToABreak",
                  {lined("ab\ncd"), lined("ef"), lined(""), lined("gh")},
                  {0, 1, 0, 0, 1, 2, 3, 4, 5},
                  {0, 0, 3, 3, 3, 3, 3, 3, 3}},
        // Empty vectors: every column is the position itself, while the line
        // starts still see the "\n".
        QueryCase{"Unrecorded",
                  {plain("hello\n"), plain("world")},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  {0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6}},
        // A lone CR is a break for the vectors only; a CR LF pair is one break
        // at the CR, so the byte after the LF has column 1.
        QueryCase{"LoneCr", {lined("ab\rcd")}, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}},
        QueryCase{"CrLf", {lined("a\r\nb")}, {0, 0, 0, 1}, {0, 0, 3, 3}}),
    [](const auto& info) { return info.param.label; });

TEST(ColumnOf, FindsTheBreakByBinarySearch) {
  const LineBreaks breaks{0, 3, 7};
  struct Case {
    int32_t rel;
    int32_t column;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 0}, Case{5, 1}, Case{7, 0},
                       Case{8, 0}, Case{12, 4}}) {
    EXPECT_EQ(columnOf(100 + c.rel, {}, breaks, c.rel), c.column) << "rel " << c.rel;
  }
  // No break before rel in this piece nor in any earlier one: the position.
  EXPECT_EQ(columnOf(9, listOf({plain("abcd"), plain("ef")}), LineBreaks{5}, 3), 9);
  // The earlier pieces are walked nearest first, by their lengths only.
  EXPECT_EQ(columnOf(9, listOf({P{"abcd", {1}}, P{"ef", {0}}}), LineBreaks{5}, 3), 5);
}

// The same earlier pieces, nearest first, walked one by one or read as a
// run of a tree backward (found in one descent): the same column, and the
// same OverflowError where the start of a piece would leave the int32_t
// range, also when no earlier piece holds a break.
TEST(ColumnOf, GivesTheSameWhetherTheEarlierPiecesAreWalkedOrATreeRun) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* label;
    std::vector<P> nearestFirst;
    int32_t idx;
    int32_t rel;
    std::optional<int32_t> column;  // none: OverflowError
  };
  const std::vector<P> farBreak{plain("gh"), plain("ef"), P{"cd", {1}}};
  const std::vector<P> noBreak{plain("gh"), plain("ef")};
  const Case cases[] = {
      {"a break two pieces back", farBreak, 7, 1, 5},
      {"its piece starting at the least position", farBreak, kMin + 6, 0, 4},
      {"its piece starting before it", farBreak, kMin + 5, 1, std::nullopt},
      {"no break, the first piece at the least position", noBreak, kMin + 4, 0, kMin + 4},
      {"no break, the first piece starting before it", noBreak, kMin + 3, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Piece> textOrder;
    for (auto it = c.nearestFirst.rbegin(); it != c.nearestFirst.rend(); ++it) {
      textOrder.push_back(buffertest::toPiece(*it));
    }
    const PieceSeq treeRun = PieceSeq(textOrder).reverse();
    ASSERT_TRUE(treeRun.reversed()) << c.label;
    const PieceSeq walked = listOf(c.nearestFirst);
    ASSERT_FALSE(walked.reversed()) << c.label;
    for (const PieceSeq* before : {&treeRun, &walked}) {
      const char* form = before == &treeRun ? "tree run" : "walked";
      if (!c.column) {
        EXPECT_THROW(columnOf(c.idx, *before, LineBreaks{}, c.rel), OverflowError)
            << c.label << ", " << form;
      } else {
        EXPECT_EQ(columnOf(c.idx, *before, LineBreaks{}, c.rel), *c.column)
            << c.label << ", " << form;
      }
    }
  }
}

TEST(LineStartBefore, StartsFromTheLeftHeadWhenIIsMinusOne) {
  const PieceSeq left = listOf({plain("x"), plain(""), plain("a\nb")});  // nearest first
  const Piece piece = pieceOf("cd");
  // The text is "a\nbxcd"; n names the last byte before the piece: "x" at 3.
  EXPECT_EQ(lineStartBefore(left, 3, piece, -1), 2);
  EXPECT_EQ(lineStartBefore(listOf({plain("ab\n")}), 2, piece, -1), 3);
  EXPECT_EQ(lineStartBefore({}, -1, piece, -1), 0);
  EXPECT_EQ(lineStartBefore({}, -1, Piece{}, -1), 0);
  // From a "\n" itself: the position after it.
  EXPECT_EQ(lineStartBefore(left, 4, pieceOf("\nd"), 0), 5);
}

TEST(LineStartBefore, RaisesSubscriptOutsideThePiece) {
  const Piece piece = pieceOf("abc");
  EXPECT_THROW(lineStartBefore({}, 3, piece, 3), SubscriptError);
  EXPECT_THROW(lineStartBefore({}, 0, piece, -2), SubscriptError);
  EXPECT_THROW(lineStartBefore({}, 0, Piece{}, 0), SubscriptError);
  EXPECT_EQ(lineStartBefore({}, 2, piece, 2), 0);
}

}  // namespace
}  // namespace modal
