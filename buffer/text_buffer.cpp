#include "modal/buffer/text_buffer.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "modal/base/checked.hpp"
#include "modal/base/errors.hpp"

namespace modal {

namespace {

using detail::Fused;
using detail::Place;
using detail::Sums;
using detail::TreeRef;

// A sum of positions as an int32_t; raises OverflowError past its range.
int32_t narrow(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) {
    throwOverflow();
  }
  return static_cast<int32_t>(v);
}

// The end of piece `stop` (the text's length when stop is past the last
// piece), which a walk over the pieces up to it computes; raises
// OverflowError when it does not fit.
void checkEnd(const detail::TreeNode* root, int32_t stop, const Place& place) {
  if (root == nullptr) return;
  int64_t end = 0;
  if (stop >= root->pieces) {
    end = root->length;
  } else if (stop == place.index && place.spot.leaf != nullptr) {
    end = place.before.length + place.piece().text.length();
  } else {
    end = detail::sumsBefore(root, stop + 1).length;
  }
  narrow(end);
}

// The gap moved right over the pieces [gap, stop), each joined with the left
// head (the piece before it, joined or not) when the rule allows. A run of
// pieces without a joinable neighbouring pair is passed in one step: only
// where the tree's summaries show such a pair does the walk stop and join.
// `before` holds the sums of the pieces before `stop`, which joins keep.
TextBuffer passRight(Fused f, int32_t stop, Sums before) {
  TreeRef t = std::move(f.root);
  int32_t hi = stop;
  int32_t from = f.gap > 0 ? f.gap - 1 : 0;
  for (;;) {
    const int32_t j = detail::firstJoinablePair(t.get(), from, hi);
    if (j < 0) break;
    detail::LeafSpot spot;
    Piece joined = detail::pieceIn(t.get(), spot, j);
    int32_t k = j + 1;
    while (k < hi && canJoinPieces(joined, detail::pieceIn(t.get(), spot, k))) {
      joined = joinPieces(joined, detail::pieceIn(t.get(), spot, k));
      ++k;
    }
    if (k > j + 1) {
      t = detail::spliceTreeTaking(t, j, k, &joined, 1);
      hi -= k - j - 1;
    }
    from = j + 1;
  }
  return detail::bufferOf(t, hi, narrow(before.length), narrow(before.breaks));
}

// The gap moved left to the start of piece `keep` (the start of the text
// when keep is -1): piece keep crosses as it is, every other crossing piece
// is joined with the right head when the rule allows.
// `before` holds the sums of the pieces before `keep`, which joins keep.
TextBuffer passLeft(Fused f, int32_t keep, Sums before) {
  TreeRef t = std::move(f.root);
  const int32_t lo = keep + 1;
  int32_t hi = std::min(f.gap + 1, t.pieces());
  for (;;) {
    const int32_t j = detail::lastJoinablePair(t.get(), lo, hi);
    if (j < 0) break;
    detail::LeafSpot spot;
    Piece joined = detail::pieceIn(t.get(), spot, j + 1);
    int32_t i = j;
    while (i >= lo && canJoinPieces(detail::pieceIn(t.get(), spot, i), joined)) {
      joined = joinPieces(detail::pieceIn(t.get(), spot, i), joined);
      --i;
    }
    if (i < j) t = detail::spliceTreeTaking(t, i + 1, j + 2, &joined, 1);
    hi = i + 1;
  }
  return detail::bufferOf(t, std::max(keep, 0), narrow(before.length), narrow(before.breaks));
}

// A move left that stops at the piece before `after`, the first piece that
// ends past the target (or at the left head when that comes first).
TextBuffer passLeftTo(Fused f, const Place& after) {
  if (after.index <= f.gap - 1) return passLeft(std::move(f), after.index, after.before);
  const int32_t keep = f.gap - 1;
  const Sums before = detail::sumsBefore(f.root.get(), keep);
  return passLeft(std::move(f), keep, before);
}

// The buffer's pieces as one tree, as fused() gives them, but without a
// reference of its own to the buffer's tree when it has the one-tree form:
// a move that passes no piece then returns the buffer without touching a
// reference count beyond the copy it returns.
struct TreeView {
  const detail::TreeNode* root = nullptr;
  int32_t gap = 0;
  TreeRef owned;  // the tree made for a buffer of another form

  explicit TreeView(const TextBuffer& buffer) {
    detail::GapForm g;
    if (detail::gapFormOf(buffer, g) && g.plain()) {
      root = g.root;
      gap = g.a;
    } else {
      Fused f = detail::fused(buffer);
      owned = std::move(f.root);
      root = owned.get();
      gap = f.gap;
    }
  }
  // The tree with a reference, for a move that changes the buffer.
  Fused take() && {
    return Fused{owned.get() != nullptr ? std::move(owned) : TreeRef::share(root), gap};
  }
};

// A move right to `place`, the first piece that reaches the target: the
// pieces before it cross. `buffer` itself when none does.
TextBuffer passRightTo(const TextBuffer& buffer, TreeView v, const Place& place) {
  const detail::TreeNode* root = v.root;
  const int32_t stop = std::max(place.index, v.gap);
  checkEnd(root, stop, place);
  if (stop == v.gap) return buffer;
  const Sums before = stop == place.index ? place.before : detail::sumsBefore(root, stop);
  return passRight(std::move(v).take(), stop, before);
}

// The right side's bytes, from the tree's sums.
int64_t lengthOf(const PieceSeq& seq) {
  const Piece* edge = seq.edge();
  const int64_t edgeLength = edge == nullptr ? 0 : edge->text.length();
  if (seq.runSize() == 0) return edgeLength;
  const detail::TreeNode* root = seq.tree();
  const int32_t end = seq.from() + seq.runSize();
  const int64_t through = end == root->pieces ? root->length : detail::sumsBefore(root, end).length;
  return edgeLength + through - detail::sumsBefore(root, seq.from()).length;
}

// The one-tree form of a buffer: the buffer's own tree, or (for a buffer of
// another form) a new one of its pieces, all of them in the runs, which the
// form then owns. The edges point into the buffer.
struct Form {
  TreeRef owned;
  const detail::TreeNode* root = nullptr;
  int32_t a = 0;
  int32_t b = 0;
  const Piece* left = nullptr;
  const Piece* right = nullptr;
};

Form formOf(const TextBuffer& buffer) {
  detail::GapForm g;
  if (detail::gapFormOf(buffer, g)) return Form{TreeRef(), g.root, g.a, g.b, g.left, g.right};
  Fused f = detail::fused(buffer);
  const detail::TreeNode* root = f.root.get();
  return Form{std::move(f.root), root, f.gap, f.gap, nullptr, nullptr};
}

// Pieces in text order, without copying them; a few kept in place. A
// piece pushed as the caller's own (pushOwned) is moved into the result
// instead of copied: a copy costs a counted reference to each storage.
class PieceRefs {
 public:
  void push(const Piece* p) { add(Ref{p, nullptr}); }
  void pushOwned(Piece* p) { add(Ref{p, p}); }
  int32_t size() const noexcept { return n_; }
  const Piece* operator[](int32_t i) const noexcept { return ref(i).piece; }
  // Piece i, moved out when it is the caller's own, else copied.
  Piece take(int32_t i) const {
    const Ref& r = ref(i);
    if (r.own != nullptr) return std::move(*r.own);
    return *r.piece;
  }

