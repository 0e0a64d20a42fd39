// The interpreter against the plain model on seeded random texts: every key
// at every cursor, repeated motions, and long runs of keys on one state. The
// texts hold every byte value, line breaks of all three kinds, runs of blanks
// and brackets; they are cut into pieces of every size (empty and one-byte
// pieces included) whose vectors are computed, empty or arbitrary, and the
// gap starts anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/steps.hpp"
#include "modal/normal/handle_key.hpp"
#include "model.hpp"
#include "support.hpp"

namespace modal {
namespace {

using test::Layout;

// std::mt19937 is the same everywhere; the distributions are not, so the
// reductions are done by hand.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  /// 0 .. n - 1.
  int32_t below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint32_t>(n)); }
  /// lo .. hi.
  int32_t between(int32_t lo, int32_t hi) { return lo + below(hi - lo + 1); }
  // below(100) gives 0 to 99, so 0 percent never holds and 100 percent always does.
  bool chance(int32_t percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    // The vector must not be empty, because below(0) would take a remainder by zero.
    return from[static_cast<std::size_t>(below(static_cast<int32_t>(from.size())))];
  }

 private:
  // Every draw advances this one engine, so adding, removing or reordering a draw changes all that
  // follows for the same seed.
  std::mt19937 engine_;
};

// The drawn length is a lower bound for the result, not an exact size, because some rolls add
// several bytes. With a length of 20 and 19 bytes so far, a run of 4 blanks gives 23, so a text
// can be up to 3 bytes longer than maxLength.
std::string randomText(Random& r, int32_t maxLength) {
  const int32_t length = r.between(0, maxLength);
  std::string out;
  while (static_cast<int32_t>(out.size()) < length) {
    int32_t roll = r.below(100);
    // The thresholds are running totals of percentages: 28 for word characters, then 12 for a
    // space (28 to 39), 6 for a run of blanks, and so on. The last branch takes the remaining 11.
    // Changing one share means shifting every threshold after it.
    if (roll < 28) {
      out += r.pick(std::vector<char>{'a', 'b', 'x', 'Z', '0', '7', '_'});
    } else if (roll < 40) {
      out += ' ';
    } else if (roll < 46) {
      out += std::string(static_cast<std::size_t>(r.between(2, 4)), r.chance(70) ? ' ' : '\t');
    } else if (roll < 58) {
      out += '\n';
    } else if (roll < 62) {
      out += '\r';
    } else if (roll < 67) {
      out += "\r\n";
    } else if (roll < 79) {
      out += "()[]{}<>"[r.below(8)];
    } else if (roll < 89) {
      out += ".,;:!?-=+*/\"'"[r.below(13)];
    } else {
      // Any byte from 0 to 255 can come up here, including zero bytes and those that are negative
      // as a signed char.
      out += static_cast<char>(r.below(256));
    }
  }
  return out;
}

// The offsets are ascending, without duplicates and inside the piece, but they have nothing to do
// with where its line breaks are. About one byte in four is listed, and an empty piece gets an
// empty vector.
std::vector<int32_t> arbitraryBreaks(Random& r, int32_t length) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < length; ++i) {
    if (r.chance(25)) out.push_back(i);
  }
  return out;
}

Layout randomLayout(Random& r, const std::string& text) {
  const auto n = static_cast<int32_t>(text.size());
  Layout out;
  if (n == 0) {
    // No pieces at all, or one or more empty ones.
    int32_t pieces = r.below(4);
    // There may be 0 to 3 pieces. This path returns before a gap is drawn, so the layout keeps its
    // default one.
    out.pieces.assign(static_cast<std::size_t>(pieces), "");
    out.breaks.assign(static_cast<std::size_t>(pieces), {});
    return out;
  }
  // One percentage serves the whole layout, so layouts range from no ordinary cuts (0) to a cut
  // between every two bytes (100).
  const int32_t cutPercent = r.pick(std::vector<int32_t>{0, 10, 30, 70, 100});
  std::vector<int32_t> cuts;
  for (int32_t k = 0; k <= n; ++k) {
    if (k > 0 && k < n && r.chance(cutPercent)) cuts.push_back(k);
    // Two equal cuts have nothing between them, which is how an empty piece arises. Where k was
    // not already a cut or an end of the text, this only adds an ordinary cut.
    if (r.chance(6)) cuts.push_back(k);  // an empty piece
  }
  std::sort(cuts.begin(), cuts.end());
  out = test::cutLayout(text, cuts);
  const bool allEmpty = r.chance(15);
  for (std::size_t i = 0; i < out.pieces.size(); ++i) {
    // Mode 0 keeps the vector from cutLayout, 1 empties it and 2 replaces it with arbitrary
    // offsets. Unless the whole layout is emptied, the shares are 55, about 15 and about 30
    // percent, since the second draw is made only when the first fails.
    int32_t mode = allEmpty ? 1 : r.below(100) < 55 ? 0 : r.below(100) < 33 ? 1 : 2;
    if (mode == 1) out.breaks[i].clear();
    if (mode == 2) out.breaks[i] = arbitraryBreaks(r, static_cast<int32_t>(out.pieces[i].size()));
  }
  // The range includes -1 and n + 1, so moving the gap to an index outside the text is covered
  // too.
  out.gap = r.chance(20) ? 0 : r.between(-1, n + 1);
  return out;
}

