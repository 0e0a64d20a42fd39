/*
 * Pins down the exact piece layout a text buffer has after it is built, after its gap moves and
 * after whole pieces are pushed or dropped at the gap. Inputs are written as a left and a right
 * side in text order, and shapeOf turns each result into gap index, gap line and both sides, with
 * the left side listed nearest to the gap first. Comparing shapes instead of plain text means that
 * a missed join, an extra join or a wrong counter fails even when the text is intact. The
 * parameterised tables drive the index moves, the line moves, the join bounds and the invariant
 * checker, while the single tests cover sharing, edge operations and reading.
 */
#include "modal/buffer/text_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/errors.hpp"

namespace modal {
namespace {

using buffertest::bufferOf;
using buffertest::lined;
using buffertest::P;
using buffertest::plain;
using buffertest::sameBuffer;
using buffertest::Shape;
using buffertest::shapeOf;
using buffertest::toPiece;

// The top of the int32_t range serves both as a target far past any text here and as a gapIdx from
// which one more byte overflows.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(FromString, HoldsTheTextAsOnePieceWithItsBreaks) {
  // An empty string still gives one empty piece, not a buffer without pieces.
  EXPECT_EQ(shapeOf(fromString("")), (Shape{0, 0, {}, {P{"", {}}}}));
  EXPECT_EQ(shapeOf(fromString("hello world")), (Shape{0, 0, {}, {P{"hello world", {}}}}));
  EXPECT_EQ(shapeOf(fromString("hello\nworld\n")),
            (Shape{0, 0, {}, {P{"hello\nworld\n", {5, 11}}}}));
  // A "\r\n" pair counts as one break, recorded at its "\r" (offset 1), and a lone "\r" is a break
  // too (offset 4).
  EXPECT_EQ(shapeOf(fromString("a\r\nb\rc")), (Shape{0, 0, {}, {P{"a\r\nb\rc", {1, 4}}}}));
}

TEST(FromPieces, TakesPiecesAndVectorsAsGiven) {
  // The vectors are not compared with the texts: a "\n" without a recorded
  // break stays unrecorded, and a recorded break needs no "\n".
  const TextBuffer b =
      fromPieces({"hello\n", "", "world"}, {LineBreaks{}, LineBreaks{}, LineBreaks{2}});
  EXPECT_EQ(shapeOf(b), (Shape{0, 0, {}, {P{"hello\n", {}}, P{"", {}}, P{"world", {2}}}}));
  // Recorded breaks are offsets within a piece, so 2 in "world" becomes 6 + 0 + 2 = 8 in the whole
  // text.
  EXPECT_EQ(recordedBreaks(b), std::vector<int32_t>{8});

  // Texts and break vectors pair up by position, so too few or too many vectors raise an error
  // instead of dropping or padding pieces.
  EXPECT_THROW(fromPieces({"a", "b"}, {LineBreaks{}}), SubscriptError);
  EXPECT_THROW(fromPieces({"a"}, {LineBreaks{}, LineBreaks{}}), SubscriptError);

  const PieceSeq pieces = buffertest::listOf({lined("a\n"), lined("b")});
  const TextBuffer fromList = fromPieces(pieces);
  // The given list becomes the right side itself, sharing its nodes, which only works because the
  // gap starts at 0 with nothing on the left.
  EXPECT_TRUE(fromList.rightPieces.sameNodes(pieces));
  EXPECT_TRUE(fromList.leftPieces.empty());
  EXPECT_EQ(fromList.gapIdx, 0);
  EXPECT_EQ(fromList.gapLine, 0);
  // An empty list stays a buffer with no pieces at all, unlike fromString(""), which holds one
  // empty piece.
  EXPECT_EQ(shapeOf(fromPieces(List<Piece>{})), (Shape{0, 0, {}, {}}));
}

// A buffer to move, a target and the exact buffer the move must give.
struct MoveCase {
  const char* label;
  std::vector<P> left;  // text order
  std::vector<P> right;
  int32_t target;
  // The left side here is nearest first, the reverse of the order in `left` above.
  Shape expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.label;
}

// Piece boundaries lie at 0, 2, 4 and 6, so odd targets fall inside a piece and even ones on a
// boundary.
const std::vector<P> kThree = {plain("ab"), plain("cd"), plain("ef")};

class MoveGapToIdx : public ::testing::TestWithParam<MoveCase> {};

// Besides the layout, a move must leave the text as it was and keep the gap counters equal to the
// sums over the left side.
TEST_P(MoveGapToIdx, GivesTheExactPieces) {
  const MoveCase& c = GetParam();
  const TextBuffer b = bufferOf(c.left, c.right);
  const TextBuffer moved = moveGapToIdx(b, c.target);
  EXPECT_EQ(shapeOf(moved), c.expected);
  EXPECT_EQ(textOf(moved), textOf(b));
  EXPECT_NO_THROW(checkInvariants(moved));
}

// The two directions treat a boundary differently. Moving right, a piece crosses only while the
// target is greater than its end: for target 6, "ab" (end 2) and "cd" (end 4) cross, but "ef" (end
// 6) stays, leaving the gap at 4. Moving left, pieces cross until one starts at or before the
// target: for target 4, "ef" starts at 4, crosses and ends the move. With target -1 no piece
// qualifies, so all of them cross and join into "abcdef".
INSTANTIATE_TEST_SUITE_P(
    Table, MoveGapToIdx,
    ::testing::Values(
        // Three pieces of two bytes, all left of the gap: the piece holding the
        // target crosses unjoined, the others join with the right head.
        MoveCase{"LeftToZero", kThree, {}, 0, Shape{0, 0, {}, {plain("ab"), plain("cdef")}}},
        MoveCase{
            "LeftToFour", kThree, {}, 4, Shape{4, 0, {plain("cd"), plain("ab")}, {plain("ef")}}},
        MoveCase{
            "LeftToFive", kThree, {}, 5, Shape{4, 0, {plain("cd"), plain("ab")}, {plain("ef")}}},
        MoveCase{"LeftToMinusOne", kThree, {}, -1, Shape{0, 0, {}, {plain("abcdef")}}},
        // The same pieces all right of the gap: the piece that holds the target
        // or ends at it stays; every crossing piece joins with the left head.
        MoveCase{"RightToSix", {}, kThree, 6, Shape{4, 0, {plain("abcd")}, {plain("ef")}}},
        MoveCase{"RightToSeven", {}, kThree, 7, Shape{6, 0, {plain("abcdef")}, {}}},
        MoveCase{"RightToTwo", {}, kThree, 2, Shape{0, 0, {}, kThree}},
        MoveCase{
            "RightToThree", {}, kThree, 3, Shape{2, 0, {plain("ab")}, {plain("cd"), plain("ef")}}},
        MoveCase{"RightToMax", {}, kThree, kMax, Shape{6, 0, {plain("abcdef")}, {}}},
        MoveCase{"InsideTheOnlyPiece",
                 {},
                 {plain("hello world")},
                 6,
                 Shape{0, 0, {}, {plain("hello world")}}},
        MoveCase{"ToTheEndOfTheHead",
                 {},
                 {plain("hello "), plain("world")},
                 6,
                 Shape{0, 0, {}, {plain("hello "), plain("world")}}},
        MoveCase{"PastTheEndOfTheHead",
                 {},
                 {plain("hello "), plain("world")},
                 7,
                 Shape{6, 0, {plain("hello ")}, {plain("world")}}},
        MoveCase{"FromTheEndToMinusOne",
                 {plain("hello "), plain("world")},
                 {},
                 -1,
                 Shape{0, 0, {}, {plain("hello world")}}},
        // Line counts follow the pieces that cross.
        MoveCase{"RightCountsLines",
                 {},
                 {lined("a\n"), lined("b\nc\n"), lined("d")},
                 7,
                 Shape{6, 3, {lined("a\nb\nc\n")}, {lined("d")}}},
        MoveCase{"LeftCountsLines",
                 {lined("a\n"), lined("b\nc\n")},
                 {lined("d")},
                 3,
                 Shape{2, 1, {lined("a\n")}, {lined("b\nc\n"), lined("d")}}},
        // Empty pieces hold no target: moving left they always cross.
        MoveCase{"EmptyPiecesCrossLeft",
                 {plain("ab"), plain(""), plain("")},
                 {},
                 1,
                 Shape{0, 0, {}, {plain("ab"), plain("")}}},
        MoveCase{"EmptyHeadStaysRight",
                 {},
                 {plain(""), plain("ab")},
                 0,
                 Shape{0, 0, {}, {plain(""), plain("ab")}}},
        MoveCase{"EmptyPieceCrossesRight",
                 {},
                 {plain(""), plain("ab")},
                 1,
                 Shape{0, 0, {plain("")}, {plain("ab")}}}),
    [](const auto& info) { return info.param.label; });

// Staying put also means no tidying: "a\nb" and "c" are small enough to join, yet they stay
// separate. A target inside the right head, before an empty left side or past an empty right side
// crosses nothing either.
TEST(MoveGap, ToTheCurrentPlaceReturnsTheBufferUnchanged) {
  const TextBuffer b = bufferOf({lined("a\nb"), lined("c")}, {lined("d\n"), lined("e")});
  EXPECT_TRUE(sameBuffer(moveGapToIdx(b, 4), b));
  EXPECT_TRUE(sameBuffer(moveGapToLine(b, 1), b));
  const TextBuffer one = fromString("hello world");
  EXPECT_TRUE(sameBuffer(moveGapToIdx(one, 6), one));
  EXPECT_TRUE(sameBuffer(moveGapToIdx(one, -3), one));
  const TextBuffer atEnd = moveGapToEnd(one);
  EXPECT_TRUE(sameBuffer(moveGapToIdx(atEnd, 20), atEnd));
  EXPECT_TRUE(sameBuffer(moveGapToEnd(atEnd), atEnd));
}

TEST(MoveGap, SharesEverythingItDoesNotRebuild) {
  // Pieces too large to join: every move only relinks nodes.
  const std::string big(1500, 'x');
  // At 1500 bytes each, the pieces exceed the 1024-byte join bound, so no crossing builds a new
  // text.
  const TextBuffer b = bufferOf({}, {plain(big), plain(big), plain(big)});
  // 1501 is just past the end of the first piece, so that piece alone crosses; the second ends at
  // 3000 and stays.
  const TextBuffer moved = moveGapToIdx(b, 1501);
  EXPECT_EQ(moved.gapIdx, 1500);
  EXPECT_TRUE(moved.rightPieces.sameNodes(b.rightPieces.tail()));
  EXPECT_TRUE(moved.leftPieces.head().text.sharesStorageWith(b.rightPieces.head().text));
  // Going back puts one new node in front of the old tail, so the tails are compared rather than
  // the whole lists.
  const TextBuffer back = moveGapToIdx(moved, 0);
  EXPECT_TRUE(back.rightPieces.tail().sameNodes(b.rightPieces.tail()));
  // The old buffer is still the value it was.
  EXPECT_EQ(b.gapIdx, 0);
  EXPECT_EQ(b.rightPieces.size(), 3);
}

// Two neighbouring pieces A (earlier) and B with the gap between them.
using JoinBoundCase = buffertest::JoinCase;

P pieceWith(int32_t length, int32_t breaks) {
  return lined(buffertest::textWithBreaks(length, breaks));
}

class JoinBounds : public ::testing::TestWithParam<JoinBoundCase> {};

TEST_P(JoinBounds, JoinOnlyWithinTheBoundsAndNeverTheTargetMovingLeft) {
  const JoinBoundCase& c = GetParam();
  const P a = pieceWith(c.lengthA, c.breaksA);
  const P b = pieceWith(c.lengthB, c.breaksB);
  // Recording the breaks afresh from the joined text checks that the breaks of B were shifted by
  // the length of A.
  const P joined = lined(a.text + b.text);
  const TextBuffer between = bufferOf({a}, {b});
  const int32_t length = c.lengthA + c.lengthB;
  const int32_t lines = c.breaksA + c.breaksB;

  // B crosses to the right of A's side.
  const Shape right = shapeOf(moveGapToIdx(between, length + 1));
  // Without a join B lies nearest to the gap, hence the order {b, a}.
  EXPECT_EQ(right,
            c.joins ? (Shape{length, lines, {joined}, {}}) : (Shape{length, lines, {b, a}, {}}));
  // An index past the end, an explicit move to the end and a line past the last break must agree
  // on the layout.
  EXPECT_EQ(shapeOf(moveGapToEnd(between)), right);
  EXPECT_EQ(shapeOf(moveGapToLine(between, lines + 1)), right);

  // A crosses to the left without holding the target.
  const Shape left = shapeOf(moveGapToIdx(between, -1));
  // No piece starts at or before -1, so A does not count as holding the target and may join with
  // B.
  EXPECT_EQ(left, c.joins ? (Shape{0, 0, {}, {joined}}) : (Shape{0, 0, {}, {a, b}}));
  EXPECT_EQ(shapeOf(moveGapToLine(between, -1)), left);

  // A holds the target: it crosses unjoined whatever the bounds say.
  EXPECT_EQ(shapeOf(moveGapToIdx(between, 0)), (Shape{0, 0, {}, {a, b}}));
}

// Both bounds are inclusive and both must hold: 1000 + 24 = 1024 bytes joins and 1025 does not, 16
// + 16 = 32 breaks joins and 33 does not. The last case has 32 breaks but 1025 bytes, so the byte
// bound alone stops it.
INSTANTIATE_TEST_SUITE_P(Table, JoinBounds,
                         ::testing::Values(JoinBoundCase{"Bytes1024", 1000, 0, 24, 0, true},
                                           JoinBoundCase{"Bytes1025", 1000, 0, 25, 0, false},
                                           JoinBoundCase{"Breaks32", 40, 16, 40, 16, true},
                                           JoinBoundCase{"Breaks33", 40, 16, 40, 17, false},
                                           JoinBoundCase{"Both1024And32", 1000, 20, 24, 12, true},
                                           JoinBoundCase{"Bytes1025Breaks32", 1000, 20, 25, 12,
                                                         false}),
                         [](const auto& info) { return info.param.label; });

struct LineCase {
  const char* label;
  std::vector<P> left;
  std::vector<P> right;
  // The target is compared with counts of recorded breaks, not with the line ends found in the
  // text.
  int32_t line;
  Shape expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.label;
}

const std::vector<P> kLines = {lined("a\nb\n"), lined("c"), lined("d\ne"), lined("f\n")};

class MoveGapToLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MoveGapToLine, GivesTheExactPieces) {
  const LineCase& c = GetParam();
  const TextBuffer b = bufferOf(c.left, c.right);
  const TextBuffer moved = moveGapToLine(b, c.line);
  EXPECT_EQ(shapeOf(moved), c.expected);
  EXPECT_EQ(textOf(moved), textOf(b));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoveGapToLine,
    ::testing::Values(
        // Moving right, the head that reaches the line stays: gapLine < L <=
        // gapLine + count(head).
        LineCase{"RightToOne", {}, kLines, 1, Shape{0, 0, {}, kLines}},
        LineCase{"RightToTwo", {}, kLines, 2, Shape{0, 0, {}, kLines}},
        LineCase{"RightToThree",
                 {},
                 kLines,
                 3,
                 Shape{5, 2, {lined("a\nb\nc")}, {lined("d\ne"), lined("f\n")}}},
        LineCase{"RightPastTheEnd", {}, kLines, 10, Shape{10, 4, {lined("a\nb\ncd\nef\n")}, {}}},
        // The gap stops on the nearest boundary that passes the test, not at
        // the start of the line.
        LineCase{"RightStopsBeforeTheLine",
                 {},
                 {lined("ab"), lined("c\nd")},
                 1,
                 Shape{2, 0, {lined("ab")}, {lined("c\nd")}}},
        // Moving left, the piece whose starting line is <= L crosses unjoined.
        LineCase{
            "LeftToZero", kLines, {}, 0, Shape{0, 0, {}, {lined("a\nb\n"), lined("cd\nef\n")}}},
        LineCase{"LeftToOne",
                 {lined("a\n"), lined("b\n"), lined("c"), lined("d")},
                 {},
                 1,
                 Shape{2, 1, {lined("a\n")}, {lined("b\n"), lined("cd")}}},
        LineCase{"LeftToMinusOne", kLines, {}, -1, Shape{0, 0, {}, {lined("a\nb\ncd\nef\n")}}},
        // Vectors that record nothing hold no line to stop at.
        LineCase{"UnrecordedBreaks",
                 {},
                 {plain("a\n"), plain("b\n")},
                 1,
                 Shape{4, 0, {plain("a\nb\n")}, {}}}),
    [](const auto& info) { return info.param.label; });

