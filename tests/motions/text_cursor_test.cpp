/*
 * Checks TextCursor, which reads a buffer of pieces as if it were one contiguous string and may
 * also stand outside the text. Fixed cases cover empty pieces, empty texts, the int32 limits and
 * the order of piecesBefore(). randomWalks then moves a cursor and a plain index together and
 * compares them before each step. The buffers are made by cutInto and moveGapToIdx and kept in
 * named variables, because a cursor refers to its buffer.
 */
#include "modal/buffer/text_cursor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "modal/base/errors.hpp"

namespace modal {
namespace {

// A text cut into pieces at the given lengths (0 gives an empty piece).
TextBuffer cutInto(const std::string& text, const std::vector<int>& lengths) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (int len : lengths) {
    // The lengths must not add up to more than the text, since substr throws once `at` is past the
    // end. {0, 2, 0, 0, 3, 1, 0} on "hello world" uses 6 bytes, and "world" becomes the last
    // piece.
    pieces.push_back(text.substr(at, static_cast<std::size_t>(len)));
    at += static_cast<std::size_t>(len);
  }
  pieces.push_back(text.substr(at));
  return fromPieces(pieces, std::vector<LineBreaks>(pieces.size()));
}

// A cursor points into its buffer, so making one from a temporary must not
// compile: `TextCursor t(moveGapToIdx(b, 0), 0);` would dangle.
static_assert(std::is_constructible_v<TextCursor, const TextBuffer&, int32_t>);
static_assert(!std::is_constructible_v<TextCursor, TextBuffer&&, int32_t>);
// A plain type counts as an rvalue in this trait, so a buffer returned by value is refused just as
// the && form is.
static_assert(!std::is_constructible_v<TextCursor, TextBuffer, int32_t>);

TEST(TextCursor, ReadsAcrossPiecesAndEmptyPiecesInBothDirections) {
  const std::string text = "hello world";
  const TextBuffer b = moveGapToIdx(cutInto(text, {0, 2, 0, 0, 3, 1, 0}), 5);
  const int32_t n = static_cast<int32_t>(text.size());
  TextCursor t(b, 0);
  for (int32_t i = 0; i < n; ++i, t.next()) {
    ASSERT_TRUE(t.valid()) << i;
    EXPECT_EQ(t.position(), i);
    EXPECT_EQ(t.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(i)])) << i;
  }
  EXPECT_FALSE(t.valid());
  EXPECT_EQ(t.position(), n);
  EXPECT_THROW(t.get(), SubscriptError);
  // The cursor may go beyond the end and come back: it moves from n to n + 1 and back to n, so the
  // first prev() in the loop lands on the last byte.
  t.next();
  t.prev();
  for (int32_t i = n - 1; i >= 0; --i) {
    t.prev();
    ASSERT_TRUE(t.valid()) << i;
    EXPECT_EQ(t.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(i)])) << i;
  }
  t.prev();
  EXPECT_FALSE(t.valid());
  EXPECT_EQ(t.position(), -1);
  t.next();
  EXPECT_EQ(t.get(), 'h');
}

TEST(TextCursor, EmptyTextHasNoByteAnywhere) {
  // Three shapes of an empty text: one made from an empty string, one with two empty pieces, and a
  // default-constructed buffer.
  for (const TextBuffer& b : {fromString(""), fromPieces({"", ""}, {{}, {}}), TextBuffer{}}) {
    for (int32_t p : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
      TextCursor t(b, p);
      EXPECT_FALSE(t.valid());
      EXPECT_THROW(t.get(), SubscriptError);
      EXPECT_TRUE(t.ahead().empty());
    }
  }
}

TEST(TextCursor, StepsAtTheLimitsOfInt32RaiseOverflow) {
  const TextBuffer b = fromString("ab");
  TextCursor high(b, INT32_MAX);
  EXPECT_THROW(high.next(), OverflowError);
  TextCursor low(b, INT32_MIN);
  EXPECT_THROW(low.prev(), OverflowError);
  // Both cursors are used again after a refused step, so a step that throws has to leave the
  // position at the limit for these checks to hold.
  EXPECT_THROW(low.retreat(1), OverflowError);
  EXPECT_THROW(high.advance(1), OverflowError);
}