 private:
  struct Ref {
    const Piece* piece = nullptr;
    Piece* own = nullptr;  // the same piece, when the caller gave it up
  };
  void add(Ref r) {
    if (n_ < kInline) {
      inline_[n_] = r;
    } else {
      if (n_ == kInline) more_.assign(inline_, inline_ + kInline);
      more_.push_back(r);
    }
    ++n_;
  }
  const Ref& ref(int32_t i) const noexcept {
    return n_ <= kInline ? inline_[i] : more_[static_cast<std::size_t>(i)];
  }

  static constexpr int32_t kInline = 6;
  Ref inline_[kInline] = {};
  std::vector<Ref> more_;
  int32_t n_ = 0;
};

// The buffer of the tree `root` with its runs [0, a) and [b, n), and
// between them the pieces `mid` (text order), the first `before` of them
// left of the gap. The piece on each side of the gap becomes that side's
// edge; any others go into the tree in one splice, which also drops the
// pieces [a, b). So an edit that leaves at most one piece on each side of
// the gap makes only the edge blocks, and copies no path.
TextBuffer withGapPieces(const TextBuffer& buffer, const detail::TreeNode* root, int32_t a,
                         int32_t b, const PieceRefs& mid, int32_t before, int32_t gapIdx,
                         int32_t gapLine) {
  TreeRef spliced;
  const int32_t m = mid.size();
  const Piece* left = before > 0 ? mid[before - 1] : nullptr;
  const Piece* right = before < m ? mid[before] : nullptr;
  if (before > 1 || m - before > 1) {
    // The others, copied next to each other (a few on the stack).
    constexpr int32_t kFew = 4;
    Piece few[kFew];
    std::vector<Piece> many;
    const int32_t k = m - (left != nullptr ? 1 : 0) - (right != nullptr ? 1 : 0);
    if (k > kFew) many.resize(static_cast<std::size_t>(k));
    Piece* others = k > kFew ? many.data() : few;
    int32_t o = 0;
    for (int32_t i = 0; i + 1 < before; ++i) others[o++] = mid.take(i);
    for (int32_t i = before + 1; i < m; ++i) others[o++] = mid.take(i);
    spliced = detail::spliceTreeTaking(TreeRef::share(root), a, b, others, o);
    root = spliced.get();
    a += std::max(before - 1, 0);
    b = a;
  }
  const int32_t n = root == nullptr ? 0 : root->pieces;
  // A side that keeps its edge and its run is the buffer's own (no new block).
  const PieceSeq& oldLeft = buffer.leftPieces;
  const PieceSeq& oldRight = buffer.rightPieces;
  const bool sameTree = root == oldLeft.tree() && root == oldRight.tree();
  PieceSeq leftSide = sameTree && left == oldLeft.edge() && a == oldLeft.runSize() ? oldLeft
                      : left == nullptr ? PieceSeq(root, 0, a, true)
                                        : PieceSeq(root, 0, a, true, mid.take(before - 1), false);
  PieceSeq rightSide =
      sameTree && right == oldRight.edge() && b == oldRight.from() && n - b == oldRight.runSize()
          ? oldRight
      : right == nullptr ? PieceSeq(root, b, n - b, false)
                         : PieceSeq(root, b, n - b, false, mid.take(before), false);
  return TextBuffer{gapLine, gapIdx, std::move(rightSide), std::move(leftSide)};
}

// Calls f(piece, start) for every piece in text order.
template <class F>
void forEachPiece(const TextBuffer& buffer, F f) {
  int32_t start = 0;
  for (const Piece& p : buffer.leftPieces.reverse()) {
    f(p, start);
    start = addChecked(start, p.text.length());
  }
  for (const Piece& p : buffer.rightPieces) {
    f(p, start);
    start = addChecked(start, p.text.length());
  }
}

}  // namespace

bool detail::gapFormOf(const TextBuffer& buffer, GapForm& form) noexcept {
  const PieceSeq& left = buffer.leftPieces;
  const PieceSeq& right = buffer.rightPieces;
  if ((left.edge() != nullptr && left.edgeLast()) ||
      (right.edge() != nullptr && right.edgeLast())) {
    return false;
  }
  const int32_t leftRun = left.runSize();
  const int32_t rightRun = right.runSize();
  const TreeNode* root = rightRun > 0 ? right.tree() : leftRun > 0 ? left.tree() : nullptr;
  if (root == nullptr) root = right.tree() != nullptr ? right.tree() : left.tree();
  const int32_t n = root == nullptr ? 0 : root->pieces;
  if (leftRun > 0 &&
      (left.tree() != root || left.from() != 0 || (leftRun > 1 && !left.reversed()))) {
    return false;
  }
  if (rightRun > 0 && (right.tree() != root || right.reversed() || right.from() + rightRun != n)) {
    return false;
  }
  const int32_t b = rightRun > 0 ? right.from() : n;
  if (leftRun > b) return false;
  form = GapForm{root, leftRun, b, left.edge(), right.edge()};
  return true;
}

