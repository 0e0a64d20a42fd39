// Seeded random edit sequences on texts rich in "\r", "\n" and "\r\n", cut
// into pieces with the gap anywhere: after every insertText and eraseText
// the text equals a plain string's and the recorded breaks equal those
// computed from it. Edits also start from older states, so that two states
// extend the same storage, and every state is checked again at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// The insertion as a gap move, a cut of the piece after the gap at idx and
// an insertion at the gap, one after the other.
TextBuffer stepByStep(const TextBuffer& b, int32_t idx, const std::string& text) {
  TextBuffer steps = moveGapToIdx(b, idx);
  if (steps.gapIdx < idx) {
    const Piece& head = *pieceAfterGap(steps);
    const int32_t o = idx - steps.gapIdx;
    std::vector<Piece> parts{Piece{head.text.prefix(o), head.breaks.prefixBefore(o)}};
    if (o < head.text.length())
      parts.push_back(Piece{head.text.suffix(o), head.breaks.suffixFrom(o)});
    steps = replaceAfterGap(steps, parts, 1);
  }
  return insertText(steps, idx, text);
}

// Up to 30 pieces of separate storages (at least `minPieces`), the gap
// after any of them, then a few erasures, which leave edges at the gap and
// cut pieces; with the text they hold.
Kept erasedPieces(std::mt19937& rng, int32_t minPieces) {
  std::vector<std::string> pieces;
  std::string text;
  const int32_t count = std::uniform_int_distribution<int32_t>(minPieces, 30)(rng);
  for (int32_t i = 0; i < count; ++i) {
    // Short pieces that join, and some too long to join.
    const bool longPiece = std::uniform_int_distribution<int>(0, 5)(rng) == 0;
    std::string t = randomText(rng, longPiece ? 1200 : 8);
    if (t.empty()) t = "a";
    pieces.push_back(t);
    text += t;
  }
  const auto cut = std::uniform_int_distribution<std::ptrdiff_t>(
      0, static_cast<std::ptrdiff_t>(pieces.size()))(rng);
  TextBuffer b = edittest::exactBuffer({pieces.begin(), pieces.begin() + cut},
                                       {pieces.begin() + cut, pieces.end()});
  for (int e = std::uniform_int_distribution<int>(0, 3)(rng); e > 0; --e) {
    const auto length = static_cast<int32_t>(text.size());
    if (length == 0) break;
    const int32_t start = std::uniform_int_distribution<int32_t>(0, length - 1)(rng);
    const int32_t n = std::uniform_int_distribution<int32_t>(1, std::min(length - start, 3))(rng);
    b = eraseText(b, start, n);
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
  }
  return Kept{std::move(b), std::move(text)};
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
    const TextBuffer b = erasedPieces(rng, 0).buffer;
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
    const TextBuffer steps = stepByStep(b, idx, text);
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

// A replacement away from the gap (detail::replaceAway) makes in one change
// exactly the pieces of the erasure and the insertion made one after the
// other, and replaceText gives the text and breaks of a plain string's
// replacement whichever way it takes.
TEST(EditProperty, AReplacementMakesThePiecesOfAnErasureThenAnInsertion) {
  int32_t planned = 0;
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    std::mt19937 rng(seed);
    const auto [b, model] = erasedPieces(rng, 1);
    const auto length = static_cast<int32_t>(model.size());
    const int32_t idx = std::uniform_int_distribution<int32_t>(0, length)(rng);
    const int32_t erased =
        std::uniform_int_distribution<int32_t>(0, std::min(6, length - idx))(rng);
    const std::string text = randomText(rng, 5);
    const std::string label = "seed " + std::to_string(seed) + " at " + std::to_string(idx) +
                              " erasing " + std::to_string(erased) + " for " + escaped(text);

    std::string expected = model;
    expected.replace(static_cast<std::size_t>(idx), static_cast<std::size_t>(erased), text);
    const TextBuffer replaced = replaceText(b, idx, erased, text);
    ASSERT_EQ(textOf(replaced), expected) << label;
    ASSERT_EQ(recordedBreaks(replaced), computeLineBreaks(expected).toVector()) << label;
    if (erased > 0 || !text.empty()) {
      ASSERT_EQ(replaced.gapIdx, idx + static_cast<int32_t>(text.size())) << label;
    }

    const std::optional<TextBuffer> once = detail::replaceAway(b, idx, erased, text);
    if (!once) continue;
    ++planned;
    const TextBuffer steps = insertText(eraseText(b, idx, erased), idx, text);
    ASSERT_EQ(once->gapIdx, steps.gapIdx) << label;
    ASSERT_EQ(once->gapLine, steps.gapLine) << label;
    ASSERT_EQ(sideOf(once->leftPieces), sideOf(steps.leftPieces)) << label;
    ASSERT_EQ(sideOf(once->rightPieces), sideOf(steps.rightPieces)) << label;
    ASSERT_NO_THROW(checkInvariants(*once)) << label;
  }
  // Many take the one-change way (the others erase past the piece at idx,
  // pass many pieces, or meet a "\n" whose break a step changes).
  EXPECT_GT(planned, 150);
}

