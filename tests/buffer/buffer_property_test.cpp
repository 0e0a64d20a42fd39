// Seeded random sequences of gap moves and deletions on texts cut at random
// into pieces, checked against a plain string and its recorded breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal {
namespace {

using buffertest::columnsOf;
using buffertest::escaped;
using buffertest::lineStartsOf;

enum class OpKind { toIdx, toLine, remove };

struct Op {
  OpKind kind;
  int32_t a;  // target index, target line, or count
  int32_t b;  // start of a removal
};

// Holds no breaks: runCase computes them for each piece alone, so a CR LF pair cut in two may be
// recorded differently from the uncut text.
struct Case {
  std::vector<std::string> pieces;
  std::vector<Op> ops;
};

std::string describe(const Case& c) {
  std::ostringstream out;
  out << "pieces {";
  for (std::size_t i = 0; i < c.pieces.size(); ++i)
    out << (i == 0 ? "" : ", ") << escaped(c.pieces[i]);
  out << "} (each with its computed breaks), then:";
  for (const Op& op : c.ops) {
    switch (op.kind) {
      case OpKind::toIdx:
        out << "\n  moveGapToIdx(" << op.a << ")";
        break;
      case OpKind::toLine:
        out << "\n  moveGapToLine(" << op.a << ")";
        break;
      case OpKind::remove:
        out << "\n  moveGapToIdx(start), deleteRange(" << op.a << ", start) with start = min("
            << op.b << ", length)";
        break;
    }
  }
  return out.str();
}

// The column the vectors give: 0 on a recorded break, else the distance to
// the nearest recorded break before idx, less one; idx when there is none.
std::vector<int32_t> modelColumns(int32_t n, const std::vector<int32_t>& breaks) {
  // The breaks must ascend without duplicates, since next only moves forward. With n = 5 and a
  // break at 2 the columns are 0, 1, 0, 0, 1: the break itself gives 0 and the byte after it
  // starts again at 0.
  std::vector<int32_t> out;
  std::size_t next = 0;
  int32_t last = -1;
  for (int32_t idx = 0; idx < n; ++idx) {
    if (next < breaks.size() && breaks[next] == idx) {
      out.push_back(0);
      last = idx;
      ++next;
    } else {
      out.push_back(last < 0 ? idx : idx - last - 1);
    }
  }
  return out;
}

// Works from the LF bytes of the text, not from the recorded breaks. An LF already maps to the
// position after it: "a\nb" gives 0, 2, 2.
std::vector<int32_t> modelLineStarts(const std::string& text) {
  std::vector<int32_t> out;
  int32_t start = 0;
  for (std::size_t n = 0; n < text.size(); ++n) {
    if (text[n] == '\n') start = static_cast<int32_t>(n) + 1;
    out.push_back(start);
  }
  return out;
}

// Returns the failure as text instead of using a gtest assertion, because shrink runs failing
// cases many times and must not report each one. It reads the local step, and `what` may chain
// further values with <<. The do-while makes it one statement, so it can follow an if without
// braces.
#define CHECK_OR_RETURN(cond, what)               \
  do {                                            \
    if (!(cond)) {                                \
      std::ostringstream failure;                 \
      failure << "step " << step << ": " << what; \
      return failure.str();                       \
    }                                             \
  } while (false)

// Runs the case; the first broken property, or nothing.
std::optional<std::string> runCase(const Case& c) {
  // Declared outside the try so that the handler can still name the step that raised.
  std::size_t step = 0;
  try {
    std::string text;
    std::vector<int32_t> breaks;  // recorded, as positions in the whole text
    List<Piece> list;
    // The bounds start at the join limits, 1024 bytes and 32 breaks, and rise only for larger
    // input pieces. A piece beyond them later can therefore only come from a join that should not
    // have happened.
    int32_t longest = 1024;
    int32_t mostBreaks = 32;
    for (auto it = c.pieces.rbegin(); it != c.pieces.rend(); ++it) list = cons(pieceOf(*it), list);
    for (const std::string& p : c.pieces) {
      const LineBreaks b = computeLineBreaks(p);
      // Breaks are relative to their piece, so they are shifted by the text gathered so far; text
      // must grow only afterwards. A break at 1 in a piece that follows 3 bytes is recorded as 4.
      for (int32_t i = 0; i < b.count(); ++i)
        breaks.push_back(static_cast<int32_t>(text.size()) + b[i]);
      text += p;
      longest = std::max(longest, static_cast<int32_t>(p.size()));
      mostBreaks = std::max(mostBreaks, b.count());
    }
    TextBuffer buffer = fromPieces(list);

    // Cut where no CR LF pair is split, the vectors record what one piece
    // would: the columns must then be those of the uncut text.
    if (breaks == computeLineBreaks(text).toVector()) {
      CHECK_OR_RETURN(columnsOf(buffer) == columnsOf(fromString(text)),
                      "columns depend on the cut");
    }

    // Runs one round more than there are operations, so the state after the last one is checked
    // too; the break below leaves before ops is read past its end.
    for (; step <= c.ops.size(); ++step) {
      checkInvariants(buffer);
      CHECK_OR_RETURN(textOf(buffer) == text,
                      "text " << escaped(textOf(buffer)) << " != " << escaped(text));
      CHECK_OR_RETURN(recordedBreaks(buffer) == breaks, "recorded breaks differ");
      for (const PieceSeq* side : {&buffer.leftPieces, &buffer.rightPieces}) {
        for (const Piece& p : *side) {
          CHECK_OR_RETURN(
              p.text.length() <= longest && p.breaks.count() <= mostBreaks,
              "a piece grew past the join bounds: " << escaped(std::string(p.text.view())));
        }
      }
      if (step == c.ops.size()) break;

      const Op& op = c.ops[step];
      const int32_t n = static_cast<int32_t>(text.size());
      const int32_t lines = static_cast<int32_t>(breaks.size());
      // The gap before the move: which bounds hold afterwards depends on the direction the move
      // came from.
      const int32_t idx = buffer.gapIdx;
      const int32_t line = buffer.gapLine;
      switch (op.kind) {
        case OpKind::toIdx: {
          const int32_t t = op.a;
          const TextBuffer moved = moveGapToIdx(buffer, t);
          if (t == idx) {
            CHECK_OR_RETURN(buffertest::sameBuffer(moved, buffer),
                            "a move to the gap changed the buffer");
          } else if (t < 0) {
            CHECK_OR_RETURN(moved.gapIdx == 0 && moved.leftPieces.empty(),
                            "negative target: gap not at 0");
          } else if (t > n) {
            CHECK_OR_RETURN(moved.gapIdx == n && moved.rightPieces.empty(),
                            "target past the end: gap not there");
          } else {
            CHECK_OR_RETURN(!moved.rightPieces.empty(), "no right head for target " << t);
            const int32_t headEnd = moved.gapIdx + moved.rightPieces.head().text.length();
            // A move to the left ends with t on a byte of the head, so t < headEnd. A move to the
            // right stops as soon as the head reaches t, so t may equal its end: with "ab", "cd"
            // and the gap at 0, target 2 leaves the gap at 0 before "ab".
            const bool holds =
                t < idx ? moved.gapIdx <= t && t < headEnd : moved.gapIdx <= t && t <= headEnd;
            CHECK_OR_RETURN(holds, "target " << t << " not at the head: gap " << moved.gapIdx
                                             << ", head end " << headEnd);
          }
          buffer = moved;
          break;
        }
        case OpKind::toLine: {
          const int32_t target = op.a;
          const TextBuffer moved = moveGapToLine(buffer, target);
          if (target == line) {
            CHECK_OR_RETURN(buffertest::sameBuffer(moved, buffer),
                            "a move to the gap line changed the buffer");
          } else if (target < 0) {
            CHECK_OR_RETURN(moved.gapIdx == 0 && moved.leftPieces.empty(),
                            "negative line: gap not at 0");
          } else if (target > lines) {
            CHECK_OR_RETURN(moved.rightPieces.empty(), "line past the end: gap not at the end");
          } else {
            CHECK_OR_RETURN(!moved.rightPieces.empty(), "no right head for line " << target);
            const int32_t headEnd = moved.gapLine + moved.rightPieces.head().breaks.count();
            // Counts breaks where the byte move counts positions. To the right, the head must hold
            // the break that brings the count to target: with gapLine 0 and a head of 2 breaks,
            // targets 1 and 2 both stop before it.
            const bool holds = target < line ? moved.gapLine <= target && target < headEnd
                                             : moved.gapLine < target && target <= headEnd;
            CHECK_OR_RETURN(holds,
                            "line " << target << " not at the head: gapLine " << moved.gapLine);
          }
          buffer = moved;
          break;
        }
        case OpKind::remove: {
          // Earlier removals and shrinking can leave the text shorter than b, so the start is
          // clamped. The gap is moved first because deleteRange raises on a start left of the gap.
          const int32_t start = std::min(op.b, n);
          const TextBuffer deleted = deleteRange(moveGapToIdx(buffer, start), op.a, start);
          if (op.a > 0 && start < n) {
            const int32_t end = std::min(n, start + op.a);
            text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
            std::vector<int32_t> kept;
            // Breaks are shifted, not computed again from the text, since an LF whose CR was
            // deleted stays unrecorded. With start 2, end 5 and breaks 1, 3, 6, the result is 1,
            // 3: the old 3 is dropped and 6 moves to 3.
            for (int32_t b : breaks) {
              if (b < start) kept.push_back(b);
              if (b >= end) kept.push_back(b - (end - start));
            }
            breaks = kept;
          }
          // With a count of 0 or less the gap may still stand at the start of the piece that holds
          // start, so its place is checked only for a real count.
          if (op.a > 0)
            CHECK_OR_RETURN(deleted.gapIdx == start, "gap not at the start of the deletion");
          buffer = deleted;
          break;
        }
      }
    }

    // Compared once, after the last operation, against models that know nothing of pieces or the
    // gap.
    const int32_t n = static_cast<int32_t>(text.size());
    CHECK_OR_RETURN(columnsOf(buffer) == modelColumns(n, breaks),
                    "columns differ from the recorded breaks");
    CHECK_OR_RETURN(lineStartsOf(buffer) == modelLineStarts(text),
                    "line starts differ from the text");
  } catch (const Error& e) {
    // An Error from an operation or from checkInvariants is a failure like the others, so shrink
    // can reduce such cases as well.
    std::ostringstream failure;
    failure << "step " << step << ": raised " << e.message();
    return failure.str();
  }
  return std::nullopt;
}

#undef CHECK_OR_RETURN

// Drops operations, pieces and bytes and brings numbers towards 0 while the
// case still fails.
Case shrink(Case c) {
  // Passes repeat until one changes nothing, as one removal can make another possible. Each
  // accepted step drops something or brings a number closer to 0, so the loop ends. A smaller case
  // counts if it fails at all, perhaps with another message than the first.
  bool progress = true;
  while (progress) {
    progress = false;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      Case smaller = c;
      smaller.ops.erase(smaller.ops.begin() + static_cast<std::ptrdiff_t>(i));
      if (runCase(smaller)) {
        c = smaller;
        progress = true;
        // Stays on the same index, which now holds the next operation. At 0 the unsigned value
        // wraps around and ++i brings it back to 0.
        --i;
      }
    }
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      for (int32_t Op::*field : {&Op::a, &Op::b}) {
        const int32_t v = c.ops[i].*field;
        // Tries the largest step first: for 7 the candidates are 0, 3, 6, for -3 they are 0, -1,
        // -2. The test below skips those not strictly closer to 0, without which v = 0 would grow
        // to 1.
        for (int32_t candidate : {0, v / 2, v > 0 ? v - 1 : v + 1}) {
          if (candidate == v || (candidate < 0 ? -candidate : candidate) >= (v < 0 ? -v : v))
            continue;
          Case smaller = c;
          smaller.ops[i].*field = candidate;
          if (runCase(smaller)) {
            c = smaller;
            progress = true;
            break;
          }
        }
      }
    }
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      Case smaller = c;
      smaller.pieces.erase(smaller.pieces.begin() + static_cast<std::ptrdiff_t>(i));
      if (runCase(smaller)) {
        c = smaller;
        progress = true;
        --i;
      }
    }
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      for (std::size_t j = 0; j < c.pieces[i].size(); ++j) {
        Case smaller = c;
        smaller.pieces[i].erase(j, 1);
        if (runCase(smaller)) {
          c = smaller;
          progress = true;
          --j;
        }
      }
    }
  }
  return c;
}