bool detail::isOneTree(const TextBuffer& buffer) noexcept {
  GapForm form;
  return gapFormOf(buffer, form);
}

detail::Fused detail::fused(const TextBuffer& buffer) {
  GapForm g;
  if (gapFormOf(buffer, g)) {
    TreeRef root = TreeRef::share(g.root);
    if (g.plain()) return Fused{std::move(root), g.a};
    Piece edges[2];
    int32_t m = 0;
    if (g.left != nullptr) edges[m++] = *g.left;
    if (g.right != nullptr) edges[m++] = *g.right;
    return Fused{spliceTreeTaking(root, g.a, g.b, edges, m), g.a + (g.left != nullptr ? 1 : 0)};
  }
  std::vector<Piece> pieces;
  pieces.reserve(static_cast<std::size_t>(buffer.leftPieces.size()) +
                 static_cast<std::size_t>(buffer.rightPieces.size()));
  for (const Piece& p : buffer.leftPieces.reverse()) pieces.push_back(p);
  for (const Piece& p : buffer.rightPieces) pieces.push_back(p);
  return Fused{buildTree(pieces.data(), lengthOf(pieces.size())), buffer.leftPieces.size()};
}

TextBuffer detail::bufferOf(const TreeRef& root, int32_t gap, int32_t gapIdx, int32_t gapLine) {
  const int32_t n = root.pieces();
  return TextBuffer{gapLine, gapIdx, PieceSeq(root, gap, n - gap, false),
                    PieceSeq(root, 0, gap, true)};
}

std::vector<const Piece*> detail::leftInTextOrder(const TextBuffer& buffer) {
  std::vector<const Piece*> left;
  left.reserve(static_cast<std::size_t>(buffer.leftPieces.size()));
  for (const Piece& p : buffer.leftPieces.reverse()) left.push_back(&p);
  return left;
}

const Piece* pieceBeforeGap(const TextBuffer& buffer) noexcept {
  if (const Piece* edge = buffer.leftPieces.edge();
      edge != nullptr && !buffer.leftPieces.edgeLast()) {
    return edge;
  }
  return buffer.leftPieces.empty() ? nullptr : &*buffer.leftPieces.begin();
}

const Piece* pieceAfterGap(const TextBuffer& buffer) noexcept {
  if (const Piece* edge = buffer.rightPieces.edge();
      edge != nullptr && !buffer.rightPieces.edgeLast()) {
    return edge;
  }
  return buffer.rightPieces.empty() ? nullptr : &*buffer.rightPieces.begin();
}

// Each edit at the gap takes the buffer's one-tree form apart, replaces the
// piece at the gap, and gives the pieces now at the gap to withGapPieces.
// The piece before the gap is the left edge or, without one, the left run's
// last piece (a - 1), which is then left out of the run; likewise after.

// The gap-edge signatures take pieces by value, as the editing layer calls them.
TextBuffer pushBeforeGap(const TextBuffer& buffer,
                         Piece piece) {  // NOLINT(performance-unnecessary-value-param)
  const int32_t line = addChecked(buffer.gapLine, piece.breaks.count());
  const int32_t idx = addChecked(buffer.gapIdx, piece.text.length());
  Form f = formOf(buffer);
  PieceRefs mid;
  if (f.left != nullptr) mid.push(f.left);
  mid.pushOwned(&piece);
  const int32_t before = mid.size();
  if (f.right != nullptr) mid.push(f.right);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, before, idx, line);
}

TextBuffer pushAfterGap(const TextBuffer& buffer,
                        Piece piece) {  // NOLINT(performance-unnecessary-value-param)
  Form f = formOf(buffer);
  PieceRefs mid;
  if (f.left != nullptr) mid.push(f.left);
  const int32_t before = mid.size();
  mid.pushOwned(&piece);
  if (f.right != nullptr) mid.push(f.right);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, before, buffer.gapIdx, buffer.gapLine);
}

namespace {

// The form without the piece that ends at the gap (there is one).
Form dropLeftOf(Form f) {
  if (f.left != nullptr) {
    f.left = nullptr;
  } else {
    --f.a;
  }
  return f;
}

// The form without the piece that starts at the gap (there is one).
Form dropRightOf(Form f) {
  if (f.right != nullptr) {
    f.right = nullptr;
  } else {
    ++f.b;
  }
  return f;
}

}  // namespace

TextBuffer dropBeforeGap(const TextBuffer& buffer) {
  const Piece& p = buffer.leftPieces.head();
  const int32_t line = subChecked(buffer.gapLine, p.breaks.count());
  const int32_t idx = subChecked(buffer.gapIdx, p.text.length());
  Form f = dropLeftOf(formOf(buffer));
  PieceRefs mid;
  if (f.left != nullptr) mid.push(f.left);
  if (f.right != nullptr) mid.push(f.right);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, 0, idx, line);
}

TextBuffer dropAfterGap(const TextBuffer& buffer) {
  if (buffer.rightPieces.empty()) throwSubscript();
  Form f = dropRightOf(formOf(buffer));
  PieceRefs mid;
  if (f.left != nullptr) mid.push(f.left);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, mid.size(), buffer.gapIdx, buffer.gapLine);
}

TextBuffer replaceBeforeGap(const TextBuffer& buffer,
                            Piece piece) {  // NOLINT(performance-unnecessary-value-param)
  const Piece& p = buffer.leftPieces.head();
  const int32_t line =
      addChecked(subChecked(buffer.gapLine, p.breaks.count()), piece.breaks.count());
  const int32_t idx = addChecked(subChecked(buffer.gapIdx, p.text.length()), piece.text.length());
  const PieceSeq& left = buffer.leftPieces;
  if (left.edge() != nullptr && !left.edgeLast()) {
    // The piece is the left edge (typing grows it): the run behind it and
    // the right side stay as they are.
    return TextBuffer{line, idx, buffer.rightPieces,
                      PieceSeq(left.tree(), left.from(), left.runSize(), left.reversed(),
                               std::move(piece), false)};
  }
  Form f = dropLeftOf(formOf(buffer));
  PieceRefs mid;
  mid.pushOwned(&piece);
  if (f.right != nullptr) mid.push(f.right);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, 1, idx, line);
}

