// The pieces at the gap held outside the tree: a buffer with edges (and
// with tree pieces left out of its runs) must read, move, delete and edit
// exactly as the same pieces assembled plainly, keep the tree untouched
// where an edit only replaced the pieces at the gap, and leave older states
// as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/line_queries.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal {
namespace {

using buffertest::bufferOf;
using buffertest::fromPiece;
using buffertest::lined;
using buffertest::P;
using buffertest::plain;
using buffertest::sameBuffer;
using buffertest::Shape;
using buffertest::shapeOf;
using buffertest::sideOf;
using buffertest::toPiece;

// The same pieces on the same sides, assembled field by field from lists:
// no edge and no shared tree, so every operation takes its plain path.
TextBuffer assembled(const TextBuffer& b) {
  std::vector<P> left = sideOf(b.leftPieces);
  std::reverse(left.begin(), left.end());
  return bufferOf(left, sideOf(b.rightPieces));
}

detail::GapForm formOf(const TextBuffer& b) {
  detail::GapForm g;
  EXPECT_TRUE(detail::gapFormOf(b, g));
  return g;
}

// A plain one-tree buffer of `pieces` with the gap after `gap` of them.
TextBuffer plainBuffer(const std::vector<P>& pieces, int32_t gap) {
  std::vector<Piece> all;
  int32_t idx = 0;
  int32_t line = 0;
  for (const P& p : pieces) {
    all.push_back(toPiece(p));
    if (static_cast<int32_t>(all.size()) <= gap) {
      idx += static_cast<int32_t>(p.text.size());
      line += static_cast<int32_t>(p.breaks.size());
    }
  }
  return detail::bufferOf(detail::buildTree(all.data(), static_cast<int32_t>(all.size())), gap, idx,
                          line);
}

// Everything the buffer reads and every operation on it, compared with the
// same on its assembled copy.
void expectSameAsAssembled(const TextBuffer& b, const std::string& label) {
  SCOPED_TRACE(label);
  const TextBuffer a = assembled(b);
  ASSERT_EQ(shapeOf(b), shapeOf(a));
  checkInvariants(b);
  EXPECT_EQ(textOf(b), textOf(a));
  EXPECT_EQ(textLength(b), textLength(a));
  EXPECT_EQ(recordedBreaks(b), recordedBreaks(a));
  EXPECT_EQ(pieceCount(b), pieceCount(a));
  const int32_t n = textLength(b);
  int32_t lines = static_cast<int32_t>(recordedBreaks(b).size());
  // Every target of a short text; of a long one, those next to a piece's
  // edge and some others.
  std::vector<bool> near(static_cast<std::size_t>(n) + 3, n <= 200);
  int32_t at = 0;
  for (const Piece& p : buffertest::piecesInOrder(b)) {
    for (int32_t d = 0; d <= 2; ++d) near[static_cast<std::size_t>(at + d)] = true;
    at += p.text.length();
  }
  for (int32_t t = -1; t <= n + 1; ++t) {
    if (t >= 1 && t <= n && !near[static_cast<std::size_t>(t - 1)] && t % 61 != 0) continue;
    SCOPED_TRACE("target " + std::to_string(t));
    EXPECT_EQ(shapeOf(moveGapToIdx(b, t)), shapeOf(moveGapToIdx(a, t)));
    if (t >= 0 && t <= n) {
      for (int32_t count = 0; count <= 3 && t + count <= n; ++count) {
        if (t < b.gapIdx) continue;
        EXPECT_EQ(shapeOf(deleteRange(b, count, t)), shapeOf(deleteRange(a, count, t)));
      }
    }
    if (t < 0 || t >= n) continue;
    const TextCursor cb(b, t);
    const TextCursor ca(a, t);
    ASSERT_TRUE(cb.valid());
    // A move given what the cursor found moves as the one that searches.
    detail::Place found;
    if (detail::movePlaceOf(cb, t < b.gapIdx, found)) {
      EXPECT_EQ(shapeOf(detail::moveGapToIdxAt(b, t, found)), shapeOf(moveGapToIdx(a, t)));
    } else {
      EXPECT_EQ(cb.offset(), 0);  // it tells on every byte but a move right to a piece's first
      EXPECT_GE(t, b.gapIdx);
    }
    EXPECT_EQ(cb.get(), ca.get());
    EXPECT_EQ(cb.offset(), ca.offset());
    EXPECT_EQ(fromPiece(cb.piece()), fromPiece(ca.piece()));
    const PieceSeq before = cb.piecesBefore();
    EXPECT_EQ(sideOf(before), sideOf(ca.piecesBefore()));
    EXPECT_EQ(columnOf(t, before, cb.piece().breaks, cb.offset()),
              columnOf(t, ca.piecesBefore(), ca.piece().breaks, ca.offset()));
    EXPECT_EQ(lineStartBefore(before, t, cb.piece(), cb.offset()),
              lineStartBefore(ca.piecesBefore(), t, ca.piece(), ca.offset()));
    // A walk both ways from here reads the whole text.
    TextCursor w(b, t);
    std::string ahead;
    while (w.valid()) {
      ahead += static_cast<char>(w.get());
      w.next();
    }
    EXPECT_EQ(ahead, textOf(b).substr(static_cast<std::size_t>(t)));
    std::string behind;
    for (w.retreat(static_cast<int32_t>(ahead.size()) + 1); w.valid(); w.prev()) {
      behind.insert(behind.begin(), static_cast<char>(w.get()));
    }
    EXPECT_EQ(behind, textOf(b).substr(0, static_cast<std::size_t>(t)));
  }
  for (int32_t line = -1; line <= lines + 1; ++line) {
    EXPECT_EQ(shapeOf(moveGapToLine(b, line)), shapeOf(moveGapToLine(a, line)));
  }
  EXPECT_EQ(shapeOf(moveGapToEnd(b)), shapeOf(moveGapToEnd(a)));
}

// A start buffer and the edits at its gap that leave edges.
struct EdgeCase {
  const char* label;
  std::vector<P> pieces;
  int32_t gap;  // pieces left of the gap
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.label;
}

class GapEdgeForms : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(GapEdgeForms, ReadAndMoveAsThePlainPieces) {
  const EdgeCase& c = GetParam();
  const TextBuffer start = plainBuffer(c.pieces, c.gap);
  ASSERT_EQ(pieceCount(start), static_cast<int32_t>(c.pieces.size()));
  const Piece x = toPiece(lined("x\ny"));
  const Piece z = toPiece(plain("zz"));

