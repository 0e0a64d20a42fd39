/*
 * Pins down what deleteRange returns piece by piece, not just as text. A table drives one
 * parameterised test that builds a buffer from plain pieces, deletes, and compares the gap and
 * both sides, then checks the text against the same deletion on a string. The single tests after
 * it cover calls that return the buffer itself, the errors raised, a break at a negative position,
 * and the storage shared with the old buffer.
 */
#include "modal/buffer/delete_range.hpp"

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

struct DeleteCase {
  const char* label;
  std::vector<P> left;  // text order
  std::vector<P> right;
  int32_t count;
  int32_t start;
  // Its left side is nearest first, unlike the left field above: {"c", "ab"} stands for the text
  // "abc".
  Shape expected;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.label;
}

std::string text(std::size_t n, char c) {
  return std::string(n, c);
}

// The pieces made with plain record no breaks; lined computes them, which changes nothing here as
// this text has no line ends.
const std::vector<P> kHello = {lined("hello world")};
const std::vector<P> kSplit = {plain("hello "), plain("world")};
const std::vector<P> kThree = {plain("ab"), plain("cd"), plain("ef")};

class DeleteRange : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRange, GivesTheExactPiecesAndVectors) {
  const DeleteCase& c = GetParam();
  const TextBuffer b = bufferOf(c.left, c.right);
  // The gap is not moved first, so start may lie beyond the first right piece and deleteRange has
  // to carry the pieces before it across.
  const TextBuffer d = deleteRange(b, c.count, c.start);
  EXPECT_EQ(shapeOf(d), c.expected);
  EXPECT_NO_THROW(checkInvariants(d));

  // The expected text comes from the string alone. erase clips a count that runs past the end but
  // throws on a start past it, so such a start, like 9 in a text of 6 bytes, skips the erase.
  std::string expected = textOf(b);
  if (c.start < static_cast<int32_t>(expected.size())) {
    expected.erase(static_cast<std::size_t>(c.start), static_cast<std::size_t>(c.count));
  }
  EXPECT_EQ(textOf(d), expected);
}