TextBuffer replaceAfterGap(const TextBuffer& buffer, const std::vector<Piece>& pieces,
                           int32_t before) {
  return detail::replaceAfterGap(buffer, pieces.data(), lengthOf(pieces.size()), before);
}

TextBuffer detail::replaceAfterGap(const TextBuffer& buffer, const Piece* pieces, int32_t m,
                                   int32_t before) {
  if (buffer.rightPieces.empty()) throwSubscript();
  if (before < 0 || before > m) throwSubscript();
  int32_t idx = buffer.gapIdx;
  int32_t line = buffer.gapLine;
  for (int32_t i = 0; i < before; ++i) {
    idx = addChecked(idx, pieces[i].text.length());
    line = addChecked(line, pieces[i].breaks.count());
  }
  Form f = dropRightOf(formOf(buffer));
  PieceRefs mid;
  if (f.left != nullptr) mid.push(f.left);
  const int32_t at = mid.size();
  for (int32_t i = 0; i < m; ++i) mid.push(pieces + i);
  return withGapPieces(buffer, f.root, f.a, f.b, mid, at + before, idx, line);
}

PieceSeq pushJoinedLeft(const PieceSeq& left, const Piece& piece) {
  if (!left.empty() && canJoinPieces(left.head(), piece)) {
    return cons(joinPieces(left.head(), piece), left.tail());
  }
  return cons(piece, left);
}

TextBuffer fromString(std::string text) {
  const Piece piece = pieceOf(std::move(text));
  return detail::bufferOf(detail::buildTree(&piece, 1), 0, 0, 0);
}

TextBuffer fromPieces(const std::vector<std::string>& pieces,
                      const std::vector<LineBreaks>& breaks) {
  if (pieces.size() != breaks.size()) throwSubscript();
  std::vector<Piece> all;
  all.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) all.push_back(Piece{Str(pieces[i]), breaks[i]});
  return detail::bufferOf(detail::buildTree(all.data(), lengthOf(all.size())), 0, 0, 0);
}

TextBuffer fromPieces(const PieceSeq& pieces) {
  if (pieces.edge() == nullptr && !pieces.reversed() && pieces.from() == 0 &&
      (pieces.tree() == nullptr ? 0 : pieces.tree()->pieces) == pieces.size()) {
    return detail::bufferOf(pieces.treeRef(), 0, 0, 0);
  }
  const std::vector<Piece> all(pieces.begin(), pieces.end());
  return detail::bufferOf(detail::buildTree(all.data(), lengthOf(all.size())), 0, 0, 0);
}

TextBuffer fromPieces(const List<Piece>& pieces) {
  const std::vector<Piece> all(pieces.begin(), pieces.end());
  return detail::bufferOf(detail::buildTree(all.data(), lengthOf(all.size())), 0, 0, 0);
}

namespace {

// The gap moved towards `target`, a byte position (byLines false) or a line
// (byLines true); `current` is the gap's own position in the same unit.
// The pieces of a buffer with edges in text order, indexed as the tree
// that splices its edges in would index them (the fused tree), without
// making that tree: indices below a are the tree's, then come the edges,
// then the tree's pieces from b on.
class EdgeView {
 public:
  EdgeView(const detail::GapForm& g, const TextBuffer& buffer) : g_(g) {
    if (g.left != nullptr) edge_[edges_++] = g.left;
    if (g.right != nullptr) edge_[edges_++] = g.right;
    const int32_t n = g.root == nullptr ? 0 : g.root->pieces;
    size_ = g.a + edges_ + (n - g.b);
    // The sums before the left edge from gapIdx and gapLine, with no
    // descent; a search of the left run tells a wrong claim apart
    // (firstReaching).
    Sums claimed;
    if (detail::claimedRunSums(buffer, g, claimed)) {
      setAtA(claimed);
      claimed_ = g.a > 0;
    } else {
      setAtA(detail::sumsBefore(g.root, g.a));
    }
  }

  int32_t size() const noexcept { return size_; }
  // The number of pieces before the gap.
  int32_t gap() const noexcept { return g_.a + (g_.left != nullptr ? 1 : 0); }
  int32_t edges() const noexcept { return edges_; }
  const Piece& at(int32_t i) noexcept {
    if (i < g_.a) return detail::pieceIn(g_.root, spot_, i);
    if (i - g_.a < edges_) return *edge_[i - g_.a];
    return detail::pieceIn(g_.root, spot_, i - g_.a - edges_ + g_.b);
  }
  // The tree index of piece i, or -1 for an edge.
  int32_t treeIndex(int32_t i) const noexcept {
    if (i < g_.a) return i;
    return i - g_.a < edges_ ? -1 : i - g_.a - edges_ + g_.b;
  }
  // The sums of the pieces [0, i).
  Sums sumsBefore(int32_t i) const noexcept {
    if (i <= g_.a) return detail::sumsBefore(g_.root, i);
    if (i - g_.a <= edges_) {
      Sums s = atA_;
      for (int32_t e = 0; e < i - g_.a; ++e) s = plus(s, *edge_[e]);
      return s;
    }
    const Sums t = detail::sumsBefore(g_.root, i - g_.a - edges_ + g_.b);
    const Sums b = atB();
    return Sums{afterEdges_.length + t.length - b.length, afterEdges_.breaks + t.breaks - b.breaks};
  }
  // detail::firstReaching on these pieces (index and sums only). The leaf
  // it finds is where at() reads next: the piece found, or its neighbours.
  Place firstReaching(int64_t target, bool byLines) noexcept {
    auto sel = [byLines](const Sums& s) { return byLines ? s.breaks : s.length; };
    if (g_.a > 0 && sel(atA_) >= target) {
      const Place p = found(detail::firstReaching(g_.root, target, byLines));
      if (p.index < g_.a || !claimed_) return p;
      // The left run holds less than the buffer claims: its own sums.
      setAtA(detail::sumsBefore(g_.root, g_.a));
      claimed_ = false;
      if (sel(atA_) >= target) return found(detail::firstReaching(g_.root, target, byLines));
    }
    Sums run = atA_;
    for (int32_t e = 0; e < edges_; ++e) {
      const Sums through = plus(run, *edge_[e]);
      if (sel(through) >= target) return Place{g_.a + e, run, {}};
      run = through;
    }
    const Sums b = atB();
    const Place p = found(detail::firstReaching(g_.root, target - sel(run) + sel(b), byLines));
    return Place{
        p.index - g_.b + g_.a + edges_,
        Sums{run.length + p.before.length - b.length, run.breaks + p.before.breaks - b.breaks},
        {}};
  }

