// The tree behind the buffer's sides: its invariants under random splices,
// splits and concatenations, and gap moves and deletions that give exactly
// the sides a plain two-list walk gives, on texts of small pieces where the
// join rule acts all the time.
#include "modal/buffer/piece_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/checked.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal {
namespace {

using detail::TreeNode;
using detail::TreeRef;

// Checks every node below `node` and returns its height; appends the pieces
// to `out` in order.
int checkNode(const TreeNode* node, bool isRoot, std::vector<Piece>& out) {
  const int32_t max = node->height == 0 ? detail::kLeafMax : detail::kInnerMax;
  EXPECT_LE(node->count, max);
  EXPECT_GE(node->count, isRoot ? (node->height == 0 ? 1 : 2) : max / 2);
  const std::size_t first = out.size();
  int height = 0;
  if (node->height == 0) {
    for (int32_t i = 0; i < node->count; ++i) out.push_back(node->pieceArray()[i]);
  } else {
    for (int32_t i = 0; i < node->count; ++i) {
      const TreeNode* kid = node->children()[i];
      EXPECT_EQ(kid->height + 1, node->height);
      height = checkNode(kid, false, out) + 1;
    }
  }
  // The cached summary against the pieces it covers.
  int64_t length = 0;
  int64_t breaks = 0;
  bool joinable = false;
  bool hasEmpty = false;
  for (std::size_t i = first; i < out.size(); ++i) {
    length += out[i].text.length();
    breaks += out[i].breaks.count();
    hasEmpty = hasEmpty || out[i].text.empty();
    if (i > first) joinable = joinable || canJoinPieces(out[i - 1], out[i]);
  }
  EXPECT_EQ(node->pieces, static_cast<int32_t>(out.size() - first));
  EXPECT_EQ(node->length, length);
  EXPECT_EQ(node->breaks, breaks);
  EXPECT_EQ(node->joinable, joinable);
  EXPECT_EQ(node->hasEmpty, hasEmpty);
  EXPECT_EQ(node->first.length, out[first].text.length());
  EXPECT_EQ(node->last.breaks, out.back().breaks.count());
  return height;
}

std::vector<Piece> checkedPieces(const TreeRef& t) {
  std::vector<Piece> out;
  if (t.get() != nullptr) {
    EXPECT_EQ(checkNode(t.get(), true, out), t.get()->height);
  }
  return out;
}

std::vector<std::string> textsOf(const std::vector<Piece>& pieces) {
  std::vector<std::string> out;
  for (const Piece& p : pieces) out.emplace_back(p.text.view());
  return out;
}

Piece randomPiece(std::mt19937& rng) {
  // Mostly small pieces, some empty, some too large to join.
  const int32_t kind = static_cast<int32_t>(rng() % 10);
  const int32_t length = kind == 0   ? 0
                         : kind == 1 ? 600 + static_cast<int32_t>(rng() % 900)
                                     : 1 + static_cast<int32_t>(rng() % 300);
  std::string text(static_cast<std::size_t>(length), static_cast<char>('a' + rng() % 26));
  for (auto& c : text) {
    if (rng() % 16 == 0) c = '\n';
  }
  return pieceOf(std::move(text));
}

TEST(PieceTree, KeepsItsInvariantsAndOrderUnderRandomUpdates) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    std::vector<Piece> model;
    const auto n0 = static_cast<int32_t>(rng() % 200);
    for (int32_t i = 0; i < n0; ++i) model.push_back(randomPiece(rng));
    TreeRef t = detail::buildTree(model.data(), n0);
    ASSERT_EQ(textsOf(checkedPieces(t)), textsOf(model));
    for (int step = 0; step < 60; ++step) {
      const auto n = static_cast<int32_t>(model.size());
      const int32_t a = n == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<unsigned>(n + 1));
      const int32_t b =
          a + static_cast<int32_t>(
                  rng() % static_cast<unsigned>(std::min(n - a, step % 7 == 0 ? 60 : 3) + 1));
      // Appending a copy of a prefix grows the tree: only while it is small.
      const auto op = rng() % (model.size() < 400 ? 3 : 2);
      if (op == 0) {
        std::vector<Piece> repl;
        const auto m = rng() % (step % 5 == 0 ? 30 : 4);
        for (unsigned i = 0; i < m; ++i) repl.push_back(randomPiece(rng));
        t = detail::spliceTree(t, a, b, repl.data(), static_cast<int32_t>(repl.size()));
        model.erase(model.begin() + a, model.begin() + b);
        model.insert(model.begin() + a, repl.begin(), repl.end());
      } else if (op == 1) {
        auto [l, r] = detail::splitTree(t, a);
        ASSERT_EQ(textsOf(checkedPieces(l)),
                  textsOf(std::vector<Piece>(model.begin(), model.begin() + a)));
        ASSERT_EQ(textsOf(checkedPieces(r)),
                  textsOf(std::vector<Piece>(model.begin() + a, model.end())));
        t = detail::concatTrees(std::move(r), std::move(l));
        std::rotate(model.begin(), model.begin() + a, model.end());
      } else {
        // A tree shares nodes with an older version of itself.
        const TreeRef old = t;
        t = detail::concatTrees(t, detail::splitTree(old, b).first);
        const std::vector<Piece> prefix(model.begin(), model.begin() + b);
        model.insert(model.end(), prefix.begin(), prefix.end());
      }
      ASSERT_EQ(textsOf(checkedPieces(t)), textsOf(model)) << "round " << round << " step " << step;
      if (HasFailure()) return;
    }
  }
}

