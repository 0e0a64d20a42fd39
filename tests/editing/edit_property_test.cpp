// Seeded random edit sequences on texts rich in "\r", "\n" and "\r\n", cut
// into pieces with the gap anywhere: after every insertText and eraseText
// the text equals a plain string's and the recorded breaks equal those
// computed from it. Edits also start from older states, so that two states
// extend the same storage, and every state is checked again at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "buffer_test_support.hpp"
#include "edit_test_support.hpp"
#include "modal/editing/edit.hpp"

namespace modal {
namespace {

using buffertest::escaped;

std::string randomText(std::mt19937& rng, int32_t maxLength) {
  static const char kAlphabet[] = {'a', 'b', '\r', '\n', '\r', '\n'};
  std::uniform_int_distribution<int32_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 1);
  std::string out;
  for (int32_t n = length(rng); n > 0; --n) out += kAlphabet[pick(rng)];
  return out;
}

struct Kept {
  TextBuffer buffer;
  std::string text;
};

TEST(EditProperty, TextAndBreaksStayExact) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    // The start: a random text cut into pieces, the gap after one of them.
    const std::string start = randomText(rng, 40);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < start.size();) {
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 6)(rng);
      pieces.push_back(start.substr(at, n));
      at += n;
    }
    const auto cut = std::uniform_int_distribution<std::ptrdiff_t>(
        0, static_cast<std::ptrdiff_t>(pieces.size()))(rng);
    std::vector<Kept> kept{{edittest::exactBuffer({pieces.begin(), pieces.begin() + cut},
                                                  {pieces.begin() + cut, pieces.end()}),
                            start}};
    std::ostringstream log;
    log << "seed " << seed << ": start " << escaped(start) << " in " << pieces.size()
        << " pieces, gap after " << cut;

    for (int step = 0; step < 40; ++step) {
      // Mostly the newest state, sometimes an older one.
      std::size_t from = kept.size() - 1;
      if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
        from = std::uniform_int_distribution<std::size_t>(0, kept.size() - 1)(rng);
      }
      const Kept& base = kept[from];
      const auto length = static_cast<int32_t>(base.text.size());
      int32_t at = std::uniform_int_distribution<int32_t>(0, length)(rng);
      Kept next{base.buffer, base.text};
      if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        const std::string text = randomText(rng, 4);
        log << "\n  state " << kept.size() << " = insertText(state " << from << ", " << at << ", "
            << escaped(text) << ")";
        next.buffer = insertText(base.buffer, at, text);
        next.text.insert(static_cast<std::size_t>(at), text);
      } else {
        int32_t count = std::uniform_int_distribution<int32_t>(0, std::min(5, length - at))(rng);
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
          // A backspace: the run ends at the gap.
          count = std::min(count, base.buffer.gapIdx);
          at = base.buffer.gapIdx - count;
        }
        log << "\n  state " << kept.size() << " = eraseText(state " << from << ", " << at << ", "
            << count << ")";
        next.buffer = eraseText(base.buffer, at, count);
        next.text.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
      }
      ASSERT_NO_THROW(checkInvariants(next.buffer)) << log.str();
      ASSERT_EQ(textOf(next.buffer), next.text) << log.str();
      ASSERT_EQ(recordedBreaks(next.buffer), computeLineBreaks(next.text).toVector()) << log.str();
      kept.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
      ASSERT_EQ(textOf(kept[i].buffer), kept[i].text) << log.str() << "\nstate " << i << " changed";
      ASSERT_EQ(recordedBreaks(kept[i].buffer), computeLineBreaks(kept[i].text).toVector())
          << log.str() << "\nstate " << i << " changed";
    }
  }
}

// Each side's pieces, nearest the gap first, as texts and break vectors.
std::vector<std::pair<std::string, std::vector<int32_t>>> sideOf(const PieceSeq& side) {
  std::vector<std::pair<std::string, std::vector<int32_t>>> out;
  for (const Piece& p : side) out.emplace_back(std::string(p.text.view()), p.breaks.toVector());
  return out;
}

// An insertion away from the gap makes its move, cut and insertion in one
// change (detail::insertAway): each side must hold exactly the pieces that
// the move, the cut and the insertion at the gap make one after the other.
// The pieces come from separate storages and erasures, so no insertion can
// extend one in place and the two ways cannot take each other's room.
TEST(EditProperty, AnInsertionAwayFromTheGapMakesThePiecesOfItsSteps) {
  int32_t planned = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> pieces;
    const int32_t count = std::uniform_int_distribution<int32_t>(0, 30)(rng);
    for (int32_t i = 0; i < count; ++i) {
      // Short pieces that join, and some too long to join.
      const bool longPiece = std::uniform_int_distribution<int>(0, 5)(rng) == 0;
      std::string t = randomText(rng, longPiece ? 1200 : 8);
      if (t.empty()) t = "a";
      pieces.push_back(t);
    }
    const auto cut = std::uniform_int_distribution<std::ptrdiff_t>(
        0, static_cast<std::ptrdiff_t>(pieces.size()))(rng);
    TextBuffer b = edittest::exactBuffer({pieces.begin(), pieces.begin() + cut},
                                         {pieces.begin() + cut, pieces.end()});
    // Erasures leave edges at the gap and cut pieces.
    for (int e = std::uniform_int_distribution<int>(0, 3)(rng); e > 0; --e) {
      const int32_t length = textLength(b);
      if (length == 0) break;
      const int32_t start = std::uniform_int_distribution<int32_t>(0, length - 1)(rng);
      const int32_t n = std::uniform_int_distribution<int32_t>(1, std::min(length - start, 3))(rng);
      b = eraseText(b, start, n);
    }
    const int32_t idx = std::uniform_int_distribution<int32_t>(0, textLength(b))(rng);
    std::string text = randomText(rng, 5);
    if (text.empty()) text = "b";
    const std::string label =
        "seed " + std::to_string(seed) + " at " + std::to_string(idx) + " text " + escaped(text);

    const std::optional<TextBuffer> once = detail::insertAway(b, idx, text);
    if (idx == b.gapIdx) {
      EXPECT_FALSE(once.has_value()) << label;
      continue;
    }
    if (!once) continue;
    ++planned;
    TextBuffer steps = moveGapToIdx(b, idx);
    if (steps.gapIdx < idx) {
      const Piece& head = *pieceAfterGap(steps);
      const int32_t o = idx - steps.gapIdx;
      std::vector<Piece> parts{Piece{head.text.prefix(o), head.breaks.prefixBefore(o)}};
      if (o < head.text.length())
        parts.push_back(Piece{head.text.suffix(o), head.breaks.suffixFrom(o)});
      steps = replaceAfterGap(steps, parts, 1);
    }
    steps = insertText(steps, idx, text);
    ASSERT_EQ(once->gapIdx, steps.gapIdx) << label;
    ASSERT_EQ(once->gapLine, steps.gapLine) << label;
    ASSERT_EQ(sideOf(once->leftPieces), sideOf(steps.leftPieces)) << label;
    ASSERT_EQ(sideOf(once->rightPieces), sideOf(steps.rightPieces)) << label;
    ASSERT_EQ(insertText(b, idx, text).gapIdx, steps.gapIdx) << label;
    ASSERT_NO_THROW(checkInvariants(*once)) << label;
  }
  // Most of the cases take the one-change way (the others pass many pieces
  // or meet an empty piece or a pair the insertion changes).
  EXPECT_GT(planned, 200);
}

}  // namespace
}  // namespace modal