 private:
  // The sums before the right run, found on first use (a move left does
  // not need them).
  Sums atB() const noexcept {
    if (!hasAtB_) {
      atB_ = g_.b == g_.a ? atA_ : detail::sumsBefore(g_.root, g_.b);
      hasAtB_ = true;
    }
    return atB_;
  }
  // `p`, a place in the tree, whose leaf at() then reads without a descent.
  Place found(const Place& p) noexcept {
    if (p.spot.leaf != nullptr) spot_ = p.spot;
    return p;
  }
  static Sums plus(Sums s, const Piece& p) noexcept {
    return Sums{s.length + p.text.length(), s.breaks + p.breaks.count()};
  }
  void setAtA(Sums s) noexcept {
    atA_ = s;
    hasAtB_ = false;  // it may be atA_
    afterEdges_ = atA_;
    for (int32_t e = 0; e < edges_; ++e) afterEdges_ = plus(afterEdges_, *edge_[e]);
  }

  const detail::GapForm& g_;
  const Piece* edge_[2] = {nullptr, nullptr};
  int32_t edges_ = 0;
  int32_t size_ = 0;
  Sums atA_;
  mutable Sums atB_;
  mutable bool hasAtB_ = false;
  Sums afterEdges_;
  bool claimed_ = false;  // atA_ is the buffer's claim, not yet confirmed
  detail::LeafSpot spot_;
};

// The pieces a short move passes, with where each came from (its tree
// index, or -1 for an edge or a joined piece), joined in place as passRight
// and passLeft join them in the tree.
//
// A piece the region is given (push, and insert of a reference) is read
// where it lies, in the buffer's tree or edge blocks, which outlive the
// region: taking a counted reference to its storages is left to the one
// place that keeps it, the splice or the new edges (addTo, splicedInto).
// The pieces the region makes itself (joins, cuts, insertions) live in its
// own room until it ends, never moved, so that a reference to one stays
// good after its slot is given another piece.
class Region {
 public:
  static constexpr int32_t kMax = 16;
  // Room for an insertion's pieces beside the passed ones (see insertAway).
  static constexpr int32_t kRoom = kMax + 4;

  Region() noexcept = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  // Only the pieces made live: the room is not filled in advance.
  ~Region() {
    for (int32_t i = 0; i < made_; ++i) room()[i].~Piece();
  }

  int32_t size() const noexcept { return n_; }
  // Piece i: valid while the region lives, whatever its slot holds later.
  const Piece& at(int32_t i) const noexcept { return *piece_[i]; }
  int32_t origin(int32_t i) const noexcept { return origin_[i]; }
  // `p`, which outlives the region, as the last piece.
  void push(const Piece& p, int32_t origin) noexcept {
    piece_[n_] = &p;
    own_[n_] = nullptr;
    origin_[n_++] = origin;
  }
  // `p`, which outlives the region, put before piece i, all from i on
  // moving up one.
  void insert(int32_t i, const Piece& p, int32_t origin) noexcept {
    openAt(i);
    piece_[i] = &p;
    own_[i] = nullptr;
    origin_[i] = origin;
  }
  // A new piece put before piece i.
  void insertMade(int32_t i, Piece p) noexcept {
    openAt(i);
    set(i, std::move(p));
  }
  // Piece i replaced by `p`, a new piece, which the region keeps.
  void set(int32_t i, Piece p) noexcept {
    Piece* made = ::new (static_cast<void*>(room() + made_++)) Piece(std::move(p));
    piece_[i] = made;
    own_[i] = made;
    origin_[i] = -1;
  }
  // Piece i added to `refs`: moved out when the region made it, else shared
  // from where it lies. Once for each piece.
  void addTo(PieceRefs& refs, int32_t i) const {
    if (own_[i] != nullptr) {
      refs.pushOwned(own_[i]);
    } else {
      refs.push(piece_[i]);
    }
  }
  // passRight's joins over the whole region.
  void joinRight() {
    int32_t from = 0;
    for (;;) {
      const int32_t j = firstPair(from);
      if (j < 0) break;
      // Sizes that join always pass canJoinPieces.
      Piece joined = joinPieces(at(j), at(j + 1));
      int32_t k = j + 2;
      while (k < n_ && canJoinPieces(joined, at(k))) {
        joined = joinPieces(joined, at(k));
        ++k;
      }
      replace(j, k, std::move(joined));
      from = j + 1;
    }
  }
  // passLeft's joins over [lo, size).
  void joinLeft(int32_t lo) {
    int32_t hi = n_;
    for (;;) {
      const int32_t j = lastPair(lo, hi);
      if (j < 0) break;
      Piece joined = joinPieces(at(j), at(j + 1));  // as in joinRight
      int32_t i = j - 1;
      while (i >= lo && canJoinPieces(at(i), joined)) {
        joined = joinPieces(at(i), joined);
        --i;
      }
      replace(i + 1, j + 2, std::move(joined));
      hi = i + 1;
    }
  }
  // The region, in place of the tree's pieces [lo, hi) of `root`, with the
  // pieces at either end that are still the tree's own left where they are.
  TreeRef splicedInto(TreeRef root, int32_t lo, int32_t hi) {
    int32_t first = 0;
    int32_t last = n_;
    while (first < last && origin_[first] == lo) {
      ++first;
      ++lo;
    }
    while (first < last && origin_[last - 1] >= 0 && origin_[last - 1] == hi - 1) {
      --last;
      --hi;
    }
    if (first == last && lo == hi) return root;
    // Next to each other for the splice, which takes them over: the region's
    // own moved, the others copied.
    Piece pieces[kRoom];
    for (int32_t i = first; i < last; ++i) {
      if (own_[i] != nullptr) {
        pieces[i - first] = std::move(*own_[i]);
      } else {
        pieces[i - first] = *piece_[i];
      }
    }
    return detail::spliceTreeTaking(root, lo, hi, pieces, last - first);
  }

