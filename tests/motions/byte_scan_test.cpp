#include "modal/motions/detail/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace modal {
namespace {

TextBuffer randomCut(const std::string& text, std::mt19937& rng) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t len = std::min<std::size_t>(text.size() - at, rng() % 5);
    pieces.push_back(text.substr(at, len));
    at += len;
  }
  pieces.push_back("");
  TextBuffer b = fromPieces(pieces, std::vector<LineBreaks>(pieces.size()));
  return moveGapToIdx(b, static_cast<int32_t>(rng() % (text.size() + 1)));
}

// The model: plain index loops over the string.
int64_t findForwardModel(const std::string& s, int64_t from, char ch, int64_t limit) {
  for (int64_t i = from; i < from + limit; ++i) {
    if (i >= static_cast<int64_t>(s.size())) return -(static_cast<int64_t>(s.size()) + 10);
    if (s[static_cast<std::size_t>(i)] == ch) return i;
  }
  return -(from + limit + 10);
}

int64_t findBackwardModel(const std::string& s, int64_t from, char ch, int64_t limit) {
  for (int64_t i = from; i > from - limit; --i) {
    if (i < 0) return -(-1 + 10);
    if (s[static_cast<std::size_t>(i)] == ch) return i;
  }
  return -(from - limit + 10);
}

// Found positions as themselves, misses as -(where the cursor ended + 10).
int64_t outcome(bool found, const TextCursor& t) {
  return found ? t.position() : -(t.position() + 10);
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
    EXPECT_EQ(outcome(detail::findForward(f, '\n', limit), f),
              findForwardModel(text, from, '\n', limit));
    TextCursor g(b, from);
    EXPECT_EQ(outcome(detail::findBackward(g, '\n', limit), g),
              findBackwardModel(text, from, '\n', limit));

    const auto isA = [](unsigned char c) { return c == 'a'; };
    int64_t fw = from;
    while (fw < n && text[static_cast<std::size_t>(fw)] == 'a') ++fw;
    TextCursor h(b, from);
    EXPECT_EQ(detail::forwardWhile(h, isA), fw < n);
    EXPECT_EQ(h.position(), fw);
    int64_t bw = from;
    while (bw >= 0 && text[static_cast<std::size_t>(bw)] == 'a') --bw;
    TextCursor k(b, from);
    EXPECT_EQ(detail::backwardWhile(k, isA), bw >= 0);
    EXPECT_EQ(k.position(), bw);
  }
}

}  // namespace
}  // namespace modal