// A random text from an alphabet heavy in line breaks, cut into pieces that
// may be empty or one byte long; then random operations.
Case randomCase(std::mt19937& rng, int32_t maxLength, int32_t maxPiece) {
  // Gives 0 to n - 1, so n must be at least 1; hence the + 1 where a length may be 0.
  auto below = [&rng](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); };
  static const char* const kAtoms[] = {"a", "b", " ", "\n", "\r", "\r\n", "xyz"};
  std::string text;
  const int32_t length = below(maxLength + 1);
  while (static_cast<int32_t>(text.size()) < length) text += kAtoms[below(7)];

  Case c;
  std::size_t at = 0;
  while (at < text.size()) {
    const int32_t kind = below(10);
    // One piece in ten is empty, three in ten are one byte long, and the rest have 1 to maxPiece
    // bytes. One-byte pieces often split a CR LF pair.
    const int32_t size = kind == 0 ? 0 : kind <= 3 ? 1 : 1 + below(maxPiece);
    c.pieces.push_back(text.substr(at, static_cast<std::size_t>(size)));
    at += static_cast<std::size_t>(size);
  }
  // The loop above stops once the text is used up, so an empty last piece, or an empty piece in an
  // empty text, can only come from here.
  if (below(4) == 0) c.pieces.push_back("");

  const int32_t n = static_cast<int32_t>(text.size());
  const int32_t lines = computeLineBreaks(text).count();
  const int32_t ops = below(16);
  for (int32_t i = 0; i < ops; ++i) {
    switch (below(3)) {
      case 0:
        // Targets run from -2 to n + 2, so both ends are overshot. n is the starting length; after
        // removals more targets lie past the end.
        c.ops.push_back(Op{OpKind::toIdx, below(n + 5) - 2, 0});
        break;
      case 1:
        c.ops.push_back(Op{OpKind::toLine, below(lines + 4) - 1, 0});
        break;
      default:
        // The count is -1 to 2 in two cases of three, else -1 to n + 1, so that long removals
        // occur without emptying the text at once. Braces evaluate left to right, which fixes the
        // order of the draws.
        c.ops.push_back(Op{OpKind::remove, below(below(3) == 0 ? n + 3 : 4) - 1, below(n + 2)});
        break;
    }
  }
  return c;
}

void runSeeds(uint32_t firstSeed, int count, int32_t maxLength, int32_t maxPiece) {
  // Each seed gets its own generator, so a failing seed can be run alone. The same seed gives the
  // same case only with the same standard library, as the distribution's algorithm is not fixed by
  // the standard.
  for (uint32_t seed = firstSeed; seed < firstSeed + static_cast<uint32_t>(count); ++seed) {
    std::mt19937 rng(seed);
    const Case c = randomCase(rng, maxLength, maxPiece);
    if (const std::optional<std::string> failure = runCase(c)) {
      const Case small = shrink(c);
      // The dereference relies on shrink keeping only cases that fail and on runCase giving the
      // same result each time.
      ADD_FAILURE() << "seed " << seed << ": " << *failure << "\nminimal reproduction ("
                    << *runCase(small) << "):\n"
                    << describe(small);
      return;
    }
  }
}

TEST(BufferProperty, ShortTextsInSmallPieces) {
  runSeeds(1, 3000, 40, 6);
}

// Longer texts, so that the joins reach 1024 bytes and 32 breaks.
TEST(BufferProperty, LongTextsReachTheJoinBounds) {
  runSeeds(100001, 60, 4000, 300);
}

}  // namespace
}  // namespace modal