 private:
  int32_t firstPair(int32_t from) const noexcept {
    for (int32_t j = from; j + 1 < n_; ++j) {
      if (detail::joinableSizes(detail::sizeOf(at(j)), detail::sizeOf(at(j + 1)))) return j;
    }
    return -1;
  }
  int32_t lastPair(int32_t lo, int32_t hi) const noexcept {
    for (int32_t j = hi - 2; j >= lo; --j) {
      if (detail::joinableSizes(detail::sizeOf(at(j)), detail::sizeOf(at(j + 1)))) return j;
    }
    return -1;
  }
  // Slot i opened, the slots from i on moving up one.
  void openAt(int32_t i) noexcept {
    for (int32_t k = n_; k > i; --k) {
      piece_[k] = piece_[k - 1];
      own_[k] = own_[k - 1];
      origin_[k] = origin_[k - 1];
    }
    ++n_;
  }
  // The pieces [from, to) replaced by `joined`.
  void replace(int32_t from, int32_t to, Piece joined) noexcept {
    set(from, std::move(joined));
    const int32_t gone = to - from - 1;
    for (int32_t i = to; i < n_; ++i) {
      piece_[i - gone] = piece_[i];
      own_[i - gone] = own_[i];
      origin_[i - gone] = origin_[i];
    }
    n_ -= gone;
  }

  Piece* room() noexcept { return std::launder(reinterpret_cast<Piece*>(room_)); }

  // Slot i reads piece_[i]; own_[i] is the same piece when the region made
  // it (in room_), else null. A join makes one piece and removes at least
  // one slot, and the rest of the region's work makes at most kRoom - kMax
  // more, so kRoom * 2 pieces are room enough.
  static constexpr int32_t kMade = 2 * kRoom;
  alignas(Piece) unsigned char room_[kMade * sizeof(Piece)];
  const Piece* piece_[kRoom];
  Piece* own_[kRoom];
  int32_t origin_[kRoom];
  int32_t n_ = 0;
  int32_t made_ = 0;
};

// Where a move of the gap of `v` towards `target` goes, as the move on the
// fused tree goes: it passes the pieces [from, to), the gap's neighbours
// among them (they may join with the passed ones), and `before` holds the
// sums before the piece it stops at. `moves` is false when it passes none.
struct Pass {
  int32_t from = 0;
  int32_t to = 0;
  int32_t keep = -1;  // a move left: the piece that crosses as it is
  int32_t stop = 0;   // a move right: the piece it stops before
  Sums before;
  bool moves = true;
};

Pass passOf(EdgeView& v, int32_t target, bool left, bool byLines, const Place* found) {
  Pass p;
  const int32_t gap = v.gap();
  if (left) {
    if (gap == 0) {
      p.moves = false;
      return p;
    }
    if (target >= 0) {
      const Place after = found != nullptr ? *found : v.firstReaching(int64_t{target} + 1, byLines);
      p.keep = after.index <= gap - 1 ? after.index : gap - 1;
      p.before = p.keep == after.index ? after.before : v.sumsBefore(p.keep);
    }
    p.from = std::max(p.keep, 0);
    p.to = std::min(gap + 1, v.size());
    return p;
  }
  const Place place = found != nullptr ? *found : v.firstReaching(target, byLines);
  p.stop = std::max(place.index, gap);
  p.before = p.stop == place.index ? place.before : v.sumsBefore(p.stop);
  narrow(p.stop >= v.size() ? p.before.length : p.before.length + v.at(p.stop).text.length());
  p.moves = p.stop != gap;
  p.from = gap > 0 ? gap - 1 : 0;
  p.to = p.stop;
  return p;
}

// The pieces a pass crosses, in `region`, joined as the move joins them;
// false when they are more than Region::kMax.
bool gatherPass(EdgeView& v, const Pass& p, bool left, Region& region) {
  if (p.to - p.from > Region::kMax) return false;
  for (int32_t i = p.from; i < p.to; ++i) region.push(v.at(i), v.treeIndex(i));
  if (left) {
    region.joinLeft(p.keep + 1 - p.from);
  } else {
    region.joinRight();
  }
  return true;
}

// A move of a buffer with edges that passes more than Region::kMax pieces.
// When two of the kNearGap pieces it passes at the gap (the edges among
// them) join, they are joined as the move joins them and go into the tree
// in one splice, as a short move's pieces do; the move then goes on over
// that tree from the last of them (from the first, moving left), so that a
// run of joins that goes on past them goes on from the piece they were
// joined into, as in one pass over the tree with the edges spliced in. That
// saves a second copy of the same path. Otherwise the edges are spliced in
// and the move passes over that tree. An edge joins only when it is small:
// with none, the pieces beside them (a descent away) are not looked at.
TextBuffer longEdgeMove(const TextBuffer& buffer, const detail::GapForm& g, EdgeView& v,
                        const Pass& p, bool left) {
  constexpr int32_t kNearGap = 4;
  const int32_t lo = left ? p.to - kNearGap : p.from;  // the pass is longer than kNearGap
  const auto small = [](const Piece* e) {
    return e != nullptr && detail::joinableSizes(detail::sizeOf(*e), detail::PieceSize{});
  };
  bool joins = false;
  if (small(g.left) || small(g.right)) {
    for (int32_t i = lo; i + 1 < lo + kNearGap && !joins; ++i) {
      joins = detail::joinableSizes(detail::sizeOf(v.at(i)), detail::sizeOf(v.at(i + 1)));
    }
  }
  if (!joins) {
    Fused f = detail::fused(buffer);
    return left ? passLeft(std::move(f), p.keep, p.before)
                : passRight(std::move(f), p.stop, p.before);
  }
  Region region;
  for (int32_t i = lo; i < lo + kNearGap; ++i) region.push(v.at(i), v.treeIndex(i));
  const int32_t edges = v.edges();
  // A run of joins that took in the region's piece at the end the move goes
  // on from (a tree piece before the joins) goes on over the tree, where
  // passLeft and passRight find the next pair by the sizes alone; the move
  // on the fused tree asks canJoinPieces of that run and the piece beyond
  // it, which raises when their lengths add up past the range. So does
  // this one. The pass goes on past that piece: it is longer than kNearGap.
  if (left) {
    region.joinLeft(0);
    if (region.origin(0) < 0) static_cast<void>(canJoinPieces(v.at(lo - 1), region.at(0)));
    TreeRef root = region.splicedInto(TreeRef::share(g.root), lo, g.b + (p.to - g.a - edges));
    return passLeft(Fused{std::move(root), lo}, p.keep, p.before);
  }
  region.joinRight();
  const int32_t n = region.size();
  const int32_t hi = lo + kNearGap;
  if (region.origin(n - 1) < 0) static_cast<void>(canJoinPieces(region.at(n - 1), v.at(hi)));
  TreeRef root = region.splicedInto(TreeRef::share(g.root), lo, g.b + (hi - g.a - edges));
  return passRight(Fused{std::move(root), lo + n}, p.stop - (kNearGap - n), p.before);
}

// A move of a buffer with edges. One that passes at most Region::kMax
// pieces joins them as the move on the fused tree joins them, and the
// result (the edges included) goes into the tree in one splice, so that the
// edges cost no splice of their own. A longer one splices the edges in and
// moves over that tree, from the place already found (the view indexes its
// pieces as that tree does).
TextBuffer edgeMove(const TextBuffer& buffer, const detail::GapForm& g, int32_t target, bool left,
                    bool byLines, const Place* found) {
  EdgeView v(g, buffer);
  const Pass p = passOf(v, target, left, byLines, found);
  if (!p.moves) return buffer;
  Region region;
  if (!gatherPass(v, p, left, region)) return longEdgeMove(buffer, g, v, p, left);
  const int32_t gapAfter = left ? p.from : p.from + region.size();
  const int32_t idx = narrow(p.before.length);
  const int32_t line = narrow(p.before.breaks);
  // The region stands for the tree's pieces [from, b + pieces past the edges).
  const TreeRef root =
      region.splicedInto(TreeRef::share(g.root), p.from, g.b + (p.to - g.a - v.edges()));
  return detail::bufferOf(root, gapAfter, idx, line);
}

// `found`, when not null, is what the search for the target finds (see
// detail::movePlaceOf), which the move then does not make.
TextBuffer moveGapTowards(const TextBuffer& buffer, int32_t target, int32_t current, bool byLines,
                          const Place* found = nullptr) {
  if (target == current) return buffer;
  if (detail::GapForm g; detail::gapFormOf(buffer, g) && !g.plain()) {
    return edgeMove(buffer, g, target, target < current, byLines, found);
  }
  TreeView v(buffer);
  const detail::TreeNode* root = v.root;
  if (target < current) {
    if (v.gap == 0) return buffer;
    // The piece that holds target is the last one starting at or before it.
    if (target < 0) return passLeft(std::move(v).take(), -1, Sums{});
    const Place after =
        found != nullptr ? *found : detail::firstReaching(root, int64_t{target} + 1, byLines);
    return passLeftTo(std::move(v).take(), after);
  }
  const Place place = found != nullptr ? *found : detail::firstReaching(root, target, byLines);
  return passRightTo(buffer, std::move(v), place);
}

}  // namespace