TEST(MoveGapToEnd, JoinsFromAnyGap) {
  const TextBuffer b = bufferOf({lined("a\n")}, {lined("b"), lined(""), lined("c\r\n")});
  const TextBuffer end = moveGapToEnd(b);
  // The empty piece vanishes in the join, and the break of "c\r\n" moves from 1 to 4 because three
  // bytes now precede it.
  EXPECT_EQ(shapeOf(end), (Shape{6, 2, {P{"a\nbc\r\n", {1, 4}}}, {}}));
  // Even a lone empty piece crosses, so the right side ends up with no pieces.
  EXPECT_EQ(shapeOf(moveGapToEnd(fromString(""))), (Shape{0, 0, {P{"", {}}}, {}}));
}

TEST(BufferHelpers, ReadBothSidesInTextOrder) {
  const TextBuffer b = bufferOf({lined("a\n"), plain("b\n")}, {lined("c\r"), lined("d")});
  EXPECT_EQ(textOf(b), "a\nb\nc\rd");
  EXPECT_EQ(textLength(b), 7);
  // The "\n" at offset 3 sits in a piece that records no breaks, so it is left out; the "\r" is at
  // 4 + 1 = 5.
  EXPECT_EQ(recordedBreaks(b), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(pieceCount(b), 4);
  EXPECT_EQ(textLength(TextBuffer{}), 0);
  EXPECT_EQ(textOf(TextBuffer{}), "");
}

// textOf reads the pieces, whatever gapIdx claims on a buffer put together
// by hand: no error outside the project's family, and no room for bytes
// that are not there.
TEST(BufferHelpers, TextOfReadsThePiecesWhateverGapIdxClaims) {
  const TextBuffer b = bufferOf({lined("a\n"), plain("b")}, {lined("c\r"), lined("d")});
  // The right side holds 3 bytes, so kMax - 3 is the largest claim whose sum with it still fits,
  // while kMax overflows. The negative claims would turn into huge sizes if cast to an unsigned
  // type.
  for (const int32_t claim : {-5, std::numeric_limits<int32_t>::min(), kMax - 3, kMax}) {
    const std::string text = textOf(TextBuffer{b.gapLine, claim, b.rightPieces, b.leftPieces});
    EXPECT_EQ(text, "a\nbc\rd") << "gapIdx " << claim;
    // The one-mebibyte limit catches a reservation sized from the claim, which correct text alone
    // would not show.
    EXPECT_LT(text.capacity(), std::size_t{1} << 20) << "gapIdx " << claim;
  }
}

TEST(GapEdges, InsertAndDropWholePiecesWithoutJoiningOrMovingOverText) {
  // Left side in text order {"a\n", "b"}, right side {"c\r", "d"}.
  const TextBuffer b = bufferOf({lined("a\n"), lined("b")}, {lined("c\r"), lined("d")});
  EXPECT_EQ(pieceBeforeGap(b)->text, Str("b"));
  EXPECT_EQ(pieceAfterGap(b)->text, Str("c\r"));

  // The new piece adds its 3 bytes and 1 break to the gap counters, giving 6 and 2. It stays apart
  // from "b" although the two are small enough to join.
  EXPECT_EQ(
      shapeOf(pushBeforeGap(b, toPiece(lined("x\ny")))),
      (Shape{6, 2, {P{"x\ny", {1}}, P{"b", {}}, P{"a\n", {1}}}, {P{"c\r", {1}}, P{"d", {}}}}));
  // Pieces pushed or dropped after the gap leave gapIdx and gapLine alone, as both count only the
  // left side.
  EXPECT_EQ(shapeOf(pushAfterGap(b, toPiece(lined("\n")))),
            (Shape{3, 1, {P{"b", {}}, P{"a\n", {1}}}, {P{"\n", {0}}, P{"c\r", {1}}, P{"d", {}}}}));
  // Each drop subtracts what its piece held: 3 - 1 - 2 = 0 bytes and 1 - 0 - 1 = 0 breaks.
  EXPECT_EQ(shapeOf(dropBeforeGap(dropBeforeGap(b))),
            (Shape{0, 0, {}, {P{"c\r", {1}}, P{"d", {}}}}));
  EXPECT_EQ(shapeOf(dropAfterGap(b)), (Shape{3, 1, {P{"b", {}}, P{"a\n", {1}}}, {P{"d", {}}}}));

  const TextBuffer empty;
  // Looking at a missing piece gives null, while dropping one throws, so callers can test with the
  // look before they drop.
  EXPECT_EQ(pieceBeforeGap(empty), nullptr);
  EXPECT_EQ(pieceAfterGap(empty), nullptr);
  EXPECT_THROW(dropBeforeGap(empty), SubscriptError);
  EXPECT_THROW(dropAfterGap(empty), SubscriptError);
  // Setting gapIdx by hand reaches the limit without a text of two gigabytes; one more byte must
  // raise an error, not wrap.
  EXPECT_THROW(pushBeforeGap(TextBuffer{0, kMax, {}, {}}, toPiece(lined("z"))), OverflowError);
}

TEST(ForEachChunk, GivesTheNonEmptyPiecesInTextOrder) {
  const TextBuffer b = bufferOf({lined("a\n"), lined(""), lined("b")}, {lined("c"), lined("")});
  std::vector<std::string> chunks;
  // The chunks are views, so they are copied into strings to be compared after the walk.
  forEachChunk(b, [&chunks](std::string_view c) { chunks.emplace_back(c); });
  EXPECT_EQ(chunks, (std::vector<std::string>{"a\n", "b", "c"}));
}

struct BrokenCase {
  const char* label;
  TextBuffer buffer;
  // Holds the text without the "Fail: " prefix, which the test adds before comparing.
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.label;
}

class CheckInvariants : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CheckInvariants, NamesTheBrokenRule) {
  const BrokenCase& c = GetParam();
  try {
    checkInvariants(c.buffer);
    // Without this line a checker that accepts the broken buffer would pass, since the only
    // comparison sits in the handler.
    ADD_FAILURE() << "no error raised";
  } catch (const FailError& e) {
    EXPECT_EQ(e.message(), std::string("Fail: ") + c.message);
  }
}

