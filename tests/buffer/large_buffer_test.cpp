// Buffers too large to spell out: ten million pieces, and pieces whose
// lengths add up past the 32-bit range while sharing one storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "modal/base/errors.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_buffer.hpp"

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

}  // namespace
}  // namespace modal