std::optional<TextBuffer> detail::insertAway(const TextBuffer& buffer, int32_t idx,
                                             std::string_view text) {
  return replaceAway(buffer, idx, 0, text);
}

std::optional<TextBuffer> detail::replaceAway(const TextBuffer& buffer, int32_t idx, int32_t count,
                                              std::string_view text) {
  GapForm g;
  if (text.empty() || count < 0 || idx == buffer.gapIdx || !gapFormOf(buffer, g)) {
    return std::nullopt;
  }
  EdgeView v(g, buffer);
  // The move, as edgeMove makes a short one: the pieces it passes (and the
  // edges) joined in a region standing for the fused pieces [from, to);
  // `at` is the region's first piece after the gap, the one that holds idx.
  const bool leftward = idx < buffer.gapIdx;
  const Pass p = passOf(v, idx, leftward, false, nullptr);
  Region region;
  if (!gatherPass(v, p, leftward, region)) return std::nullopt;
  int32_t from = p.from;
  int32_t to = p.to;
  int32_t at = leftward ? 0 : region.size();
  const Sums before = p.before;
  if (!leftward && p.stop < v.size()) {
    region.push(v.at(p.stop), v.treeIndex(p.stop));
    ++to;
  }
  // The piece before the region, which the insertion may extend, in it too.
  if (at == 0 && from > 0) {
    --from;
    region.insert(0, v.at(from), v.treeIndex(from));
    at = 1;
  }
  int32_t line = narrow(before.breaks);
  // The piece after the gap cut at idx, as insertText cuts it.
  if (const int32_t o = idx - narrow(before.length); o > 0) {
    // A buffer whose gapIdx is not its left side's length (put together by
    // hand) may leave that piece outside the region: the general way then.
    if (at >= region.size() || o > region.at(at).text.length()) return std::nullopt;
    // Still good once its slot holds the prefix (see Region).
    const Piece& head = region.at(at);
    // The rules below read the byte before o.
    prefetchCut(head, o - 1);
    region.set(at, Piece{head.text.prefix(o), head.breaks.prefixBefore(o)});
    line = addChecked(line, region.at(at).breaks.count());
    ++at;
    if (o < head.text.length()) {
      region.insertMade(at, Piece{head.text.suffix(o), head.breaks.suffixFrom(o)});
    }
  }
  // The piece after the gap, when the cut took all of the region's last, in
  // the region too.
  if (at == region.size() && to < v.size()) {
    region.push(v.at(to), v.treeIndex(to));
    ++to;
  }
  // The erased bytes, when they lie inside that piece and leave some of it:
  // as eraseText cuts them.
  int lastErased = -1;
  if (count > 0) {
    if (at == region.size() || count >= region.at(at).text.length()) return std::nullopt;
    const Piece& rest = region.at(at);  // as the head above
    lastErased = rest.text.at(count - 1);
    region.set(at, Piece{rest.text.suffix(count), rest.breaks.suffixFrom(count)});
  }
  // The bytes around the gap; empty pieces there, or a "\n" after it whose
  // break the insertion changes, are left to the general way.
  const Piece* left = at > 0 ? &region.at(at - 1) : nullptr;
  const Piece* right = at < region.size() ? &region.at(at) : nullptr;
  if ((left != nullptr && left->text.empty()) || (right != nullptr && right->text.empty())) {
    return std::nullopt;
  }
  if (left == nullptr && idx > 0) return std::nullopt;
  const int byteBefore = left == nullptr ? -1 : left->text.at(left->text.length() - 1);
  const bool crBefore = byteBefore == '\r';
  // The "\n" after keeps its break only when no step changes what comes
  // before it: the erasure (its last byte for the byte before idx), nor the
  // insertion (the text's last byte).
  if (right != nullptr && right->text.at(0) == '\n' &&
      (crBefore != (text.back() == '\r') || (count > 0 && (lastErased == '\r') != crBefore))) {
    return std::nullopt;
  }
  LineBreaks breaks = !holdsBreakByte(text) ? LineBreaks() : computeLineBreaks(text, crBefore);
  line = addChecked(line, breaks.count());
  // The bytes placed as insertText places them at the gap.
  PlacedText placed = placeText(left, text, breaks);
  if (placed.grown) {
    region.set(at - 1, std::move(placed.piece));
  } else {
    region.insertMade(at, std::move(placed.piece));
    ++at;
  }
  // One splice for all of it, without the pieces at the region's ends that
  // the tree still holds where they are.
  int32_t lo = from;
  int32_t hi = g.b + (to - g.a - v.edges());
  int32_t first = 0;
  int32_t last = region.size();
  while (first < at && region.origin(first) == lo) {
    ++first;
    ++lo;
  }
  while (last > at && region.origin(last - 1) >= 0 && region.origin(last - 1) == hi - 1) {
    --last;
    --hi;
  }
  PieceRefs mid;
  for (int32_t i = first; i < last; ++i) region.addTo(mid, i);
  const int32_t gapIdx = addChecked(idx, lengthOf(text.size()));
  return withGapPieces(buffer, g.root, lo, hi, mid, at - first, gapIdx, line);
}

