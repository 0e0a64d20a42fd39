#include "modal/motions/detail/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modal/buffer/delete_range.hpp"

namespace modal {
namespace {

// Piece lengths run from 0 to longest. A length of 0 adds an empty piece and leaves `at` where it
// was, so longest must be at least 1 or the loop would never end on a non-empty text.
TextBuffer randomCut(const std::string& text, std::mt19937& rng, unsigned longest = 4) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = std::min<std::size_t>(text.size() - at, rng() % (longest + 1));
    pieces.push_back(text.substr(at, len));
    at += len;
  }
  pieces.push_back("");
  TextBuffer b = fromPieces(pieces, std::vector<LineBreaks>(pieces.size()));
  return moveGapToIdx(b, static_cast<int32_t>(rng() % (text.size() + 1)));
}

// The model: plain index loops over the string.
int64_t findForwardModel(const std::string& s, int64_t from, char ch, int64_t limit) {
  // A miss ends either at the text's end or just past the last byte allowed. In "abab" from 1 with
  // limit 2, bytes 1 and 2 are read and a miss gives -(3 + 10) = -13.
  for (int64_t i = from; i < from + limit; ++i) {
    if (i >= static_cast<int64_t>(s.size())) return -(static_cast<int64_t>(s.size()) + 10);
    if (s[static_cast<std::size_t>(i)] == ch) return i;
  }
  return -(from + limit + 10);
}

int64_t findBackwardModel(const std::string& s, int64_t from, char ch, int64_t limit) {
  for (int64_t i = from; i > from - limit; --i) {
    // Running off the front leaves the cursor at -1, whatever is left of the limit, so this miss
    // is always -9.
    if (i < 0) return -(-1 + 10);
    if (s[static_cast<std::size_t>(i)] == ch) return i;
  }
  return -(from - limit + 10);
}

// Found positions as themselves, misses as -(where the cursor ended + 10).
int64_t outcome(bool found, const TextCursor& t) {
  // The 10 keeps a miss negative even when the cursor ends at -1, so it can't be mistaken for a
  // found position.
  return found ? t.position() : -(t.position() + 10);
}

// The backward search of a byte a word at a time, against rfind: the byte
// at every place of spans of every length around the word sizes, none, many,
// and among bytes one bit away from it (a borrow out of a matching byte sets
// the flag of the byte above it too).
TEST(Scan, LastIndexOfAgreesWithRfind) {
  std::mt19937 rng(5);
  const unsigned char near[] = {'\n', '\n' ^ 1, '\n' ^ 0x80, 0x00, 0xFF, 'a'};
  for (int round = 0; round < 3000; ++round) {
    const auto n = static_cast<std::size_t>(rng() % 80);
    std::string s;
    const unsigned odds = 1 + rng() % 40;
    for (std::size_t i = 0; i < n; ++i) {
      s += static_cast<char>(rng() % odds == 0 ? '\n' : near[1 + rng() % 5]);
    }
    for (std::size_t from = 0; from <= std::min<std::size_t>(n, 3); ++from) {
      const std::string_view v = std::string_view(s).substr(from);
      ASSERT_EQ(detail::lastIndexOf(v, '\n'), v.rfind('\n')) << testing::PrintToString(s);
    }
  }
}

TEST(Scan, FindAndWhileAgreeWithIndexLoopsOnRandomCuts) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) text += "ab\n "[rng() % 4];
    const TextBuffer b = randomCut(text, rng);
    const int32_t from = static_cast<int32_t>(rng() % static_cast<unsigned>(n));
    const int64_t limit = 1 + rng() % 12;
    SCOPED_TRACE("text '" + text + "' from " + std::to_string(from) + " limit " +
                 std::to_string(limit));

    TextCursor f(b, from);
    // outcome takes the cursor by reference and reads it in its body, after the search has moved
    // it, whichever argument is evaluated first.
    EXPECT_EQ(outcome(detail::findForward(f, '\n', limit), f),
              findForwardModel(text, from, '\n', limit));
    TextCursor g(b, from);
    EXPECT_EQ(outcome(detail::findBackward(g, '\n', limit), g),
              findBackwardModel(text, from, '\n', limit));

    const auto isA = [](unsigned char c) { return c == 'a'; };
    int64_t fw = from;
    while (fw < n && text[static_cast<std::size_t>(fw)] == 'a') ++fw;
    TextCursor h(b, from);
    // The result says whether a byte that fails the test was found. From 1 in "baa" the model runs
    // to 3, which equals n, so false is expected with the cursor at 3.
    EXPECT_EQ(detail::forwardWhile(h, isA), fw < n);
    EXPECT_EQ(h.position(), fw);
    int64_t bw = from;
    while (bw >= 0 && text[static_cast<std::size_t>(bw)] == 'a') --bw;
    TextCursor k(b, from);
    EXPECT_EQ(detail::backwardWhile(k, isA), bw >= 0);
    EXPECT_EQ(k.position(), bw);
  }
}

