// Cursors outside the text, with every key. A cursor at or beyond the end is
// ordinary input with a defined answer; a negative one may be refused with
// SubscriptError or OverflowError, but never crashes, never changes the text
// and never leaves a cursor outside the text. Last, vectors that do not
// describe their pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/normal/handle_key.hpp"
#include "model.hpp"
#include "support.hpp"

namespace modal {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

std::vector<test::Layout> layoutsOf(const std::string& text) {
  const auto n = static_cast<int32_t>(text.size());
  std::vector<int32_t> everyByte;
  for (int32_t k = 0; k <= n; ++k) everyByte.push_back(k);
  test::Layout bytes = test::cutLayout(text, everyByte);
  bytes.gap = n / 2;
  test::Layout halves = test::cutLayout(text, {n / 2});
  halves.gap = n;
  return {test::wholeLayout(text), bytes, halves};
}

const std::vector<std::string> kTexts = {
    "", "a", "hello\nworld\n", "(a)", "  ab\n  ab\n", "ab\r\ncd", "\n\n", "x)"};

TEST(CursorOutsideTheText, AtOrBeyondTheEndEveryKeyHasItsAnswer) {
  for (const std::string& text : kTexts) {
    const auto n = static_cast<int32_t>(text.size());
    for (const test::Layout& layout : layoutsOf(text)) {
      const test::Subject subject = test::prepare(layout);
      for (int32_t cursor : {n - 1, n, n + 1, kMax}) {
        if (cursor < 0) continue;
        for (int key = 0; key < 256; ++key) {
          auto k = static_cast<unsigned char>(key);
          if (auto problem = test::checkKey(subject, cursor, k)) {
            ADD_FAILURE() << test::describe(layout) << " cursor " << cursor << " key "
                          << test::describeKey(k) << "\n"
                          << *problem;
          }
        }
      }
    }
  }
}

// What is wrong with the answer to `key` from a negative cursor, if anything.
std::string negativeCursorProblem(const TextBuffer& buffer, int32_t cursor, unsigned char key) {
  const std::string text = textOf(buffer);
  const std::vector<int32_t> breaks = recordedBreaks(buffer);
  const int32_t lastAllowed = std::max(static_cast<int32_t>(text.size()) - 2, 0);
  const bool reads = model::motionOfKey(key) || key == '^' || key == '%' || key == 'x';
  const bool toStart = key == 'h' || key == 'b' || key == 'B';
  const EditorState state = newEditorState(buffer, cursor);
  std::string problem;
  try {
    const EditorState got = handleKey(key, state);
    const std::string gotText = textOf(got.buffer);
    if (gotText != text || recordedBreaks(got.buffer) != breaks) {
      problem = "changed the text to \"" + test::escape(gotText) + "\"";
    } else if (toStart && got.cursorIdx != 0) {
      problem = "cursor " + std::to_string(got.cursorIdx) + ", expected 0";
    } else if (key == 'G' && got.cursorIdx != lastAllowed) {
      problem =
          "cursor " + std::to_string(got.cursorIdx) + ", expected " + std::to_string(lastAllowed);
    } else if (!reads && key != 'G' && got.cursorIdx != cursor) {
      problem = "cursor " + std::to_string(got.cursorIdx) + ", expected it unchanged";
    } else if (reads && (got.cursorIdx < 0 || got.cursorIdx > lastAllowed)) {
      problem = "cursor " + std::to_string(got.cursorIdx) + ", outside 0 .. " +
                std::to_string(lastAllowed) + " (and no error raised)";
    }
    try {
      checkInvariants(got.buffer);
    } catch (const Error& e) {
      problem += " broken buffer: " + e.message();
    }
  } catch (const SubscriptError& e) {
    if (!reads || toStart) problem = "raised " + e.message();
  } catch (const OverflowError& e) {
    if (!reads || toStart) problem = "raised " + e.message();
  } catch (const Error& e) {
    problem = "raised " + e.message();
  }
  if (state.cursorIdx != cursor || textOf(state.buffer) != text)
    problem += " and changed its input";
  return problem;
}

// "h", "b", "B" give 0 and "G" gives max(n - 2, 0); "z" and the keys without
// a meaning keep the state; the other keys raise SubscriptError or
// OverflowError, or land inside the text.
TEST(CursorOutsideTheText, NegativeCursorsAreRefusedOrLandInsideTheText) {
  std::map<unsigned char, std::pair<int32_t, std::string>> failures;  // count, first case
  for (const std::string& text : kTexts) {
    for (const test::Layout& layout : layoutsOf(text)) {
      const TextBuffer buffer = test::build(layout);
      for (int32_t cursor : {kMin, kMin + 1, -2, -1}) {
        for (int key = 0; key < 256; ++key) {
          auto k = static_cast<unsigned char>(key);
          std::string problem = negativeCursorProblem(buffer, cursor, k);
          if (problem.empty()) continue;
          auto& [count, first] = failures[k];
          if (count++ == 0) {
            first = test::describe(layout) + " cursor " + std::to_string(cursor) + ": " + problem;
          }
        }
      }
    }
  }
  for (const auto& [key, failure] : failures) {
    ADD_FAILURE() << "key " << test::describeKey(key) << " fails on " << failure.first
                  << " cases, first: " << failure.second;
  }
}

// Pieces whose vectors do not describe them. Nothing checks a vector, so any
// cursor inside the text is a fine answer of "j" or "k" here; one outside it,
// or an error, is not, and a count of INT32_MAX must still end. (Positions
// near the int32 limits are left out: the buffer's checked shifts and column
// sums raise OverflowError for them.)
struct BadVectors {
  const char* label;
  std::vector<std::string> pieces;
  std::vector<std::vector<int32_t>> breaks;
};

const std::vector<BadVectors> kBadVectors = {
    {"past its piece", {"ab\n", "cd\nef"}, {{50}, {}}},
    {"unsorted", {"ab\ncd\nef\n", "gh\nij"}, {{8, 2, 5}, {2, 0}}},
    {"negative", {"ab\n", "cd\nef", "\ngh"}, {{-7}, {-1, 2}, {-3}}},
    {"duplicated", {"ab\ncd\n", "x\ny\n"}, {{2, 2, 5, 5}, {1, 1, 3}}},
    {"out of range both ways", {"abc", "de\nf\n", "g"}, {{3, 1000}, {-1000, 7}, {1}}},
    {"far out", {"ab\n", "cd\n\nef", "gh"}, {{1000000000}, {-1000000000, 2}, {}}},
    {"breaks in an empty piece", {"ab\n", "", "cd\nef\n"}, {{2}, {0, 3}, {}}},
};

TEST(BadVectors, EveryMotionLandsInsideTheText) {
  for (const BadVectors& c : kBadVectors) {
    test::Layout layout{c.pieces, c.breaks, 0};
    int32_t n = 0;
    for (const std::string& p : c.pieces) n += static_cast<int32_t>(p.size());
    const int32_t lastAllowed = std::max(n - 2, 0);
    // The gap decides which pieces a walk joins and how the vectors shift.
    for (int32_t gap : {0, n / 2, n}) {
      layout.gap = gap;
      const TextBuffer buffer = test::build(layout);
      for (int32_t cursor = 0; cursor <= n; ++cursor) {
        for (const Motion& motion : motionTable()) {
          for (int32_t count : {1, 2, kMax}) {
            SCOPED_TRACE(std::string(c.label) + ": " + test::describe(layout) + " cursor " +
                         std::to_string(cursor) + " key " + test::describeKey(motion.key) +
                         " count " + std::to_string(count));
            try {
              const EditorState got =
                  repeatMotion(motion.kind, count, newEditorState(buffer, cursor));
              EXPECT_GE(got.cursorIdx, 0);
              EXPECT_LE(got.cursorIdx, lastAllowed);
              EXPECT_EQ(textOf(got.buffer), textOf(buffer));
            } catch (const Error& e) {
              ADD_FAILURE() << "raised " << e.message();
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace modal
