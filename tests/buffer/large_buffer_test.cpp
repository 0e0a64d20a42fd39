// Buffers too large to spell out: ten million pieces, pieces whose lengths
// add up past the 32-bit range while sharing one storage, and one piece of
// nearly that whole range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_buffer.hpp"

// Defined by the thread sanitizer's runtime, in every process that has one;
// a weak reference stays null in a process without it.
extern "C" void __tsan_init() __attribute__((weak));  // NOLINT(bugprone-reserved-identifier)

namespace modal {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(LargeBuffer, TenMillionOneBytePiecesMoveAndDropWithoutRecursion) {
  constexpr int32_t n = 10'000'000;
  std::string text(static_cast<std::size_t>(n), 'a');
  for (std::size_t i = 63; i < text.size(); i += 64) text[i] = '\n';
  const Str all(text);
  const LineBreaks atZero{0};
  int32_t lines = 0;
  {
    List<Piece> pieces;
    for (int32_t i = n - 1; i >= 0; --i) {
      const bool isBreak = text[static_cast<std::size_t>(i)] == '\n';
      lines += isBreak ? 1 : 0;
      pieces =
          cons(Piece{all.suffix(i).prefix(1), isBreak ? atZero : LineBreaks{}}, std::move(pieces));
    }
    const TextBuffer b = fromPieces(std::move(pieces));
    ASSERT_EQ(textLength(b), n);

    // To the end: every piece crosses and joins up to 1024 bytes.
    const TextBuffer end = moveGapToEnd(b);
    EXPECT_EQ(end.gapIdx, n);
    EXPECT_EQ(end.gapLine, lines);
    EXPECT_TRUE(end.rightPieces.empty());
    EXPECT_EQ(pieceCount(end), (n + 1023) / 1024);
    EXPECT_EQ(textOf(end), text);

    // And back: the joined pieces are too large to join again.
    const TextBuffer start = moveGapToIdx(end, -1);
    EXPECT_EQ(start.gapIdx, 0);
    EXPECT_TRUE(start.leftPieces.empty());
    EXPECT_EQ(pieceCount(start), (n + 1023) / 1024);

    const TextBuffer byLine = moveGapToLine(start, lines + 1);
    EXPECT_EQ(byLine.gapIdx, n);
    EXPECT_EQ(byLine.gapLine, lines);
  }  // every buffer and the ten million nodes are released here, in loops
}

TEST(LargeBuffer, LengthsPastTheRangeRaiseOverflowAndNeverWrap) {
  // Nine pieces that all read one storage of 256 MiB: the text would be
  // 2.25 GiB long, but the memory stays at 256 MiB.
  constexpr int32_t pieceLength = 1 << 28;
  const Str shared(std::string(static_cast<std::size_t>(pieceLength), 'a'));
  List<Piece> pieces;
  for (int i = 0; i < 9; ++i) pieces = cons(Piece{shared, LineBreaks{}}, std::move(pieces));
  const TextBuffer b = fromPieces(pieces);

  EXPECT_THROW(textLength(b), OverflowError);
  EXPECT_THROW(textOf(b), OverflowError);
  EXPECT_THROW(moveGapToEnd(b), OverflowError);
  EXPECT_THROW(moveGapToIdx(b, kMax), OverflowError);
  EXPECT_THROW(moveGapToLine(b, 1), OverflowError);
  // A run past the sum, and a start past it without the gap moved first.
  EXPECT_THROW(deleteRange(b, kMax, 0), OverflowError);
  EXPECT_THROW(deleteRange(b, 1, kMax - 1), OverflowError);
  EXPECT_THROW(checkInvariants(b), FailError);

  // Below the range everything still works on the same storage.
  const TextBuffer inside = moveGapToIdx(b, 7 * pieceLength);
  EXPECT_EQ(inside.gapIdx, 6 * pieceLength);
  EXPECT_TRUE(inside.leftPieces.head().text.sharesStorageWith(shared));
  const TextBuffer cut = deleteRange(moveGapToIdx(b, 5), 1, 5);
  EXPECT_EQ(cut.gapIdx, 5);
  EXPECT_EQ(cut.rightPieces.head().text.length(), pieceLength - 6);
}

TEST(LargeBuffer, EdgesAtTheGapOfATextPastTheRangeRaiseOverflow) {
  // The nine pieces of one storage again, with edges on both sides of a gap
  // after three of them: every move and read past the range must raise.
  constexpr int32_t pieceLength = 1 << 28;
  const Str shared(std::string(static_cast<std::size_t>(pieceLength), 'a'));
  List<Piece> pieces;
  for (int i = 0; i < 9; ++i) pieces = cons(Piece{shared, LineBreaks{}}, std::move(pieces));
  const TextBuffer plainAt3 = moveGapToIdx(fromPieces(pieces), 3 * pieceLength + 1);
  ASSERT_EQ(plainAt3.gapIdx, 3 * pieceLength);
  const TextBuffer b =
      pushAfterGap(pushBeforeGap(plainAt3, Piece{"x", LineBreaks{}}), Piece{"\n", LineBreaks{0}});
  ASSERT_NE(b.leftPieces.edge(), nullptr);
  ASSERT_NE(b.rightPieces.edge(), nullptr);

  EXPECT_THROW(textLength(b), OverflowError);
  EXPECT_THROW(moveGapToEnd(b), OverflowError);
  EXPECT_THROW(moveGapToIdx(b, kMax), OverflowError);
  EXPECT_THROW(moveGapToLine(b, 2), OverflowError);
  EXPECT_THROW(deleteRange(b, kMax - b.gapIdx, b.gapIdx), OverflowError);
  EXPECT_THROW(checkInvariants(b), FailError);

  // Below the range the moves work, with and without the edges' pieces.
  const TextBuffer inside = moveGapToIdx(b, 7 * pieceLength);
  EXPECT_EQ(inside.gapIdx, 6 * pieceLength + 2);
  EXPECT_EQ(inside.gapLine, 1);
  const TextBuffer back = moveGapToIdx(b, 5);
  EXPECT_EQ(back.gapIdx, 0);
  EXPECT_EQ(moveGapToLine(b, 0).gapLine, 0);
}

TEST(LargeBuffer, ALongMoveLeftWhoseJoinsReachAPieceOfNearlyTheRangeRaisesOverflow) {
  if (__tsan_init != nullptr) {
    GTEST_SKIP() << "the thread sanitizer's shadow of a 2 GiB piece takes several times that "
                    "memory, and this move has no threads to check";
  }
  // Left of the gap: 13 pieces of 17 breaks each (no two of them join), a
  // piece of nearly the whole range, and three small pieces after it, the
  // last of them the left edge; right of it a small edge. The left side
  // fills the range exactly. A move left past the large piece passes more
  // than 16 pieces; it joins the small ones and the right edge, and then
  // asks whether that joined piece joins the large one: the two lengths add
  // up past the range, so the move raises as canJoinPieces does.
  std::vector<int32_t> everyByte;
  for (int32_t i = 0; i < 17; ++i) everyByte.push_back(i);
  const Piece breaks{Str(std::string(17, '\n')), LineBreaks(everyByte)};
  constexpr int32_t kSmall = 10;
  constexpr int32_t kEdge = 300;  // more than the 13 pieces: the join passes the range
  constexpr int32_t kBefore = 13 * 17;
  const Str large = Str::written(kMax - kBefore - 3 * kSmall, [](char* room, int32_t n) {
    std::memset(room, 'a', static_cast<std::size_t>(n));
    return n;
  });
  List<Piece> pieces = cons(Piece{large, LineBreaks{}}, List<Piece>{});
  for (int i = 0; i < 13; ++i) pieces = cons(breaks, std::move(pieces));
  TextBuffer b = moveGapToEnd(fromPieces(pieces));
  for (int i = 0; i < 3; ++i) b = pushBeforeGap(b, Piece{Str(std::string(kSmall, 's')), {}});
  b = pushAfterGap(b, Piece{Str(std::string(kEdge, 'e')), {}});
  ASSERT_EQ(b.gapIdx, kMax);
  ASSERT_EQ(pieceCount(b), 18);
  ASSERT_NE(b.leftPieces.edge(), nullptr);
  ASSERT_NE(b.rightPieces.edge(), nullptr);

  EXPECT_THROW(moveGapToIdx(b, 0), OverflowError);
  EXPECT_THROW(moveGapToIdx(b, -1), OverflowError);
  EXPECT_THROW(moveGapToLine(b, 0), OverflowError);

  // A move that stops at the large piece joins the others and never asks.
  const TextBuffer atLarge = moveGapToIdx(b, kBefore + 5);
  EXPECT_EQ(atLarge.gapIdx, kBefore);
  ASSERT_EQ(atLarge.rightPieces.size(), 2);
  EXPECT_TRUE(atLarge.rightPieces.head().text.sharesStorageWith(large));
  EXPECT_EQ(atLarge.rightPieces.at(1).text.length(), 3 * kSmall + kEdge);
}

}  // namespace
}  // namespace modal