// findForward reads the pieces ahead through a ring of its own and puts the
// cursor together where it stops: over texts of many more pieces than the
// ring holds, the gap anywhere and the gap's edges left by a deletion, the
// cursor it leaves reads the byte it is on, steps both ways from there and
// stands on the piece and offset that a new cursor at that position finds.
TEST(Scan, FindForwardLeavesACursorThatReadsAndStepsOn) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) text += "abc\n"[rng() % (round % 2 == 0 ? 4 : 3)];
    TextBuffer b = randomCut(text, rng);
    if (round % 3 == 0 && n > 2) {
      // A deletion inside the piece after the gap leaves the gap's edges.
      const int32_t at = static_cast<int32_t>(rng() % static_cast<unsigned>(n - 1));
      b = deleteRange(moveGapToIdx(b, at), 1, at);
      text.erase(static_cast<std::size_t>(at), 1);
    }
    const auto size = static_cast<int64_t>(text.size());
    const int32_t from = static_cast<int32_t>(rng() % static_cast<unsigned>(size));
    const int64_t limit = round % 5 == 0 ? int64_t{1} << 40 : 1 + rng() % 120;
    SCOPED_TRACE("text '" + text + "' from " + std::to_string(from) + " limit " +
                 std::to_string(limit));
    TextCursor t(b, from);
    ASSERT_EQ(outcome(t.findForward('\n', limit), t), findForwardModel(text, from, '\n', limit));
    const int32_t at = t.position();
    if (at < size) {
      EXPECT_EQ(t.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(at)]));
      const TextCursor fresh(b, at);
      EXPECT_EQ(t.piece().text.view().data(), fresh.piece().text.view().data());
      EXPECT_EQ(t.offset(), fresh.offset());
      t.next();
      if (at + 1 < size) {
        EXPECT_EQ(t.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(at) + 1]));
      } else {
        EXPECT_FALSE(t.valid());
      }
      t.prev();
    } else {
      EXPECT_FALSE(t.valid());
    }
    if (at > 0) {
      t.prev();
      EXPECT_EQ(t.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(at) - 1]));
    }
  }
}

// The scans against a position model over random runs (long enough for the
// scans' blocks of 8 bytes), random cuts and starts on both sides of the
// text: each step and skip, and settle(), land where the model does.
TEST(Scan, ForwardAndBackwardScansFollowTheModel) {
  std::mt19937 rng(11);
  const auto isA = [](unsigned char c) { return c == 'a'; };
  const auto isSpace = [](unsigned char c) { return c == ' '; };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    while (text.size() < 40) text.append(1 + rng() % 20, "ab "[rng() % 3]);
    const auto n = static_cast<int64_t>(text.size());
    const TextBuffer b = randomCut(text, rng, 12);
    const bool forward = round % 2 == 0;
    // Starts range from -2 to n + 1, so some runs begin outside the text on either side.
    int64_t at = static_cast<int64_t>(rng() % static_cast<unsigned>(n + 4)) - 2;
    SCOPED_TRACE("text '" + text + "' from " + std::to_string(at));
    const auto inside = [&](int64_t i) { return i >= 0 && i < n; };
    // The model's skip: the scan's result, moving `at`.
    const auto skip = [&](auto keep) {
      // A skip that starts outside the text reads nothing and stays put, even if the text lies
      // ahead of it.
      if (!inside(at)) return false;
      while (inside(at) && keep(static_cast<unsigned char>(text[static_cast<std::size_t>(at)]))) {
        at += forward ? 1 : -1;
      }
      return inside(at);
    };
    TextCursor t(b, static_cast<int32_t>(at));
    detail::ForwardScan f(t);
    detail::BackwardScan g(t);
    for (int op = 0; op < 6; ++op) {
      const unsigned pick = rng() % 3;
      if (forward) {
        if (pick == 0) {
          f.next();
          ++at;
        } else {
          EXPECT_EQ(pick == 1 ? f.skip(isA) : f.skip(isSpace),
                    pick == 1 ? skip(isA) : skip(isSpace));
        }
      } else if (pick == 0) {
        g.prev();
        --at;
      } else {
        EXPECT_EQ(pick == 1 ? g.skip(isA) : g.skip(isSpace), pick == 1 ? skip(isA) : skip(isSpace));
      }
      const int32_t position = forward ? f.position() : g.position();
      const bool valid = forward ? f.valid() : g.valid();
      ASSERT_EQ(position, at) << "op " << op;
      // This must stop the test on a mismatch: the comparison below indexes the text with `at`,
      // which is in range only when both sides agree.
      ASSERT_EQ(valid, inside(at));
      if (valid) {
        EXPECT_EQ(forward ? f.get() : g.get(),
                  static_cast<unsigned char>(text[static_cast<std::size_t>(at)]));
      }
    }
    if (forward) {
      f.settle();
    } else {
      g.settle();
    }
    EXPECT_EQ(t.position(), at);
    EXPECT_EQ(t.valid(), inside(at));
  }
}

}  // namespace
}  // namespace modal