// Breaks on the right are relative to the cut piece. In BreaksAcrossPieces, deleting 3 bytes at 1
// from "a\nb" and "\nc\n" removes the first byte of the second piece, so its break at 2 becomes 1.
// The join limit is met exactly in PrefixJoinsUpTo1024 (1000 + 24 bytes) and passed by one byte in
// PrefixApartPast1024 (1000 + 25), where the prefix stays a piece of its own. The labels become
// test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteRange,
    ::testing::Values(
        DeleteCase{"FirstByte", {}, kHello, 1, 0, Shape{0, 0, {}, {plain("ello world")}}},
        DeleteCase{
            "InsideTheHead", {}, kHello, 1, 3, Shape{3, 0, {plain("hel")}, {plain("o world")}}},
        DeleteCase{"LastByte", {}, kHello, 1, 10, Shape{10, 0, {plain("hello worl")}, {}}},
        DeleteCase{"FourInside", {}, kHello, 4, 3, Shape{3, 0, {plain("hel")}, {plain("orld")}}},
        // At the end of the head: the head crosses unjoined.
        DeleteCase{
            "AtTheEndOfTheHead", {}, kSplit, 1, 6, Shape{6, 0, {plain("hello ")}, {plain("orld")}}},
        DeleteCase{
            "LastByteOfTheHead", {}, kSplit, 1, 5, Shape{5, 0, {plain("hello")}, {plain("world")}}},
        // Empty pieces at the gap are dropped, not carried to the left.
        DeleteCase{"EmptyPiecesAtTheGap",
                   {},
                   {plain(""), plain(""), plain("world")},
                   1,
                   0,
                   Shape{0, 0, {}, {plain("orld")}}},
        DeleteCase{"EmptyPieceInsideTheRun",
                   {},
                   {plain("ab"), plain(""), plain("cd")},
                   1,
                   2,
                   Shape{2, 0, {plain("ab")}, {plain("d")}}},
        DeleteCase{"EmptyText", {}, {plain("")}, 1, 0, Shape{0, 0, {}, {}}},
        DeleteCase{"EveryPiece", {}, {plain("ab"), plain("cd")}, 4, 0, Shape{0, 0, {}, {}}},
        // The vectors are cut with the pieces; a break at the cut survives.
        DeleteCase{"TheLf",
                   {},
                   {lined("hello\nworld\n")},
                   1,
                   5,
                   Shape{5, 0, {P{"hello", {}}}, {P{"world\n", {5}}}}},
        DeleteCase{"AfterTheLf",
                   {},
                   {lined("hello\nworld\n")},
                   1,
                   6,
                   Shape{6, 1, {P{"hello\n", {5}}}, {P{"orld\n", {4}}}}},
        DeleteCase{"BreakAtTheCut",
                   {},
                   {lined("x\ny\nz")},
                   2,
                   1,
                   Shape{1, 0, {P{"x", {}}}, {P{"\nz", {0}}}}},
        DeleteCase{"BreaksAcrossPieces",
                   {},
                   {lined("a\nb"), lined("\nc\n")},
                   3,
                   1,
                   Shape{1, 0, {P{"a", {}}}, {P{"c\n", {1}}}}},
        // Deleting the CR of a CR LF removes the break; the LF left behind is
        // not recorded.
        DeleteCase{
            "CrOfACrLf", {}, {lined("a\r\nb")}, 1, 1, Shape{1, 0, {P{"a", {}}}, {P{"\nb", {}}}}},
        // Whole pieces after the start are left out, the last one is cut.
        DeleteCase{"WholePieceAndACut",
                   {plain("hello ")},
                   {plain("world"), plain(" world")},
                   6,
                   6,
                   Shape{6, 0, {plain("hello ")}, {plain("world")}}},
        DeleteCase{"PastTheEnd",
                   {plain("hello ")},
                   {plain("world"), plain(" world")},
                   20,
                   6,
                   Shape{6, 0, {plain("hello ")}, {}}},
        DeleteCase{
            "RunEndsAtAPieceEnd", {}, kThree, 3, 1, Shape{1, 0, {plain("a")}, {plain("ef")}}},
        // At the very end of the text nothing is removed.
        DeleteCase{
            "AtTheEndWithTheGapThere", {plain("abc")}, {}, 1, 3, Shape{3, 0, {plain("abc")}, {}}},
        DeleteCase{"AtTheEndBeforeTheLastPiece",
                   {plain("ab")},
                   {plain("c")},
                   1,
                   3,
                   Shape{3, 0, {plain("c"), plain("ab")}, {}}},
        // The prefix joins the left head only when the run goes on past its
        // piece, and only within the bounds.
        DeleteCase{"PrefixApartWhenTheRunEndsInItsPiece",
                   {plain("ab")},
                   {plain("cdef"), plain("gh")},
                   3,
                   3,
                   Shape{3, 0, {plain("c"), plain("ab")}, {plain("gh")}}},
        DeleteCase{"PrefixApartWhenTheRunEndsBeforeItsEnd",
                   {plain("ab")},
                   {plain("cdef"), plain("gh")},
                   2,
                   3,
                   Shape{3, 0, {plain("c"), plain("ab")}, {plain("f"), plain("gh")}}},
        DeleteCase{"PrefixJoinsWhenTheRunGoesOn",
                   {plain("ab")},
                   {plain("cdef"), plain("gh")},
                   4,
                   3,
                   Shape{3, 0, {plain("abc")}, {plain("h")}}},
        DeleteCase{"PrefixJoinsUpTo1024",
                   {plain(text(1000, 'a'))},
                   {plain(text(30, 'b')), plain("cd")},
                   7,
                   1024,
                   Shape{1024, 0, {plain(text(1000, 'a') + text(24, 'b'))}, {plain("d")}}},
        DeleteCase{"PrefixApartPast1024",
                   {plain(text(1000, 'a'))},
                   {plain(text(30, 'b')), plain("cd")},
                   6,
                   1025,
                   Shape{1025, 0, {plain(text(25, 'b')), plain(text(1000, 'a'))}, {plain("d")}}},
        // Without the gap moved first, the pieces before start cross as in a
        // move to the right.
        DeleteCase{
            "GapNotMovedFirst", {}, kThree, 1, 5, Shape{5, 0, {plain("e"), plain("abcd")}, {}}},
        DeleteCase{"NothingAtStart", {}, kThree, 1, 9, Shape{6, 0, {plain("abcdef")}, {}}}),
    [](const auto& info) { return info.param.label; });

TEST(DeleteRange, CountZeroOrNegativeOrNothingRightReturnsTheBuffer) {
  const TextBuffer b = bufferOf({plain("ab")}, {plain("cd")});
  // sameBuffer compares list nodes as well as the gap, so a rebuilt buffer with equal text would
  // fail here.
  EXPECT_TRUE(sameBuffer(deleteRange(b, 0, 2), b));
  EXPECT_TRUE(sameBuffer(deleteRange(b, -5, 2), b));
  const TextBuffer atEnd = bufferOf({plain("abcd")}, {});
  EXPECT_TRUE(sameBuffer(deleteRange(atEnd, 3, 4), atEnd));
}