TEST(TextCursor, PiecesBeforeAreThePiecesInFrontOfTheCurrentOne) {
  // Gap after "ab": left = ["ab"], right = ["cd", "", "ef"].
  const TextBuffer b = moveGapToIdx(fromPieces({"ab", "cd", "", "ef"}, {{}, {}, {}, {}}), 3);
  // Index 3 lies inside "cd", yet the gap ends at 2, the boundary in front of that piece.
  ASSERT_EQ(b.gapIdx, 2);
  TextCursor t(b, 5);
  EXPECT_EQ(t.piece().text.view(), "ef");
  EXPECT_EQ(t.offset(), 1);
  std::string before;
  for (const Piece& p : t.piecesBefore()) before += std::string(p.text.view()) + "|";
  // The nearest piece comes first, and the list runs across the gap from "cd" to "ab". The empty
  // piece is left out; it would show up as a lone "|".
  EXPECT_EQ(before, "cd|ab|");
  TextCursor u(b, 1);
  EXPECT_EQ(u.piece().text.view(), "ab");
  EXPECT_TRUE(u.piecesBefore().empty());
}

// Random texts, random cuts, random gaps: every walk, jump and chunk read
// agrees with the contiguous string. The long rounds use hundreds of tiny
// pieces and long jumps, so that walks run far from the gap and back.
void randomWalks(uint32_t seed, int rounds, int maxLength, int steps, int maxJump) {
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds; ++round) {
    const int n = static_cast<int>(rng() % static_cast<unsigned>(maxLength));
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + rng() % 26);
    std::vector<int> cuts;
    for (int left = n; left > 0;) {
      const int len = std::min(left, static_cast<int>(rng() % 6));
      cuts.push_back(len);
      left -= len;
    }
    const int32_t gap = static_cast<int32_t>(rng() % static_cast<unsigned>(n + 3)) - 1;
    const TextBuffer b = moveGapToIdx(cutInto(text, cuts), gap);
    // The start ranges from -2 to n + 2, and the gap above from -1 to n + 1, so both may lie
    // outside the text.
    int32_t pos = static_cast<int32_t>(rng() % static_cast<unsigned>(n + 5)) - 2;
    TextCursor t(b, pos);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " text " + text + " gap " +
                   std::to_string(gap) + " pos " + std::to_string(pos));
      const bool inside = pos >= 0 && pos < n;
      ASSERT_EQ(t.position(), pos);
      ASSERT_EQ(t.valid(), inside);
      if (inside) {
        const std::size_t at = static_cast<std::size_t>(pos);
        ASSERT_EQ(t.get(), static_cast<unsigned char>(text[at]));
        const std::string_view ahead = t.ahead();
        const std::string_view behind = t.behind();
        // How far ahead() reaches is left open, but at a valid position it holds at least the
        // current byte. behind() may be empty, at the start of a piece, and its length has to
        // equal offset().
        ASSERT_FALSE(ahead.empty());
        ASSERT_EQ(ahead, std::string_view(text).substr(at, ahead.size()));
        ASSERT_EQ(behind, std::string_view(text).substr(at - behind.size(), behind.size()));
        ASSERT_EQ(static_cast<int32_t>(behind.size()), t.offset());
      }
      // k may be 0, so advance and retreat are also tried as moves that go nowhere.
      const int32_t k = static_cast<int32_t>(rng() % static_cast<unsigned>(maxJump + 1));
      switch (rng() % 4) {
        case 0:
          t.next();
          pos += 1;
          break;
        case 1:
          t.prev();
          pos -= 1;
          break;
        case 2:
          t.advance(k);
          pos += k;
          break;
        default:
          t.retreat(k);
          pos -= k;
          break;
      }
    }
  }
}

TEST(TextCursor, AgreesWithAContiguousStringUnderRandomWalks) {
  randomWalks(20261222, 300, 40, 60, 8);
}

TEST(TextCursor, AgreesWithAContiguousStringOnLongWalksOverTinyPieces) {
  // The texts are up to 599 bytes in pieces cut at most 5 bytes long, and jumps reach 300 bytes,
  // so a single move can pass dozens of pieces.
  randomWalks(977, 60, 600, 400, 300);
}

TEST(TextCursor, CharAtRaisesOutsideTheText) {
  const TextBuffer b = fromPieces({"he", "llo"}, {{}, {}});
  EXPECT_EQ(charAt(b, 0), 'h');
  EXPECT_EQ(charAt(b, 4), 'o');
  // 5 is the length of the text, so the first index past the last byte already raises.
  EXPECT_THROW(charAt(b, 5), SubscriptError);
  EXPECT_THROW(charAt(b, -1), SubscriptError);
}

}  // namespace
}  // namespace modal