TextBuffer moveGapToIdx(const TextBuffer& buffer, int32_t target) {
  return moveGapTowards(buffer, target, buffer.gapIdx, false);
}

TextBuffer detail::moveGapToIdxAt(const TextBuffer& buffer, int32_t target, const Place& found) {
  return moveGapTowards(buffer, target, buffer.gapIdx, false, &found);
}

TextBuffer moveGapToLine(const TextBuffer& buffer, int32_t line) {
  return moveGapTowards(buffer, line, buffer.gapLine, true);
}

TextBuffer moveGapToEnd(const TextBuffer& buffer) {
  if (detail::GapForm g; detail::gapFormOf(buffer, g) && !g.plain() && buffer.rightPieces.empty()) {
    return buffer;
  }
  Fused f = detail::fused(buffer);
  const int32_t n = f.root.pieces();
  if (n == 0) return buffer;
  const Sums total{f.root.get()->length, f.root.get()->breaks};
  narrow(total.length);
  if (f.gap == n) return buffer;
  return passRight(std::move(f), n, total);
}

int32_t textLength(const TextBuffer& buffer) {
  return narrow(buffer.gapIdx + lengthOf(buffer.rightPieces));
}

std::string textOf(const TextBuffer& buffer) {
  std::string out;
  // The pieces' own bytes, whatever gapIdx claims on a buffer put together
  // by hand (a negative one, or one far past the left side's pieces).
  out.reserve(
      static_cast<std::size_t>(narrow(lengthOf(buffer.leftPieces) + lengthOf(buffer.rightPieces))));
  forEachChunk(buffer, [&out](std::string_view chunk) { out.append(chunk); });
  return out;
}

std::vector<int32_t> recordedBreaks(const TextBuffer& buffer) {
  std::vector<int32_t> out;
  forEachPiece(buffer, [&out](const Piece& p, int32_t start) {
    for (int32_t i = 0; i < p.breaks.count(); ++i) out.push_back(addChecked(start, p.breaks[i]));
  });
  return out;
}

int32_t pieceCount(const TextBuffer& buffer) {
  return addChecked(buffer.leftPieces.size(), buffer.rightPieces.size());
}

void checkInvariants(const TextBuffer& buffer) {
  int64_t leftLength = 0;
  int64_t leftBreaks = 0;
  for (const Piece& p : buffer.leftPieces) {
    leftLength += p.text.length();
    leftBreaks += p.breaks.count();
  }
  if (leftLength != buffer.gapIdx) throw FailError("gapIdx is not the sum of the left lengths");
  if (leftBreaks != buffer.gapLine) {
    throw FailError("gapLine is not the sum of the left break counts");
  }
  int64_t length = leftLength;
  for (const Piece& p : buffer.rightPieces) length += p.text.length();
  if (length > std::numeric_limits<int32_t>::max()) {
    throw FailError("the text is longer than 2147483647 bytes");
  }
  auto checkPiece = [](const Piece& p) {
    int64_t previous = -1;
    for (int32_t i = 0; i < p.breaks.count(); ++i) {
      const int32_t b = p.breaks[i];
      if (b < 0 || b >= p.text.length()) throw FailError("a line break lies outside its piece");
      if (b <= previous) throw FailError("a line break vector is not strictly ascending");
      previous = b;
    }
  };
  for (const Piece& p : buffer.leftPieces) checkPiece(p);
  for (const Piece& p : buffer.rightPieces) checkPiece(p);
}

}  // namespace modal