// A seeded random text, its layout and the buffer built from it.
struct RandomCase {
  std::string text;
  Layout layout;
  TextBuffer buffer;
};

// Text and layout come from the same engine in this order, so the seed and maxLength together
// determine the case.
RandomCase randomCase(uint32_t seed, int32_t maxLength) {
  Random r(seed);
  RandomCase out;
  out.text = randomText(r, maxLength);
  out.layout = randomLayout(r, out.text);
  out.buffer = test::build(out.layout);
  return out;
}

// As a string_view this has no terminating zero, so a loop over it tries just the keys listed.
constexpr std::string_view kMeaningfulKeys = "hljk0$wWbBeE^%Gxz";

// Collects failures per key: the first one of each key is shown in full with
// its reduced reproduction, the rest are counted.
class FailureLog {
 public:
  void add(uint32_t seed, const Layout& layout, int32_t cursor, unsigned char key) {
    // The increment yields the old count, so the reproduction is worked out only for the first
    // failure of a key, however many follow.
    if (counts_[key]++ == 0) {
      ADD_FAILURE() << "seed " << seed << ", key " << test::describeKey(key) << "\n"
                    << test::minimalReproduction(layout, cursor, key);
    }
  }
  // Runs when the test body ends, as each log is a local of its test. The totals include the
  // failures already shown in full.
  ~FailureLog() {
    if (counts_.empty()) return;
    std::ostringstream out;
    for (const auto& [key, count] : counts_)
      out << test::describeKey(key) << ": " << count << " cases\n";
    ADD_FAILURE() << "failing cases per key:\n" << out.str();
  }

 private:
  std::map<unsigned char, int32_t> counts_;
};

TEST(Differential, EveryKeyAtEveryCursorMatchesTheModel) {
  FailureLog failures;
  for (uint32_t seed = 1; seed <= 90; ++seed) {
    Random r(seed);
    const std::string text = randomText(r, 20);
    const Layout layout = randomLayout(r, text);
    // Prepared once per layout and shared by all cursors and keys, which keeps the 256 keys at
    // every cursor affordable.
    const test::Subject subject = test::prepare(layout);
    // The last cursor equals the length of the text, one past its last byte.
    for (int32_t cursor = 0; cursor <= static_cast<int32_t>(text.size()); ++cursor) {
      for (int key = 0; key < 256; ++key) {
        // A result that converts to true means a problem. Its text is dropped here, because the
        // log builds its own report from the layout, cursor and key.
        if (test::checkKey(subject, cursor, static_cast<unsigned char>(key))) {
          failures.add(seed, layout, cursor, static_cast<unsigned char>(key));
        }
      }
    }
  }
}

TEST(Differential, MeaningfulKeysOnLongerTextsMatchTheModel) {
  FailureLog failures;
  for (uint32_t seed = 1000; seed < 1150; ++seed) {
    Random r(seed);
    // Longer texts are paired with the short key list instead of all 256 bytes, and the seeds
    // don't overlap those of the test above.
    const std::string text = randomText(r, 64);
    const Layout layout = randomLayout(r, text);
    const test::Subject subject = test::prepare(layout);
    for (int32_t cursor = 0; cursor <= static_cast<int32_t>(text.size()); ++cursor) {
      for (char key : kMeaningfulKeys) {
        if (test::checkKey(subject, cursor, static_cast<unsigned char>(key))) {
          failures.add(seed, layout, cursor, static_cast<unsigned char>(key));
        }
      }
    }
  }
}