  struct Edited {
    std::string label;
    TextBuffer buffer;
  };
  std::vector<Edited> edited;
  edited.reserve(16);
  if (!start.leftPieces.empty()) {
    edited.push_back(Edited{"replaceBeforeGap", replaceBeforeGap(start, x)});
    edited.push_back(Edited{"dropBeforeGap", dropBeforeGap(start)});
    edited.push_back(Edited{"dropBeforeGap twice", start.leftPieces.size() > 1
                                                       ? dropBeforeGap(dropBeforeGap(start))
                                                       : dropBeforeGap(start)});
  }
  edited.push_back(Edited{"pushBeforeGap", pushBeforeGap(start, x)});
  edited.push_back(Edited{"pushBeforeGap twice", pushBeforeGap(pushBeforeGap(start, x), z)});
  edited.push_back(Edited{"pushAfterGap", pushAfterGap(start, z)});
  edited.push_back(Edited{"pushAfterGap then before", pushBeforeGap(pushAfterGap(start, z), x)});
  if (!start.rightPieces.empty()) {
    const Piece& head = start.rightPieces.head();
    const int32_t o = head.text.length() / 2;
    const std::vector<Piece> cut{Piece{head.text.prefix(o), head.breaks.prefixBefore(o)},
                                 Piece{head.text.suffix(o), head.breaks.suffixFrom(o)}};
    edited.push_back(Edited{"cut", replaceAfterGap(start, cut, 1)});
    edited.push_back(Edited{"cut then typed", pushBeforeGap(replaceAfterGap(start, cut, 1), x)});
    edited.push_back(Edited{"dropAfterGap", dropAfterGap(start)});
    edited.push_back(Edited{"three after", replaceAfterGap(start, {x, z, x}, 0)});
    edited.push_back(Edited{"deleteRange in the head",
                            deleteRange(start, 1, start.gapIdx + head.text.length() / 2)});
  }
  for (const auto& [label, b] : edited) {
    expectSameAsAssembled(b, label);
    // Every edit here keeps the one-tree form.
    EXPECT_TRUE(detail::isOneTree(b)) << label;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, GapEdgeForms,
    ::testing::Values(
        EdgeCase{"gap at the start", {lined("ab\n"), lined("cd")}, 0},
        EdgeCase{"gap at the end", {lined("ab\n"), plain(std::string(1100, 'q'))}, 2},
        EdgeCase{"gap inside", {lined("a\r"), lined("\nb\n"), lined("cd"), lined("e\n")}, 2},
        EdgeCase{"many pieces across leaves",
                 {lined(std::string(600, 'a') + "\n"), lined(std::string(600, 'b')),
                  lined("c\n" + std::string(600, 'c')), lined(std::string(600, 'd')),
                  lined(std::string(600, 'e') + "\n"), lined(std::string(600, 'f')),
                  lined(std::string(600, 'g')), lined("h\nh"), lined(std::string(600, 'i')),
                  lined(std::string(600, 'j')), lined(std::string(600, 'k')),
                  lined(std::string(600, 'l'))},
                 5},
        EdgeCase{"empty pieces at the gap",
                 {lined("ab"), lined(""), lined(""), lined("c\nd"), lined("")},
                 2}));

// The sums before the edges come from gapIdx and gapLine. A buffer put
// together by hand with other ones (the invariant broken) must still be read
// within its pieces: a cursor from the start reads its text, a cursor
// anywhere stands on one of its pieces, and moves keep its bytes in order,
// whichever way the claim is off.
TEST(GapEdges, AGapIdxThatDisagreesWithTheLeftSideIsReadWithinThePieces) {
  const TextBuffer start =
      plainBuffer({lined("ab\ncd"), lined("ef\n"), lined(std::string(1100, 'g')), lined("hi\nj"),
                   lined("kl"), lined("mn\n"), lined(std::string(3000, 'p') + "\n")},
                  3);
  const int32_t o = pieceAfterGap(start)->text.length() / 2;
  const TextBuffer edged = deleteRange(start, 1, start.gapIdx + o);
  ASSERT_FALSE(formOf(edged).plain());
  const std::string text = textOf(edged);
  const auto n = static_cast<int32_t>(text.size());
  for (const int32_t off : {-3, -1, 1, 2, 9, 1200}) {
    for (const int32_t lineOff : {0, -1, 1}) {
      SCOPED_TRACE("gapIdx off by " + std::to_string(off) + ", gapLine by " +
                   std::to_string(lineOff));
      const TextBuffer b{edged.gapLine + lineOff, edged.gapIdx + off, edged.rightPieces,
                         edged.leftPieces};
      TextCursor w(b, 0);
      std::string read;
      for (; w.valid(); w.next()) read += static_cast<char>(w.get());
      EXPECT_EQ(read, text);
      // Every target up to past the claims, then a sample.
      for (int32_t t = -1; t <= n + 1; t += t < 1300 ? 1 : 97) {
        const TextCursor c(b, t);
        if (c.valid()) {
          EXPECT_NE(text.find(c.ahead()), std::string::npos) << t;
        }
        ASSERT_EQ(textOf(moveGapToIdx(b, t)), text) << t;
      }
      for (int32_t line = -1; line <= 5; ++line) {
        ASSERT_EQ(textOf(moveGapToLine(b, line)), text) << line;
      }
    }
  }
}

TEST(GapEdges, ACutIsHeldInTheEdgesAndBuildsNoNode) {
  const TextBuffer start = fromString("hello\nworld");
  const detail::TreeNode* tree = start.rightPieces.tree();
  const Piece& head = *pieceAfterGap(start);
  const TextBuffer cut = replaceAfterGap(start,
                                         {Piece{head.text.prefix(3), head.breaks.prefixBefore(3)},
                                          Piece{head.text.suffix(3), head.breaks.suffixFrom(3)}},
                                         1);
  EXPECT_EQ(shapeOf(cut), (Shape{3, 0, {P{"hel", {}}}, {P{"lo\nworld", {2}}}}));
  // Both runs still read the old tree, which left its one piece out.
  const detail::GapForm g = formOf(cut);
  EXPECT_EQ(g.root, tree);
  EXPECT_EQ(g.a, 0);
  EXPECT_EQ(g.b, 1);
  ASSERT_NE(g.left, nullptr);
  ASSERT_NE(g.right, nullptr);
  EXPECT_TRUE(g.left->text.sharesStorageWith(head.text));
  EXPECT_EQ(cut.leftPieces.tree(), tree);
  EXPECT_EQ(cut.rightPieces.tree(), tree);

  // Typing there replaces the left edge only: the tree and the right side
  // stay the very same.
  const TextBuffer typed = replaceBeforeGap(cut, toPiece(plain("help")));
  EXPECT_EQ(typed.leftPieces.tree(), tree);
  EXPECT_TRUE(typed.rightPieces.sameNodes(cut.rightPieces));
  EXPECT_EQ(typed.rightPieces.edge(), cut.rightPieces.edge());  // the same block
  EXPECT_EQ(textOf(typed), "helplo\nworld");

  // A gap move puts the edges back into a tree first.
  const TextBuffer moved = moveGapToIdx(typed, 0);
  EXPECT_TRUE(formOf(moved).plain());
  EXPECT_EQ(shapeOf(moved), (Shape{0, 0, {}, {P{"help", {}}, P{"lo\nworld", {2}}}}));
  // A move that passes no piece keeps them.
  const TextBuffer still = moveGapToIdx(typed, typed.gapIdx + 3);
  EXPECT_TRUE(sameBuffer(still, typed));
  EXPECT_EQ(still.leftPieces.edge(), typed.leftPieces.edge());
}

TEST(GapEdges, SideSequencesReadTheEdgeFirstAndReversedLast) {
  const TextBuffer b = plainBuffer({lined("a"), lined("b\n"), lined("c")}, 3);
  const TextBuffer e = pushBeforeGap(b, toPiece(lined("d")));  // left: d c b\n a
  const PieceSeq& left = e.leftPieces;
  ASSERT_NE(left.edge(), nullptr);
  EXPECT_EQ(left.size(), 4);
  EXPECT_EQ(left.head().text, Str("d"));
  EXPECT_EQ(left.at(0).text, Str("d"));
  EXPECT_EQ(left.at(3).text, Str("a"));
  EXPECT_THROW(left.at(4), SubscriptError);
  EXPECT_EQ(sideOf(left.tail()), (std::vector<P>{lined("c"), lined("b\n"), lined("a")}));
  EXPECT_EQ(left.tail().edge(), nullptr);

  const PieceSeq r = left.reverse();  // a b\n c d: the edge last
  EXPECT_TRUE(r.edgeLast());
  EXPECT_EQ(sideOf(r), (std::vector<P>{lined("a"), lined("b\n"), lined("c"), lined("d")}));
  EXPECT_EQ(r.at(3).text, Str("d"));
  EXPECT_EQ(sideOf(r.tail()), (std::vector<P>{lined("b\n"), lined("c"), lined("d")}));
  EXPECT_EQ(sideOf(cons(toPiece(lined("y")), r)),
            (std::vector<P>{lined("y"), lined("a"), lined("b\n"), lined("c"), lined("d")}));
  EXPECT_EQ(sideOf(cons(toPiece(lined("y")), left)),
            (std::vector<P>{lined("y"), lined("d"), lined("c"), lined("b\n"), lined("a")}));
  EXPECT_TRUE(r.reverse().sameNodes(left));

  // sameNodes: the same slices in another tree count; another slice does not.
  const PieceSeq copy = buffertest::listOf(sideOf(left));
  EXPECT_FALSE(copy.sameNodes(left));  // new storage: other slices
  PieceSeq rebuilt;
  for (int32_t i = left.size() - 1; i >= 0; --i) rebuilt = cons(left.at(i), rebuilt);
  EXPECT_TRUE(rebuilt.sameNodes(left));
  EXPECT_TRUE(left.sameNodes(rebuilt));
  EXPECT_FALSE(left.sameNodes(left.tail()));
  EXPECT_FALSE(left.sameNodes(pushBeforeGap(b, toPiece(lined("d"))).leftPieces));

  // The one-tree form: the sides with their edges are runs of one tree;
  // a side taken from another buffer breaks it.
  EXPECT_TRUE(detail::isOneTree(e));
  EXPECT_FALSE(detail::isOneTree(TextBuffer{e.gapLine, e.gapIdx, e.rightPieces, rebuilt}));
  EXPECT_FALSE(detail::isOneTree(TextBuffer{e.gapLine, e.gapIdx, e.rightPieces, r}));
  EXPECT_EQ(textOf(TextBuffer{e.gapLine, e.gapIdx, e.rightPieces, rebuilt}), textOf(e));
}

// Random edits at the gap and gap moves, each on a random older state: every
// state keeps its text and pieces whatever is made from it later.
TEST(GapEdges, OlderStatesStayAsTheyWere) {
  std::vector<TextBuffer> states{fromString("one\ntwo\nthree\n")};
  std::vector<Shape> shapes{shapeOf(states[0])};
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 400; ++step) {
    const TextBuffer& b = states[next(static_cast<uint32_t>(states.size()))];
    const std::string text(1 + next(3), static_cast<char>('a' + next(26)));
    TextBuffer out;
    switch (next(6)) {
      case 0:
        out = moveGapToIdx(b, static_cast<int32_t>(next(static_cast<uint32_t>(textLength(b)) + 1)));
        break;
      case 1:
        out = pushBeforeGap(b, toPiece(lined(text + "\n")));
        break;
      case 2:
        out = b.leftPieces.empty() ? pushAfterGap(b, toPiece(plain(text)))
                                   : replaceBeforeGap(b, toPiece(plain(text)));
        break;
      case 3:
        out = b.rightPieces.empty() ? b : dropAfterGap(b);
        break;
      case 4:
        out = b.leftPieces.empty() ? b : dropBeforeGap(b);
        break;
      default:
        out = deleteRange(b, 1, b.gapIdx);
        break;
    }
    checkInvariants(out);
    states.push_back(out);
    shapes.push_back(shapeOf(out));
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(shapeOf(states[i]), shapes[i]) << "state " << i;
    EXPECT_EQ(shapeOf(states[i]), shapeOf(assembled(states[i]))) << "state " << i;
  }
}

// Random operations on random states with edges, each also applied to the
// state assembled plainly: both must give the same sides. The pieces reach
// the join bounds (lengths near 1024, up to 40 breaks) and some are empty,
// and the moves are short and long, by bytes and by lines.
TEST(GapEdges, EveryOperationGivesThePiecesOfThePlainPath) {
  uint32_t seed = 11;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  auto randomPiece = [&]() {
    static const int32_t lengths[] = {0, 1, 2, 7, 300, 512, 700, 1000, 1023, 1024, 1100};
    const int32_t length = lengths[next(11)];
    const int32_t breaks = std::min<int32_t>(length, static_cast<int32_t>(next(41)));
    return lined(buffertest::textWithBreaks(length, breaks));
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<P> pieces;
    const uint32_t count = 1 + next(60);
    for (uint32_t i = 0; i < count; ++i) pieces.push_back(randomPiece());
    std::vector<TextBuffer> states{plainBuffer(pieces, static_cast<int32_t>(next(count + 1)))};
    for (int step = 0; step < 60; ++step) {
      const TextBuffer b = states[next(static_cast<uint32_t>(states.size()))];
      const TextBuffer a = assembled(b);
      const int32_t length = textLength(b);
      const int32_t lines = static_cast<int32_t>(recordedBreaks(b).size());
      const auto op = next(10);
      auto apply = [&](const TextBuffer& x) {
        switch (op) {
          case 0:
          case 1: {
            // Within a few pieces of the gap, or anywhere.
            const int32_t near = static_cast<int32_t>(next(4000)) - 2000;
            return moveGapToIdx(
                x, op == 0 ? x.gapIdx + near : static_cast<int32_t>(next(length + 3)) - 1);
          }
          case 2:
            return moveGapToLine(x, static_cast<int32_t>(next(lines + 3)) - 1);
          case 3:
            return moveGapToEnd(x);
          case 4:
            return pushBeforeGap(x, toPiece(randomPiece()));
          case 5:
            return pushAfterGap(x, toPiece(randomPiece()));
          case 6:
            return x.leftPieces.empty() ? x : replaceBeforeGap(x, toPiece(randomPiece()));
          case 7:
            return x.rightPieces.empty() ? x : dropAfterGap(x);
          case 8:
            return x.leftPieces.empty() ? x : dropBeforeGap(x);
          default:
            return deleteRange(x, static_cast<int32_t>(next(3000)), x.gapIdx);
        }
      };
      // The same random numbers for both.
      const uint32_t saved = seed;
      const TextBuffer out = apply(b);
      seed = saved;
      const TextBuffer ref = apply(a);
      checkInvariants(out);
      ASSERT_EQ(shapeOf(out), shapeOf(ref)) << "round " << round << " step " << step << " op " << op
                                            << " from " << testing::PrintToString(shapeOf(b));
      // A cursor anywhere steps through the edges as through the text.
      const std::string text = textOf(out);
      const auto n = static_cast<int32_t>(text.size());
      TextCursor c(out, static_cast<int32_t>(next(n + 3)) - 1);
      for (int k = 0; k < 12; ++k) {
        const auto by = static_cast<int32_t>(next(1500));
        switch (next(5)) {
          case 0:
            c.next();
            break;
          case 1:
            c.prev();
            break;
          case 2:
            c.advance(by);
            break;
          case 3:
            c.retreat(by);
            break;
          default:
            if (c.valid()) c.toNextPiece();
            break;
        }
        const int32_t at = c.position();
        ASSERT_EQ(c.valid(), at >= 0 && at < n) << "round " << round << " step " << step;
        if (!c.valid()) continue;
        ASSERT_EQ(c.get(), static_cast<unsigned char>(text[static_cast<std::size_t>(at)]));
        std::string before;
        for (const Piece& p : c.piecesBefore()) before.insert(0, p.text.view());
        ASSERT_EQ(before, text.substr(0, static_cast<std::size_t>(at - c.offset())));
      }
      states.push_back(out);
    }
  }
}

// Threads edit, read and drop states that share one buffer with edges;
// every result equals the same work done on one thread.
TEST(GapEdges, ThreadsShareAndDropStatesWithEdges) {
  const TextBuffer root = pushAfterGap(
      pushBeforeGap(fromString("abc\ndef\nghi"), toPiece(plain("XY"))), toPiece(lined("\n")));
  auto work = [](TextBuffer b, int t) {
    std::string out;
    for (int i = 0; i < 50; ++i) {
      b = (i + t) % 3 == 0 ? moveGapToIdx(b, (i * 7 + t) % (textLength(b) + 1))
                           : pushBeforeGap(b, toPiece(plain(std::string(1, 'a' + t))));
      if (i % 5 == 0) b = deleteRange(b, 1, b.gapIdx);
    }
    return textOf(b);
  };
  constexpr int kThreads = 8;
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back(work(root, t));
  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(
        [copy = root, &got, &work, t] { got[static_cast<std::size_t>(t)] = work(copy, t); });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(textOf(root), "XY\nabc\ndef\nghi");
}

}  // namespace
}  // namespace modal
