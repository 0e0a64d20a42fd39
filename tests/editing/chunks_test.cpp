// Reading text out: sameText, textRange and lineText against a plain string,
// on texts cut into pieces with the gap anywhere.
#include "modal/buffer/chunks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "edit_test_support.hpp"
#include "modal/base/errors.hpp"

namespace modal {
namespace {

using buffertest::escaped;

// `text` cut into pieces of 1 .. maxPiece bytes, the gap after `gapAfter`
// of them (or at the end).
TextBuffer cutInto(const std::string& text, std::mt19937& rng, std::size_t maxPiece) {
  std::vector<std::string> pieces;
  // An empty text yields no pieces at all. The last draw may pass the end: substr clips it there,
  // and at then exceeds text.size(), which ends the loop.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, maxPiece)(rng);
    pieces.push_back(text.substr(at, n));
    at += n;
  }
  // Both ends of the range count, so the gap can also come before the first piece or after the
  // last.
  const auto cut = std::uniform_int_distribution<std::ptrdiff_t>(
      0, static_cast<std::ptrdiff_t>(pieces.size()))(rng);
  return edittest::exactBuffer({pieces.begin(), pieces.begin() + cut},
                               {pieces.begin() + cut, pieces.end()});
}

// The lines of `text` as the recorded breaks split it, without the breaks.
std::vector<std::string> modelLines(const std::string& text) {
  // Starts with one open line, so an empty text has one empty line and a final break leaves an
  // empty last line: "a\r\n" gives "a" and "".
  std::vector<std::string> out{""};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Steps over the "\n" of a "\r\n", which is one break; without this the pair would add an
      // extra empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// Two of the five letters are break bytes, so short texts hold many breaks and cuts often fall
// between "\r" and "\n". Length 0 is possible too.
std::string randomText(std::mt19937& rng) {
  static const char kAlphabet[] = {'a', 'b', 'c', '\r', '\n'};
  std::string out;
  for (int n = std::uniform_int_distribution<int>(0, 30)(rng); n > 0; --n) {
    out += kAlphabet[std::uniform_int_distribution<int>(0, 4)(rng)];
  }
  return out;
}

TEST(Chunks, AgreeWithAPlainStringOnRandomCuts) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = randomText(rng);
    const TextBuffer b = cutInto(text, rng, 5);
    const std::string where = "seed " + std::to_string(seed) + ", text " + escaped(text);

    std::string chunks;
    forEachChunk(b, [&chunks](std::string_view chunk) { chunks += chunk; });
    ASSERT_EQ(chunks, text) << where;

    const auto n = static_cast<int32_t>(text.size());
    const int32_t start = std::uniform_int_distribution<int32_t>(0, n)(rng);
    // Bounded by what is left after start, so the range is valid; start == n gives the empty range
    // at the end.
    const int32_t count = std::uniform_int_distribution<int32_t>(0, n - start)(rng);
    ASSERT_EQ(textRange(b, start, count),
              text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)))
        << where << ", range " << start << " + " << count;

    const std::vector<std::string> lines = modelLines(text);
    for (std::size_t line = 0; line < lines.size(); ++line) {
      ASSERT_EQ(lineText(b, static_cast<int32_t>(line)), lines[line]) << where << ", line " << line;
    }
    // Line numbers count from 0, so lines.size() is the first one that does not exist.
    ASSERT_THROW(lineText(b, static_cast<int32_t>(lines.size())), SubscriptError) << where;

    // The same text cut otherwise, and a text one byte different.
    ASSERT_TRUE(sameText(b, cutInto(text, rng, 3))) << where;
    if (n > 0) {
      std::string other = text;
      // Flips one bit of one byte, so the length stays equal and only the content can tell the
      // texts apart: 'a' becomes 'A', "\n" becomes '*'. When start == n there is no byte at start,
      // and byte 0 is changed instead.
      other[static_cast<std::size_t>(start == n ? 0 : start)] ^= 0x20;
      ASSERT_FALSE(sameText(b, cutInto(other, rng, 4))) << where;
    }
    // Here b is a whole prefix of the other text, so a comparison that stopped at the shorter end
    // would wrongly succeed.
    ASSERT_FALSE(sameText(b, cutInto(text + "x", rng, 4))) << where;
  }
}

TEST(Chunks, EmptyPiecesAndEmptyTexts) {
  const TextBuffer empty = fromString("");
  EXPECT_TRUE(sameText(empty, fromPieces({"", ""}, {LineBreaks{}, LineBreaks{}})));
  EXPECT_FALSE(sameText(empty, fromString("a")));
  EXPECT_EQ(lineText(empty, 0), "");
  EXPECT_EQ(textRange(empty, 0, 0), "");
  const TextBuffer holes = fromPieces({"", "ab\n", "", "", "c"}, {{}, {2}, {}, {}, {}});
  EXPECT_EQ(lineText(holes, 1), "c");
  EXPECT_EQ(textRange(holes, 1, 3), "b\nc");
}

// A "\r" and the "\n" after it that the vectors record as two breaks (each
// piece's vector computed from the piece alone, or a join of two such
// pieces): the line between them is empty, it is not the line after both.
TEST(Chunks, ThePairOfABreakAtCrAndOneAtTheLfAfterItHoldsAnEmptyLine) {
  struct Case {
    const char* what;
    TextBuffer buffer;
  };
  const TextBuffer split = fromPieces({"a\r", "\nb"}, {LineBreaks{1}, LineBreaks{0}});
  const Case cases[] = {
      {"pieces cut between CR and LF", split},
      {"the same with the gap between them", moveGapToIdx(split, 2)},
      {"one joined piece", fromPieces({"a\r\nb"}, {LineBreaks{1, 2}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineText(c.buffer, 0), "a") << c.what;
    EXPECT_EQ(lineText(c.buffer, 1), "") << c.what;
    EXPECT_EQ(lineText(c.buffer, 2), "b") << c.what;
    EXPECT_THROW(lineText(c.buffer, 3), SubscriptError) << c.what;
  }
}

TEST(Chunks, BadRangesAndLinesRaiseSubscript) {
  const TextBuffer b = fromString("ab\ncd");
  EXPECT_THROW(textRange(b, -1, 1), SubscriptError);
  EXPECT_THROW(textRange(b, 0, -1), SubscriptError);
  EXPECT_THROW(textRange(b, 4, 2), SubscriptError);
  // 1 + 2147483647 does not fit in int32_t, so a bounds check that adds start and count in that
  // type would overflow.
  EXPECT_THROW(textRange(b, 1, 2147483647), SubscriptError);
  EXPECT_THROW(lineText(b, -1), SubscriptError);
  EXPECT_THROW(lineText(b, 2), SubscriptError);
}

}  // namespace
}  // namespace modal
