// PieceSeq: an immutable sequence of pieces, one side of a TextBuffer.
//
// A PieceSeq is a run of consecutive pieces of a shared persistent tree
// (see piece_tree.hpp), read in tree order or in reverse. Both sides of a
// buffer are runs of the same tree: the right side reads it forward from
// the gap, the left side backward from the gap (nearest first). So moving
// the gap over pieces that do not join changes no node at all, and copying
// a side is one reference.
//
// head, tail, size and reverse cost O(1) or one descent; cons costs
// O(log pieces) and shares every node off its path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "modal/base/list.hpp"
#include "modal/buffer/piece.hpp"
#include "modal/buffer/piece_tree.hpp"

namespace modal {

class PieceSeq {
 public:
  /// Reads the pieces in sequence order; walks each leaf's array in place.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Piece;
    using difference_type = std::ptrdiff_t;
    using pointer = const Piece*;
    using reference = const Piece&;

    iterator() = default;
    reference operator*() const noexcept { return spot_.leaf->pieceArray()[index_ - spot_.first]; }
    pointer operator->() const noexcept { return &**this; }
    iterator& operator++() noexcept {
      index_ += step_;
      if (--remaining_ > 0 && (index_ < spot_.first || index_ >= spot_.first + spot_.leaf->count)) {
        spot_ = detail::leafOf(root_, index_);
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.remaining_ == b.remaining_;
    }

   private:
    friend class PieceSeq;
    const detail::TreeNode* root_ = nullptr;
    detail::LeafSpot spot_;
    int32_t index_ = 0;
    int32_t remaining_ = 0;
    int32_t step_ = 1;
  };
  using const_iterator = iterator;
  using value_type = Piece;

  /// The empty sequence.
  PieceSeq() noexcept = default;
  /// The given pieces in that order.
  PieceSeq(std::initializer_list<Piece> pieces);
  /// The pieces of `pieces` in that order.
  explicit PieceSeq(const std::vector<Piece>& pieces);
  /// The pieces of `list` in list order.
  explicit PieceSeq(const List<Piece>& list);

  /// True when the sequence holds no piece.
  bool empty() const noexcept { return count_ == 0; }
  /// The number of pieces.
  int32_t size() const noexcept { return count_ < 0 ? -count_ : count_; }
  /// The first piece; raises SubscriptError when empty.
  const Piece& head() const;
  /// The sequence without its first piece, sharing every node; raises
  /// SubscriptError when empty.
  PieceSeq tail() const;
  /// The same pieces in the opposite order, sharing every node.
  PieceSeq reverse() const noexcept;
  /// Piece i (from the first); raises SubscriptError outside 0 .. size() - 1.
  const Piece& at(int32_t i) const;

  /// True when both hold the same pieces as the same slices, none copied or
  /// joined: O(1) when both are the same run of the same tree, else O(size).
  bool sameNodes(const PieceSeq& other) const noexcept;

  iterator begin() const noexcept;
  iterator end() const noexcept { return iterator(); }

  /// `piece` in front of `seq`; O(log pieces).
  friend PieceSeq cons(const Piece& piece, const PieceSeq& seq);

  // The representation, for the buffer's own operations.
  /// The run [from, from + size) of `root`, read backward when `reversed`.
  PieceSeq(detail::TreeRef root, int32_t from, int32_t size, bool reversed) noexcept
      : root_(std::move(root)), from_(from), count_(reversed && size > 1 ? -size : size) {}
  const detail::TreeRef& root() const noexcept { return root_; }
  /// The tree index of the first piece of the run (in tree order).
  int32_t from() const noexcept { return from_; }
  /// True when the sequence reads its run backward (only when size() > 1).
  bool reversed() const noexcept { return count_ < 0; }

 private:
  // Tree index of sequence element i.
  int32_t treeIndex(int32_t i) const noexcept {
    return count_ < 0 ? from_ - count_ - 1 - i : from_ + i;
  }

  detail::TreeRef root_;
  int32_t from_ = 0;
  // The number of pieces, negated when the run is read backward: one word
  // less in every buffer a history keeps.
  int32_t count_ = 0;
};

}  // namespace modal