// A buffer made by typing (at the gap and elsewhere) and erasing on a text
// of exact pieces, then a gap move; `end` is where the last insertion ended
// (-1 for none), right after the one piece that may still grow in place.
struct Typed {
  TextBuffer buffer;
  int32_t end = -1;
  std::string log;
};

Typed typedBuffer(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> pieces;
  for (int32_t i = std::uniform_int_distribution<int32_t>(0, 12)(rng); i > 0; --i) {
    const std::string t = randomText(rng, 6);
    pieces.push_back(t.empty() ? "a" : t);
  }
  const auto cut = std::uniform_int_distribution<std::ptrdiff_t>(
      0, static_cast<std::ptrdiff_t>(pieces.size()))(rng);
  Typed out{edittest::exactBuffer({pieces.begin(), pieces.begin() + cut},
                                  {pieces.begin() + cut, pieces.end()}),
            -1, "seed " + std::to_string(seed) + ":"};
  for (int e = std::uniform_int_distribution<int>(1, 6)(rng); e > 0; --e) {
    const int32_t length = textLength(out.buffer);
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    if (kind == 3 && length > 0) {
      const int32_t at = std::uniform_int_distribution<int32_t>(0, length - 1)(rng);
      const int32_t n = std::uniform_int_distribution<int32_t>(1, std::min(length - at, 2))(rng);
      out.log += " eraseText(" + std::to_string(at) + ", " + std::to_string(n) + ")";
      out.buffer = eraseText(out.buffer, at, n);
      continue;
    }
    const int32_t at =
        kind == 0 ? out.buffer.gapIdx : std::uniform_int_distribution<int32_t>(0, length)(rng);
    std::string t = randomText(rng, 4);
    if (t.empty()) t = "\n";
    out.log += " insertText(" + std::to_string(at) + ", " + escaped(t) + ")";
    out.buffer = insertText(out.buffer, at, t);
    out.end = at + static_cast<int32_t>(t.size());
  }
  // The gap away from there.
  const int32_t to = std::uniform_int_distribution<int32_t>(0, textLength(out.buffer))(rng);
  out.log += " moveGapToIdx(" + std::to_string(to) + ")";
  out.buffer = moveGapToIdx(out.buffer, to);
  return out;
}

// As above, where the piece before the insertion was typed and may grow in
// place, its breaks included. The two ways run on two copies of one buffer,
// each typed on a fresh thread, so that each copy's typed pieces end at the
// used ends of append-only storage that only that copy reaches: neither way
// takes the other's room.
TEST(EditProperty, AnInsertionAwayFromTheGapGrowsThePieceBeforeItAsItsStepsDo) {
  int32_t planned = 0;
  int32_t grownWithBreaks = 0;
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    Typed once;
    Typed steps;
    std::thread([&] { once = typedBuffer(seed); }).join();
    std::thread([&] { steps = typedBuffer(seed); }).join();
    std::mt19937 rng(seed);
    const int32_t length = textLength(once.buffer);
    // Often where the last insertion ended, right after the piece it may
    // extend (unless an erasure moved it).
    int32_t idx = std::uniform_int_distribution<int32_t>(0, length)(rng);
    if (once.end >= 0 && std::uniform_int_distribution<int>(0, 2)(rng) != 0) {
      idx = std::min(length, once.end);
    }
    std::string text = randomText(rng, 4);
    if (text.empty()) text = "\r";
    const std::string label =
        once.log + " then insertText(" + std::to_string(idx) + ", " + escaped(text) + ")";
    if (idx == once.buffer.gapIdx) continue;
    const std::optional<TextBuffer> one = detail::insertAway(once.buffer, idx, text);
    if (!one) continue;
    ++planned;
    const TextBuffer many = stepByStep(steps.buffer, idx, text);
    ASSERT_EQ(sideOf(one->leftPieces), sideOf(many.leftPieces)) << label;
    ASSERT_EQ(sideOf(one->rightPieces), sideOf(many.rightPieces)) << label;
    ASSERT_EQ(one->gapLine, many.gapLine) << label;
    ASSERT_NO_THROW(checkInvariants(*one)) << label;
    std::string whole = textOf(once.buffer);
    whole.insert(static_cast<std::size_t>(idx), text);
    ASSERT_EQ(recordedBreaks(*one), computeLineBreaks(whole).toVector()) << label;
    // The piece before the gap is longer than the text only when it grew.
    const Piece* left = pieceBeforeGap(*one);
    if (left != nullptr && left->text.length() > static_cast<int32_t>(text.size()) &&
        text.find_first_of("\r\n") != std::string::npos) {
      ++grownWithBreaks;
    }
  }
  EXPECT_GT(planned, 400);
  EXPECT_GT(grownWithBreaks, 50);
}