// Small splices copy only the path to one leaf, and the copied nodes borrow
// the children they did not change from the nodes they copy. Versions made
// from any earlier version, and dropped in any order, each keep their own
// pieces (the address sanitizer checks that nothing freed is read).
TEST(PieceTree, VersionsThatShareNodesKeepTheirPiecesWhateverIsDropped) {
  std::mt19937 rng(12);
  struct Version {
    TreeRef tree;
    std::vector<Piece> model;
  };
  std::vector<Version> versions;
  std::vector<Piece> first;
  for (int32_t i = 0; i < 3000; ++i) first.push_back(randomPiece(rng));
  versions.push_back({detail::buildTree(first.data(), 3000), first});
  for (int step = 0; step < 400; ++step) {
    // Mostly the newest version (a chain of edits), sometimes an older one.
    const std::size_t from = rng() % 4 == 0 ? rng() % versions.size() : versions.size() - 1;
    const Version& v = versions[from];
    const auto n = static_cast<int32_t>(v.model.size());
    // Edits near one place most of the time, so that paths are copied again.
    const int32_t a = rng() % 3 == 0 ? static_cast<int32_t>(rng() % static_cast<unsigned>(n))
                                     : n / 2 + static_cast<int32_t>(rng() % 8);
    const int32_t b = std::min(n, a + static_cast<int32_t>(rng() % 2));
    std::vector<Piece> repl;
    for (unsigned i = rng() % 3; i > 0; --i) repl.push_back(randomPiece(rng));
    Version next{detail::spliceTree(v.tree, a, b, repl.data(), static_cast<int32_t>(repl.size())),
                 v.model};
    next.model.erase(next.model.begin() + a, next.model.begin() + b);
    next.model.insert(next.model.begin() + a, repl.begin(), repl.end());
    versions.push_back(std::move(next));
    if (rng() % 3 == 0) versions.erase(versions.begin() + rng() % (versions.size() - 1));
  }
  for (const Version& v : versions) {
    ASSERT_EQ(textsOf(checkedPieces(v.tree)), textsOf(v.model));
  }
}

// Every small splice (ranges of up to a dozen pieces, up to two leaves of
// new pieces) of trees whose nodes random deletions and insertions have
// left at every size from the minimum to the maximum, from height three
// down to a root of two children: ranges that cross into a parent's next
// sibling, leaves and inner nodes left short that take in a neighbour one
// or more levels up, roots that lose a level. The tree spliced keeps its
// pieces.
TEST(PieceTree, EverySmallSpliceOfTreesWithNodesOfEverySize) {
  std::mt19937 rng(21);
  const auto named = [](char c, int32_t i) {
    std::string text(1, c);
    text += std::to_string(i);
    return pieceOf(std::move(text));
  };
  std::vector<Piece> model;
  for (int32_t i = 0; i < 260; ++i) model.push_back(named('p', i));
  TreeRef t = detail::buildTree(model.data(), static_cast<int32_t>(model.size()));
  std::vector<Piece> repl;
  for (int32_t i = 0; i < 2 * detail::kLeafMax; ++i) repl.push_back(named('r', i));
  const std::vector<std::string> replTexts = textsOf(repl);
  int32_t fresh = 0;
  // Deletions down to a small tree, then insertions that fill nodes again.
  for (int step = 0; step < 330; ++step) {
    const auto n = static_cast<int32_t>(model.size());
    const bool grow = step >= 250;
    const auto at = static_cast<int32_t>(rng() % static_cast<unsigned>(grow ? n + 1 : n));
    if (grow) {
      const Piece p = named('q', fresh++);
      t = detail::spliceTree(t, at, at, &p, 1);
      model.insert(model.begin() + at, p);
    } else {
      t = detail::spliceTree(t, at, at + 1, nullptr, 0);
      model.erase(model.begin() + at);
    }
    if (step % 12 != 11) continue;
    const std::vector<std::string> texts = textsOf(model);
    ASSERT_EQ(textsOf(checkedPieces(t)), texts) << "step " << step;
    const auto size = static_cast<int32_t>(texts.size());
    for (int32_t a = 0; a <= size; ++a) {
      // Small trees: any range, down to one that takes in the whole tree.
      const int32_t reach = size <= 30 ? size : 12;
      for (int32_t b = a; b <= std::min(size, a + reach); ++b) {
        for (const int32_t m : {0, 1, 2, 5, 6, 9, 10}) {
          std::vector<Piece> taken(repl.begin(), repl.begin() + m);
          const TreeRef u = (m % 2 == 0) ? detail::spliceTree(t, a, b, repl.data(), m)
                                         : detail::spliceTreeTaking(t, a, b, taken.data(), m);
          std::vector<std::string> want(texts.begin(), texts.begin() + a);
          want.insert(want.end(), replTexts.begin(), replTexts.begin() + m);
          want.insert(want.end(), texts.begin() + b, texts.end());
          ASSERT_EQ(textsOf(checkedPieces(u)), want)
              << "step " << step << " splice [" << a << ", " << b << ") with " << m;
          if (HasFailure()) return;
        }
      }
    }
    ASSERT_EQ(textsOf(checkedPieces(t)), texts) << "step " << step;
  }
}

