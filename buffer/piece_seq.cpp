#include "modal/buffer/piece_seq.hpp"

#include "modal/base/checked.hpp"

namespace modal {

namespace {

PieceSeq wholeTree(detail::TreeRef root) {
  const int32_t n = root.pieces();
  return PieceSeq(std::move(root), 0, n, false);
}

// Same slice: the same bytes of the same storage and the same breaks slice.
bool sameSlice(const Piece& a, const Piece& b) noexcept {
  if (a.text.view().data() != b.text.view().data() || a.text.length() != b.text.length()) {
    return false;
  }
  if (a.breaks.count() != b.breaks.count()) return false;
  return a.breaks.empty() || (a.breaks.sharesStorageWith(b.breaks) && a.breaks[0] == b.breaks[0]);
}

}  // namespace

PieceSeq::PieceSeq(std::initializer_list<Piece> pieces)
    : PieceSeq(wholeTree(detail::buildTree(pieces.begin(), lengthOf(pieces.size())))) {}

PieceSeq::PieceSeq(const std::vector<Piece>& pieces)
    : PieceSeq(wholeTree(detail::buildTree(pieces.data(), lengthOf(pieces.size())))) {}

PieceSeq::PieceSeq(const List<Piece>& list)
    : PieceSeq(std::vector<Piece>(list.begin(), list.end())) {}

const Piece& PieceSeq::head() const {
  if (empty()) throwSubscript();
  return detail::pieceAt(root_.get(), treeIndex(0));
}

PieceSeq PieceSeq::tail() const {
  if (empty()) throwSubscript();
  const int32_t n = size() - 1;
  return reversed() ? PieceSeq(root_, from_, n, true) : PieceSeq(root_, from_ + 1, n, false);
}

PieceSeq PieceSeq::reverse() const noexcept {
  return PieceSeq(root_, from_, size(), !reversed());
}

const Piece& PieceSeq::at(int32_t i) const {
  checkIndex(i, size());
  return detail::pieceAt(root_.get(), treeIndex(i));
}

bool PieceSeq::sameNodes(const PieceSeq& other) const noexcept {
  if (size() != other.size()) return false;
  if (empty()) return true;
  if (root_.get() == other.root_.get() && from_ == other.from_ && count_ == other.count_) {
    return true;
  }
  auto a = begin();
  for (auto b = other.begin(); b != other.end(); ++a, ++b) {
    if (!sameSlice(*a, *b)) return false;
  }
  return true;
}

PieceSeq::iterator PieceSeq::begin() const noexcept {
  iterator it;
  if (empty()) return it;
  it.root_ = root_.get();
  it.index_ = treeIndex(0);
  it.spot_ = detail::leafOf(it.root_, it.index_);
  it.remaining_ = size();
  it.step_ = reversed() ? -1 : 1;
  return it;
}

PieceSeq cons(const Piece& piece, const PieceSeq& seq) {
  if (seq.empty()) return PieceSeq(detail::buildTree(&piece, 1), 0, 1, false);
  const int32_t n = addChecked(seq.size(), 1);
  if (seq.reversed()) {
    const int32_t at = seq.from_ + seq.size();
    return PieceSeq(detail::spliceTree(seq.root_, at, at, &piece, 1), seq.from_, n, true);
  }
  return PieceSeq(detail::spliceTree(seq.root_, seq.from_, seq.from_, &piece, 1), seq.from_, n,
                  false);
}

}  // namespace modal