// Threads that edit the same states at once, mostly typing where the last
// insertion ended: they race to extend the same pieces' bytes and breaks,
// and exactly one wins each time. Every state, shared or made by a thread,
// keeps its text and its recorded breaks to the end.
TEST(EditProperty, StatesEditedOnSeveralThreadsAtOnceStayExact) {
  constexpr int kThreads = 4;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    const std::string start = randomText(rng, 20);
    std::vector<Kept> shared{{fromString(start), start}};
    for (int i = 0; i < 8; ++i) {
      Kept next = shared.back();
      const int32_t at = std::uniform_int_distribution<int>(0, 2)(rng) == 0
                             ? std::uniform_int_distribution<int32_t>(
                                   0, static_cast<int32_t>(next.text.size()))(rng)
                             : next.buffer.gapIdx;
      const std::string text = randomText(rng, 4);
      next.buffer = insertText(next.buffer, at, text);
      next.text.insert(static_cast<std::size_t>(at), text);
      shared.push_back(std::move(next));
    }

    std::vector<std::vector<Kept>> made(kThreads);
    std::vector<std::string> logs(kThreads);
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937 own(seed * kThreads + static_cast<uint32_t>(t));
        std::vector<Kept>& mine = made[static_cast<std::size_t>(t)];
        std::ostringstream log;
        go.arrive_and_wait();
        for (int step = 0; step < 60; ++step) {
          // The newest own state, or often a shared one, which the others
          // edit too: mostly the newest, whose piece before the gap alone
          // can still grow in place, and all threads take it at first.
          const bool fromShared =
              mine.empty() || std::uniform_int_distribution<int>(0, 3)(own) == 0;
          const std::vector<Kept>& pool = fromShared ? shared : mine;
          const bool newest =
              !fromShared || mine.empty() || std::uniform_int_distribution<int>(0, 1)(own) == 0;
          const std::size_t from =
              newest ? pool.size() - 1
                     : std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(own);
          Kept next = pool[from];
          const auto length = static_cast<int32_t>(next.text.size());
          log << "\n  thread " << t << " state " << mine.size() << " from "
              << (fromShared ? "shared " : "own ") << from;
          if (std::uniform_int_distribution<int>(0, 3)(own) != 0) {
            // Mostly typing at the gap.
            const int32_t at = std::uniform_int_distribution<int>(0, 3)(own) == 0
                                   ? std::uniform_int_distribution<int32_t>(0, length)(own)
                                   : next.buffer.gapIdx;
            const std::string text = randomText(own, 3);
            log << ": insertText(" << at << ", " << escaped(text) << ")";
            next.buffer = insertText(next.buffer, at, text);
            next.text.insert(static_cast<std::size_t>(at), text);
          } else {
            // A backspace, or a short run anywhere.
            int32_t at = std::uniform_int_distribution<int32_t>(0, length)(own);
            int32_t count =
                std::uniform_int_distribution<int32_t>(0, std::min(3, length - at))(own);
            if (std::uniform_int_distribution<int>(0, 1)(own) == 0) {
              count = std::min(count, next.buffer.gapIdx);
              at = next.buffer.gapIdx - count;
            }
            log << ": eraseText(" << at << ", " << count << ")";
            next.buffer = eraseText(next.buffer, at, count);
            next.text.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
          }
          mine.push_back(std::move(next));
        }
        logs[static_cast<std::size_t>(t)] = log.str();
      });
    }
    for (std::thread& t : threads) t.join();

    std::string log = "seed " + std::to_string(seed);
    for (const std::string& l : logs) log += l;
    auto check = [&](const Kept& k, const std::string& which) {
      ASSERT_NO_THROW(checkInvariants(k.buffer)) << log << "\n" << which;
      ASSERT_EQ(textOf(k.buffer), k.text) << log << "\n" << which;
      ASSERT_EQ(recordedBreaks(k.buffer), computeLineBreaks(k.text).toVector()) << log << "\n"
                                                                                << which;
    };
    for (std::size_t i = 0; i < shared.size(); ++i) check(shared[i], "shared " + std::to_string(i));
    for (std::size_t t = 0; t < made.size(); ++t) {
      for (std::size_t i = 0; i < made[t].size(); ++i) {
        check(made[t][i], "thread " + std::to_string(t) + " state " + std::to_string(i));
      }
    }
  }
}

}  // namespace
}  // namespace modal