// The sides of a buffer as a two-list walk moves the gap and deletes: the
// reference the tree's runs must match piece for piece.
struct Walk {
  int32_t idx = 0;
  int32_t line = 0;
  std::vector<Piece> left;   // nearest first
  std::vector<Piece> right;  // text order

  void pushLeft(const Piece& p) {
    if (!left.empty() && canJoinPieces(left.front(), p)) {
      left.front() = joinPieces(left.front(), p);
    } else {
      left.insert(left.begin(), p);
    }
  }
  void toIdx(int32_t target) {
    if (target == idx) return;
    if (target < idx) {
      moveLeft([target](int32_t s, int32_t) { return s <= target; });
    } else {
      while (!right.empty() && target > idx + right.front().text.length()) passRight();
    }
  }
  void toLine(int32_t target) {
    if (target == line) return;
    if (target < line) {
      moveLeft([target](int32_t, int32_t sLine) { return sLine <= target; });
    } else {
      while (!right.empty() && target > line + right.front().breaks.count()) passRight();
    }
  }
  void passRight() {
    const Piece p = right.front();
    right.erase(right.begin());
    idx += p.text.length();
    line += p.breaks.count();
    pushLeft(p);
  }
  template <class Holds>
  void moveLeft(Holds holds) {
    while (!left.empty()) {
      const Piece p = left.front();
      left.erase(left.begin());
      idx -= p.text.length();
      line -= p.breaks.count();
      const bool stop = holds(idx, line);
      if (!stop && !right.empty() && canJoinPieces(p, right.front())) {
        right.front() = joinPieces(p, right.front());
      } else {
        right.insert(right.begin(), p);
      }
      if (stop) return;
    }
  }
};

void expectSameSides(const TextBuffer& b, const Walk& w, const std::string& what) {
  EXPECT_EQ(b.gapIdx, w.idx) << what;
  EXPECT_EQ(b.gapLine, w.line) << what;
  EXPECT_EQ(textsOf(std::vector<Piece>(b.leftPieces.begin(), b.leftPieces.end())), textsOf(w.left))
      << what;
  EXPECT_EQ(textsOf(std::vector<Piece>(b.rightPieces.begin(), b.rightPieces.end())),
            textsOf(w.right))
      << what;
}

TEST(PieceTree, GapMovesGiveTheSidesOfATwoListWalk) {
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    std::vector<Piece> pieces;
    const auto n = 1 + static_cast<int32_t>(rng() % 300);
    for (int32_t i = 0; i < n; ++i) pieces.push_back(randomPiece(rng));
    TextBuffer b = fromPieces(PieceSeq(pieces));
    Walk w;
    w.right = pieces;
    for (int step = 0; step < 80; ++step) {
      const int32_t length = textLength(b);
      const auto kind = rng() % 3;
      std::string what = "round " + std::to_string(round) + " step " + std::to_string(step);
      if (kind == 0) {
        const int32_t target =
            static_cast<int32_t>(rng() % static_cast<unsigned>(length + 20)) - 10;
        b = moveGapToIdx(b, target);
        w.toIdx(target);
        what += " toIdx " + std::to_string(target);
      } else if (kind == 1) {
        const int32_t lines = static_cast<int32_t>(recordedBreaks(b).size());
        const int32_t target = static_cast<int32_t>(rng() % static_cast<unsigned>(lines + 4)) - 2;
        b = moveGapToLine(b, target);
        w.toLine(target);
        what += " toLine " + std::to_string(target);
      } else if (length > 0) {
        // A deletion at the gap: its effect on the text is checked elsewhere;
        // here both walks start again from the tree's sides.
        const int32_t at = static_cast<int32_t>(rng() % static_cast<unsigned>(length));
        b = moveGapToIdx(b, at);
        w.toIdx(at);
        expectSameSides(b, w, what + " before a deletion at " + std::to_string(at));
        b = deleteRange(b, 1 + static_cast<int32_t>(rng() % 40), at);
        w = Walk{b.gapIdx,
                 b.gapLine,
                 {b.leftPieces.begin(), b.leftPieces.end()},
                 {b.rightPieces.begin(), b.rightPieces.end()}};
      }
      expectSameSides(b, w, what);
      checkInvariants(b);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace modal