// Runs of one kind of byte around and beyond the reach of the keys that
// read only a few bytes (a word, blanks, punctuation, line breaks, 1 to 300
// bytes each), so that a key's scan ends just before, at and past that
// reach, on a text of one piece and cut into a few.
TEST(Differential, MeaningfulKeysOverLongRunsMatchTheModel) {
  const std::vector<int32_t> runs = {1, 2, 5, 100, 126, 127, 128, 129, 130, 200, 300};
  const std::vector<std::string> kinds = {"w", " ", ".", "\n", "\t ", "a_7", "\r\n"};
  FailureLog failures;
  for (uint32_t seed = 2000; seed < 2024; ++seed) {
    Random r(seed);
    std::string text;
    while (text.size() < 900) {
      const std::string& kind = r.pick(kinds);
      const int32_t n = r.pick(runs);
      for (int32_t i = 0; i < n; ++i) text += kind[static_cast<std::size_t>(i) % kind.size()];
    }
    std::vector<int32_t> cuts;
    for (int32_t k = r.below(3); k > 0; --k) {
      cuts.push_back(r.between(1, static_cast<int32_t>(text.size()) - 1));
    }
    std::sort(cuts.begin(), cuts.end());
    Layout layout = test::cutLayout(text, cuts);
    layout.gap = r.chance(50) ? 0 : r.between(0, static_cast<int32_t>(text.size()));
    const test::Subject subject = test::prepare(layout);
    for (int32_t cursor = 0; cursor <= static_cast<int32_t>(text.size()); ++cursor) {
      for (char key : kMeaningfulKeys) {
        if (test::checkKey(subject, cursor, static_cast<unsigned char>(key))) {
          failures.add(seed, layout, cursor, static_cast<unsigned char>(key));
        }
      }
    }
  }
}

TEST(Differential, RepeatedMotionsMatchTheModel) {
  const std::vector<MotionKind> kinds = {
      MotionKind::moveLeft,         MotionKind::moveRight,        MotionKind::moveDown,
      MotionKind::moveUp,           MotionKind::lineStart,        MotionKind::lineEnd,
      MotionKind::nextWordStart,    MotionKind::nextBigWordStart, MotionKind::prevWordStart,
      MotionKind::prevBigWordStart, MotionKind::wordEnd,          MotionKind::bigWordEnd};
  // Zero and negative counts are tried as well as the largest one, which can only finish in
  // reasonable time if repeating stops once the cursor no longer moves.
  const std::vector<int32_t> counts = {std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, 3, 5,
                                       std::numeric_limits<int32_t>::max()};
  int32_t reported = 0;
  for (uint32_t seed = 5000; seed < 5080; ++seed) {
    const RandomCase rc = randomCase(seed, 32);
    const std::string& text = rc.text;
    const Layout& layout = rc.layout;
    const TextBuffer& buffer = rc.buffer;
    for (int32_t cursor = 0; cursor <= static_cast<int32_t>(text.size()); ++cursor) {
      const model::ModelState before = test::modelOf(layout, cursor);
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (int32_t count : counts) {
          int32_t want = model::repeat(kinds[k], count, before);
          std::ostringstream problem;
          try {
            EditorState got = repeatMotion(kinds[k], count, newEditorState(buffer, cursor));
            if (got.cursorIdx != want)
              problem << "cursor " << got.cursorIdx << ", expected " << want;
            // A motion may move the gap but must not edit, so text and recorded breaks are
            // compared with the state before it.
            if (textOf(got.buffer) != before.text || recordedBreaks(got.buffer) != before.breaks) {
              problem << " text or breaks changed";
            }
            checkInvariants(got.buffer);
          } catch (const Error& e) {
            problem << "raised \"" << e.message() << "\", expected cursor " << want;
          }
          // The counter rises only for failures, because && skips it when the problem is empty.
          // The first ten are printed and later ones are just counted.
          if (!problem.str().empty() && reported++ < 10) {
            ADD_FAILURE() << "seed " << seed << ": repeatMotion(kind " << k << ", count " << count
                          << ") from cursor " << cursor << " on " << test::describe(layout)
                          << "\n  text \"" << test::escape(before.text) << "\": " << problem.str();
          }
        }
      }
    }
  }
}

