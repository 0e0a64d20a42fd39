/*
 * Builds, shortens, reverses, indexes and compares sequences that are a run of a shared tree plus
 * at most one edge piece. Every operation returns a new value and leaves its operands unchanged;
 * the constructors keep two normal forms that the rest relies on: a run of fewer than two pieces
 * is never marked reversed, and an edge beside an empty run counts as first. Lookups test the edge
 * before they map a position to a tree index.
 */
#include "modal/buffer/piece_seq.hpp"

#include "modal/base/checked.hpp"

namespace modal {

namespace {

PieceSeq wholeTree(const detail::TreeRef& root) {
  return PieceSeq(root, 0, root.pieces(), false);
}

// Same slice: the same bytes of the same storage and the same breaks slice.
bool sameSlice(const Piece& a, const Piece& b) noexcept {
  // Empty texts have a null view, so two of them match whatever storage they hold.
  if (a.text.view().data() != b.text.view().data() || a.text.length() != b.text.length()) {
    return false;
  }
  if (a.breaks.count() != b.breaks.count()) return false;
  // The emptiness test must come first: breaks[0] raises on an empty slice, and this function is
  // noexcept.
  return a.breaks.empty() || (a.breaks.sharesStorageWith(b.breaks) && a.breaks[0] == b.breaks[0]);
}

}  // namespace

PieceSeq::PieceSeq(std::initializer_list<Piece> pieces)
    : PieceSeq(wholeTree(detail::buildTree(pieces.begin(), lengthOf(pieces.size())))) {}

PieceSeq::PieceSeq(const std::vector<Piece>& pieces)
    : PieceSeq(wholeTree(detail::buildTree(pieces.data(), lengthOf(pieces.size())))) {}

PieceSeq::PieceSeq(const List<Piece>& list)
    : PieceSeq(std::vector<Piece>(list.begin(), list.end())) {}

PieceSeq::PieceSeq(const detail::TreeNode* root, int32_t from, int32_t size, bool reversed,
                   Piece edge, bool edgeLast)
    : ptr_(reinterpret_cast<std::uintptr_t>(
               detail::makeEdgeBlock(std::move(edge), detail::TreeRef::share(root))) |
           kEdge | (edgeLast && size > 0 ? kEdgeLast : 0)),
      from_(from),
      count_(reversed && size > 1 ? -size : size) {}

PieceSeq PieceSeq::tail() const {
  if (empty()) throwSubscript();
  if ((ptr_ & kEdge) != 0 && !edgeLast()) return run();
  const int32_t n = runSize() - 1;
  // A reversed run starts at its highest index, so shortening it leaves from_ alone: from_ 3 with
  // 4 pieces reads 6, 5, 4, 3, and its tail reads 5, 4, 3.
  const int32_t from = reversed() ? from_ : from_ + 1;
  if ((ptr_ & kEdge) != 0) return PieceSeq(tree(), from, n, reversed(), block()->piece, true);
  return PieceSeq(tree(), from, n, reversed());
}

PieceSeq PieceSeq::reverse() const noexcept {
  PieceSeq out(*this);
  if (runSize() > 1) out.count_ = -out.count_;
  // A lone edge keeps its tag clear, since tail, at and begin take a last edge to follow a
  // non-empty run.
  if ((ptr_ & kEdge) != 0 && count_ != 0) out.ptr_ ^= kEdgeLast;
  return out;
}

const Piece& PieceSeq::at(int32_t i) const {
  checkIndex(i, size());
  if ((ptr_ & kEdge) != 0) {
    if (!edgeLast()) {
      if (i == 0) return block()->piece;
      --i;
    } else if (i == runSize()) {
      return block()->piece;
    }
  }
  return detail::pieceAt(tree(), treeIndex(i));
}

bool PieceSeq::sameNodes(const PieceSeq& other) const noexcept {
  if (size() != other.size()) return false;
  if (empty()) return true;
  if (tree() == other.tree() && from_ == other.from_ && count_ == other.count_) {
    const Piece* e = edge();
    const Piece* o = other.edge();
    if (e == nullptr && o == nullptr) return true;
    if (e != nullptr && o != nullptr && edgeLast() == other.edgeLast() && sameSlice(*e, *o)) {
      return true;
    }
  }
  // Differing trees or edges don't settle the answer: one sequence may hold as its edge a piece
  // that the other holds in its tree.
  auto a = begin();
  for (auto b = other.begin(); b != other.end(); ++a, ++b) {
    if (!sameSlice(*a, *b)) return false;
  }
  return true;
}

PieceSeq::iterator PieceSeq::begin() const noexcept {
  iterator it;
  if (empty()) return it;
  it.root_ = tree();
  it.remaining_ = size();
  it.run_ = runSize();
  it.step_ = reversed() ? -1 : 1;
  if (it.run_ > 0) it.index_ = treeIndex(0);
  if ((ptr_ & kEdge) != 0) {
    it.edge_ = &block()->piece;
    it.onEdge_ = !edgeLast();
    // The leaf is looked up only when the iterator steps off the edge, so a lone edge never causes
    // a lookup in an empty run.
    if (it.onEdge_) return it;
  }
  it.spot_ = detail::leafOf(it.root_, it.index_);
  return it;
}

PieceSeq cons(const Piece& piece, const PieceSeq& seq) {
  // The sum is discarded; the call is made for its overflow check, before anything is built.
  addChecked(seq.size(), 1);
  const int32_t runSize = seq.runSize();
  if (seq.edge() == nullptr) {
    // The piece becomes the first edge; the run stays as it is.
    return PieceSeq(seq.tree(), seq.from_, runSize, seq.reversed(), piece, false);
  }
  // A first edge goes into the tree at the run's front and the new piece
  // becomes the edge; before a last edge, the new piece goes into the tree.
  const bool last = seq.edgeLast();
  const Piece& into = last ? piece : *seq.edge();
  if (runSize == 0) return PieceSeq(detail::buildTree(&into, 1), 0, 1, false, piece, false);
  // The run's front is its first tree index, or its last when read backward.
  const int32_t at = seq.reversed() ? seq.from_ + runSize : seq.from_;
  const detail::TreeRef t = detail::spliceTree(seq.treeRef(), at, at, &into, 1);
  return PieceSeq(t, seq.from_, runSize + 1, seq.reversed(), last ? *seq.edge() : piece, last);
}

}  // namespace modal