// Takes the sides from bufferOf and then replaces both counters with the given ones, so they can
// disagree with the pieces.
TextBuffer withGap(int32_t idx, int32_t line, std::vector<P> left, std::vector<P> right) {
  TextBuffer b = bufferOf(left, right);
  return TextBuffer{line, idx, b.rightPieces, b.leftPieces};
}

// The counter cases get one number wrong and the other right: "ab\n" has 3 bytes and 1 break, so
// the claims are 2 with 1 and 3 with 0. Offset 2 in "ab" is the smallest that lies outside, as
// valid offsets are 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckInvariants,
    ::testing::Values(BrokenCase{"GapIdx", withGap(2, 1, {lined("ab\n")}, {}),
                                 "gapIdx is not the sum of the left lengths"},
                      BrokenCase{"GapIdxWithEmptyLeft", withGap(1, 0, {}, {lined("ab")}),
                                 "gapIdx is not the sum of the left lengths"},
                      BrokenCase{"GapLine", withGap(3, 0, {lined("ab\n")}, {}),
                                 "gapLine is not the sum of the left break counts"},
                      BrokenCase{"Descending", bufferOf({}, {P{"a\nb\n", {3, 1}}}),
                                 "a line break vector is not strictly ascending"},
                      BrokenCase{"Repeated", bufferOf({P{"a\nb\n", {1, 1}}}, {}),
                                 "a line break vector is not strictly ascending"},
                      BrokenCase{"Negative", bufferOf({}, {P{"ab", {-1}}}),
                                 "a line break lies outside its piece"},
                      BrokenCase{"OutsideThePiece", bufferOf({}, {P{"ab", {2}}}),
                                 "a line break lies outside its piece"}),
    [](const auto& info) { return info.param.label; });

TEST(CheckInvariants, AcceptsVectorsThatDescribeNothing) {
  // A break recorded on the letter "a" and a "\n" with no record both pass: the checker looks at
  // order and range, not at the bytes.
  EXPECT_NO_THROW(checkInvariants(bufferOf({P{"ab", {0}}}, {plain("c\n"), plain("")})));
  EXPECT_NO_THROW(checkInvariants(TextBuffer{}));
}

}  // namespace
}  // namespace modal