// repeatMotion as its contract states it, one gap move per round: the gap
// moved to the cursor, then the step and the end-of-text rule.
EditorState movingBeforeEachStep(MotionKind kind, int32_t count, const EditorState& state) {
  int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  while (count > 0) {
    b = moveGapToIdx(b, c);
    const int32_t n = textLength(b);
    // A cursor at or beyond the end goes to n - 2, or to 0 in a shorter text, without running the
    // step. With n = 5 and c = 7 the first round gives 3, and the next moves the gap to 3 and
    // steps from there.
    const int32_t m = c >= n ? std::max(n - 2, 0) : clampToText(stepFrom(kind, b, c), n);
    // The gap has already moved in this round, so even a step that goes nowhere leaves its mark on
    // the returned pieces.
    if (m == c) break;
    --count;
    c = m;
  }
  return newEditorState(b, c);
}

// The interpreter skips the moves that would leave the buffer as it is; the
// pieces, their joins and the gap must still be those of a move before every
// step, on layouts with joinable, empty and single-byte pieces and any gap.
TEST(Differential, RepeatedMotionsLeaveThePiecesOfAMoveBeforeEachStep) {
  const std::vector<int32_t> counts = {1, 2, 3, 7, std::numeric_limits<int32_t>::max()};
  int32_t reported = 0;
  for (uint32_t seed = 7000; seed < 7060; ++seed) {
    const RandomCase rc = randomCase(seed, 40);
    const Layout& layout = rc.layout;
    const auto n = static_cast<int32_t>(rc.text.size());
    for (int32_t cursor = -1; cursor <= n + 1; ++cursor) {
      const EditorState state = newEditorState(rc.buffer, cursor);
      for (const Motion& motion : motionTable()) {
        for (int32_t count : counts) {
          std::string want;
          std::string got;
          // Rendering the pieces, gap and gap line as text makes the comparison stricter than
          // equal contents: the same bytes cut in another way count as a difference.
          const auto show = [](const EditorState& s) {
            const Layout l = test::layoutOf(s.buffer);
            std::ostringstream out;
            out << "cursor " << s.cursorIdx << ", gap line " << s.buffer.gapLine << ", "
                << test::describe(l);
            return out.str();
          };
          try {
            want = show(movingBeforeEachStep(motion.kind, count, state));
          } catch (const Error& e) {
            // Errors become part of the compared string, so where the reference raises, as it may
            // from cursor -1, the interpreter must raise with the same message.
            want = "raised " + e.message();
          }
          try {
            // A count of 1 goes through handleKey, so the route from key to motion is held to the
            // same pieces as repeatMotion.
            got = show(count == 1 ? handleKey(motion.key, state)
                                  : repeatMotion(motion.kind, count, state));
          } catch (const Error& e) {
            got = "raised " + e.message();
          }
          if (got != want && reported++ < 10) {
            ADD_FAILURE() << "seed " << seed << ": key " << motion.key << " count " << count
                          << " from cursor " << cursor << " on " << test::describe(layout)
                          << "\n  expected " << want << "\n  got      " << got;
          }
        }
      }
    }
  }
}

// deleteChars as its contract states it: up to `count` times, the byte at
// the cursor deleted by deleteRange after a gap move there, until a "\n" or
// the end; the gap moved there when nothing (more) goes; then the cursor
// back onto the line's new last byte when the last one went.
EditorState deletingOneAtATime(int32_t count, const EditorState& state) {
  const int32_t c = state.cursorIdx;
  TextBuffer b = state.buffer;
  bool deleted = false;
  for (; count > 0; --count) {
    if (c >= textLength(b) || charAt(b, c) == '\n') {
      b = moveGapToIdx(b, c);
      break;
    }
    b = deleteRange(moveGapToIdx(b, c), 1, c);
    deleted = true;
  }
  const int32_t n = textLength(b);
  const bool back =
      deleted && c > 0 && (c >= n || charAt(b, c) == '\n') && charAt(b, c - 1) != '\n';
  return newEditorState(b, back ? c - 1 : c);
}

