// The line queries of the session layer, found from the break vectors,
// against a plain scan of the bytes: on texts with "\n", lone "\r" and
// "\r\n", cut into pieces at random places (a "\r\n" split between two
// pieces too).
#include "modal/session/line_bounds.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cut_text.hpp"

namespace modal {
namespace {

int32_t scanBreakAfter(const std::string& text, int32_t p) {
  const std::size_t at = text.find('\n', static_cast<std::size_t>(p));
  return at == std::string::npos ? static_cast<int32_t>(text.size()) : static_cast<int32_t>(at);
}

int32_t scanLineStart(const std::string& text, int32_t p) {
  if (p == 0) return 0;
  const std::size_t at = text.rfind('\n', static_cast<std::size_t>(p - 1));
  return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// Texts of the bytes of `alphabet` (a "\n" one time in `newlineOdds`),
// up to `longest` bytes long.
struct TextKind {
  const char* label;
  std::string alphabet;
  int newlineOdds;
  int longest;
};

void PrintTo(const TextKind& kind, std::ostream* os) {
  *os << kind.label;
}

class LineBounds : public testing::TestWithParam<TextKind> {};

TEST_P(LineBounds, AgreeWithAScanOnTextsInPieces) {
  const TextKind& kind = GetParam();
  std::mt19937 rng(15);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % static_cast<unsigned>(kind.longest));
    for (int i = 0; i < length; ++i) {
      text += rng() % static_cast<unsigned>(kind.newlineOdds) == 0
                  ? '\n'
                  : kind.alphabet[rng() % kind.alphabet.size()];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (rng() % 5 == 0) cuts.push_back(i);
    }
    const TextBuffer b = cutInto(text, cuts);
    SCOPED_TRACE(testing::PrintToString(text));
    const auto n = static_cast<int32_t>(text.size());
    const std::vector<int32_t> recorded = recordedBreaks(b);
    for (int32_t p = 0; p <= n; ++p) {
      EXPECT_EQ(lineBreakAfter(b, p), scanBreakAfter(text, p)) << "after " << p;
      EXPECT_EQ(lineStartOf(b, p), scanLineStart(text, p)) << "start of " << p;
      const auto next = std::lower_bound(recorded.begin(), recorded.end(), p);
      EXPECT_EQ(nextRecordedBreak(b, p), next == recorded.end() ? n : *next) << p;
      const auto last = std::upper_bound(recorded.begin(), recorded.end(), p);
      if (p < n) {
        EXPECT_EQ(lastRecordedBreak(b, p), last == recorded.begin() ? -1 : *(last - 1)) << p;
      }
      EXPECT_EQ(breaksBefore(b, p), next - recorded.begin()) << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineBounds,
                         testing::Values(TextKind{"Mixed", "ab\r\tx", 6, 80},
                                         // Old line ends: lines of many lone "\r", past which the
                                         // queries read bytes (a "\r\n" among them now and then).
                                         TextKind{"LoneCr", "a\r\r", 60, 400}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace modal