TEST(DeleteRange, RaisesOnOverflowAndOnAStartLeftOfTheGap) {
  const TextBuffer b = bufferOf({plain("ab")}, {plain("cd")});
  // 2 + 2147483647 does not fit in int32_t, and the sum must raise instead of wrapping. A count
  // that merely runs past the end of the text, such as 20 in PastTheEnd, is clipped.
  EXPECT_THROW(deleteRange(b, std::numeric_limits<int32_t>::max(), 2), OverflowError);
  // The gap is at 2, so a start of 1 lies to its left; callers must move the gap there first.
  EXPECT_THROW(deleteRange(b, 1, 1), SubscriptError);
}

TEST(DeleteRange, AnEmptyPrefixLeavesItsBreaksOutOfGapLine) {
  // A vector with a negative position gives the empty prefix of a deletion
  // at a piece's start a break; the prefix is not kept, so gapLine must not
  // count it.
  const TextBuffer b = fromPieces({"ab\n", "cd"}, {LineBreaks{-1, 2}, LineBreaks{}});
  // The break at -1 lies before the cut at 0 and so falls to the empty prefix. Counting it would
  // give gapLine 1 with nothing on the left side.
  const TextBuffer d = deleteRange(b, 1, 0);
  EXPECT_EQ(textOf(d), "b\ncd");
  EXPECT_EQ(d.gapIdx, 0);
  EXPECT_EQ(d.gapLine, 0);
  EXPECT_TRUE(d.leftPieces.empty());
}

TEST(DeleteRange, ACutInTheMiddleSharesStorageAndTheUntouchedTails) {
  std::string big(1 << 20, 'a');
  // Puts a break at 99, 199, 299 and so on, one in each full 100 bytes, which makes the counts
  // below easy to derive.
  for (std::size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
  const Piece bigPiece = pieceOf(big);
  const TextBuffer start = bufferOf({lined("x\n"), lined("y")}, {});
  // The right side is built with cons directly, because bufferOf goes through plain values and
  // would give the head new storage, failing the sharing checks below.
  const TextBuffer b{start.gapLine, start.gapIdx, cons(bigPiece, PieceSeq{pieceOf("tail\n")}),
                     start.leftPieces};
  // The left side holds 3 bytes, so at is 500003 in the text and 500000 within the big piece.
  const int32_t at = b.gapIdx + 500000;
  const TextBuffer moved = moveGapToIdx(b, at);
  ASSERT_TRUE(sameBuffer(moved, b));  // at lies inside the head

  const TextBuffer d = deleteRange(moved, 1, at);
  const Piece& before = d.leftPieces.head();
  const Piece& after = d.rightPieces.head();
  EXPECT_TRUE(before.text.sharesStorageWith(bigPiece.text));
  EXPECT_TRUE(after.text.sharesStorageWith(bigPiece.text));
  EXPECT_TRUE(before.breaks.sharesStorageWith(bigPiece.breaks));
  EXPECT_TRUE(after.breaks.sharesStorageWith(bigPiece.breaks));
  // The prefix becomes a new head in front of the old left list, whose nodes stay as they were. It
  // is not joined with "y": the run ends inside its piece, and 500000 bytes are far past the join
  // limit.
  EXPECT_TRUE(d.leftPieces.tail().sameNodes(b.leftPieces));
  EXPECT_TRUE(d.rightPieces.tail().sameNodes(b.rightPieces.tail()));

  EXPECT_EQ(before.text.length(), 500000);
  // The piece has 1048576 bytes; the 500000 before the cut and the deleted one are gone, which
  // leaves 548575.
  EXPECT_EQ(after.text.length(), (1 << 20) - 500001);
  EXPECT_EQ(d.gapIdx, at);
  // One break comes from "x\n" on the left, and 5000 from the prefix, at 99 up to 499999.
  EXPECT_EQ(d.gapLine, 1 + 5000);
  EXPECT_EQ(before.breaks.count(), 5000);
  EXPECT_EQ(after.breaks[0], 98);  // the break at 500099 after the deleted byte at 500000
  EXPECT_NO_THROW(checkInvariants(d));
  // The old buffer still holds the whole piece.
  EXPECT_EQ(b.rightPieces.head().text.length(), 1 << 20);
}

}  // namespace
}  // namespace modal