// "x" and deleteChars with a count read the byte before the gap move that
// decides it, and cut in the tree or at the gap's edges; the pieces, the
// gap and the cursor must be those of one deletion after a move at a time.
TEST(Differential, DeleteCharsLeavesThePiecesOfOneDeletionAtATime) {
  const std::vector<int32_t> counts = {1, 2, 3, 7, std::numeric_limits<int32_t>::max()};
  int32_t reported = 0;
  for (uint32_t seed = 7100; seed < 7160; ++seed) {
    const RandomCase rc = randomCase(seed, 40);
    const auto n = static_cast<int32_t>(rc.text.size());
    // The gap anywhere, and a state left by an "x" (its edges at the gap).
    const TextBuffer moved = moveGapToIdx(rc.buffer, n / 2);
    const TextBuffer edged = n > 2 ? handleKey('x', newEditorState(moved, n / 3)).buffer : moved;
    for (const TextBuffer* buffer : {&rc.buffer, &moved, &edged}) {
      for (int32_t cursor = -1; cursor <= textLength(*buffer) + 1; ++cursor) {
        const EditorState state = newEditorState(*buffer, cursor);
        for (int32_t count : counts) {
          const auto show = [](const EditorState& s) {
            std::ostringstream out;
            out << "cursor " << s.cursorIdx << ", gap line " << s.buffer.gapLine << ", "
                << test::describe(test::layoutOf(s.buffer));
            return out.str();
          };
          std::string want;
          std::string got;
          try {
            want = show(deletingOneAtATime(count, state));
          } catch (const Error& e) {
            want = "raised " + e.message();
          }
          try {
            got = show(count == 1 ? handleKey('x', state) : deleteChars(count, state));
          } catch (const Error& e) {
            got = "raised " + e.message();
          }
          if (got != want && reported++ < 10) {
            ADD_FAILURE() << "seed " << seed << ": count " << count << " from cursor " << cursor
                          << " on " << test::describe(test::layoutOf(*buffer)) << "\n  expected "
                          << want << "\n  got      " << got;
          }
        }
      }
    }
  }
}

TEST(Differential, LongRunsOfKeysOnOneStateMatchTheModel) {
  int32_t reported = 0;
  for (uint32_t seed = 9000; seed < 9200 && reported < 5; ++seed) {
    Random r(seed);
    const std::string text = randomText(r, 80);
    const Layout layout = randomLayout(r, text);
    EditorState state =
        newEditorState(test::build(layout), r.between(0, static_cast<int32_t>(text.size())));
    model::ModelState want = test::modelOf(layout, state.cursorIdx);
    std::string keys;
    for (int32_t i = 0; i < 300; ++i) {
      auto key = static_cast<unsigned char>(
          r.chance(85) ? kMeaningfulKeys[static_cast<std::size_t>(
                             r.below(static_cast<int32_t>(kMeaningfulKeys.size())))]
                       : r.below(256));
      keys += static_cast<char>(key);
      // The model continues from its own last state and is never reset from the interpreter's, so
      // both must agree through the whole run.
      want = model::applyKey(want, key);
      std::ostringstream problem;
      // The result goes into a separate variable, so that `state` still holds the pieces the key
      // was given if the check fails.
      EditorState next = state;
      try {
        next = handleKey(key, state);
        if (next.cursorIdx != want.cursor || textOf(next.buffer) != want.text ||
            recordedBreaks(next.buffer) != want.breaks) {
          problem << "expected cursor " << want.cursor << " text \"" << test::escape(want.text)
                  << "\", got cursor " << next.cursorIdx << " text \""
                  << test::escape(textOf(next.buffer)) << "\" (or the recorded breaks differ)";
        }
        checkInvariants(next.buffer);
      } catch (const Error& e) {
        problem << "raised \"" << e.message() << "\"";
      }
      if (!problem.str().empty()) {
        // Rebuild the state before the failing key from its pieces, so the
        // failure can be shown without the keys that led to it.
        const Layout before = test::layoutOf(state.buffer);
        // The key may pass on a fresh buffer with the same pieces. The report then says so, which
        // points to something in the old state that its pieces alone don't carry.
        std::string single = test::checkKey(before, state.cursorIdx, key)
                                 ? test::minimalReproduction(before, state.cursorIdx, key)
                                 : "(the key passes on the same pieces built afresh)\n";
        ADD_FAILURE() << "seed " << seed << ", key " << i << " of \"" << test::escape(keys)
                      << "\" from " << test::describe(layout) << ": " << problem.str() << "\n"
                      << single;
        ++reported;
        // After a mismatch the two sides no longer share a state, so further keys of this run
        // would tell nothing new. The next seed starts afresh.
        break;
      }
      state = next;
    }
  }
}

}  // namespace
}  // namespace modal
