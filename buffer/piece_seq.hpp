// PieceSeq: an immutable sequence of pieces, one side of a TextBuffer.
//
// A PieceSeq is a run of consecutive pieces of a shared persistent tree
// (see piece_tree.hpp), read in tree order or in reverse, and at most one
// more piece held outside the tree, the edge: first in the sequence, or
// last. Both sides of a buffer are runs of the same tree: the right side
// reads it forward from the gap, the left side backward from the gap
// (nearest first), and each side's edge, when it has one, is its first
// piece, the one at the gap. So moving the gap over pieces that do not join
// changes no node at all, copying a side is one reference, and an edit at
// the gap (a typed byte, a backspace, a cut) makes one edge block instead
// of copying a path of the tree.
//
// The edge lives in a small counted block (detail::EdgeBlock) that also
// holds the run's tree, so that a side stays one pointer and two counts
// (16 bytes) with or without an edge.
//
// head, tail, size and reverse cost O(1) or one descent; cons costs O(1)
// when the sequence has no first edge (the piece becomes the edge), else
// O(log pieces), and shares every node off its path.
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
    reference operator*() const noexcept {
      return onEdge_ ? *edge_ : spot_.leaf->pieceArray()[index_ - spot_.first];
    }
    pointer operator->() const noexcept { return &**this; }
    iterator& operator++() noexcept {
      if (--remaining_ == 0) return *this;
      if (onEdge_) {
        // The first edge read: the run follows.
        onEdge_ = false;
        edge_ = nullptr;
        spot_ = detail::leafOf(root_, index_);
        return *this;
      }
      if (--run_ == 0) {
        onEdge_ = true;  // the last edge
        return *this;
      }
      index_ += step_;
      if (index_ < spot_.first || index_ >= spot_.first + spot_.leaf->count) {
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
    const Piece* edge_ = nullptr;  // the edge still to read, or being read
    int32_t index_ = 0;            // tree index of the run piece read (next)
    int32_t run_ = 0;              // run pieces not yet passed
    int32_t remaining_ = 0;
    int32_t step_ = 1;
    bool onEdge_ = false;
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

  PieceSeq(const PieceSeq& other) noexcept
      : ptr_(share(other.ptr_)), from_(other.from_), count_(other.count_) {}
  /// A moved-from sequence is empty.
  PieceSeq(PieceSeq&& other) noexcept
      : ptr_(std::exchange(other.ptr_, 0)),
        from_(std::exchange(other.from_, 0)),
        count_(std::exchange(other.count_, 0)) {}
  PieceSeq& operator=(const PieceSeq& other) noexcept {
    PieceSeq copy(other);
    swap(copy);
    return *this;
  }
  PieceSeq& operator=(PieceSeq&& other) noexcept {
    PieceSeq moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~PieceSeq() { drop(ptr_); }

  /// True when the sequence holds no piece.
  bool empty() const noexcept { return count_ == 0 && (ptr_ & kEdge) == 0; }
  /// The number of pieces.
  int32_t size() const noexcept { return runSize() + ((ptr_ & kEdge) != 0 ? 1 : 0); }
  /// The first piece; raises SubscriptError when empty.
  const Piece& head() const {
    if (empty()) throwSubscript();
    if ((ptr_ & kEdge) != 0 && !edgeLast()) return block()->piece;
    return detail::pieceAt(tree(), treeIndex(0));
  }
  /// The sequence without its first piece, sharing every node; raises
  /// SubscriptError when empty.
  PieceSeq tail() const;
  /// The same pieces in the opposite order, sharing every node.
  PieceSeq reverse() const noexcept;
  /// Piece i (from the first); raises SubscriptError outside 0 .. size() - 1.
  const Piece& at(int32_t i) const;

  /// True when both hold the same pieces as the same slices, none copied or
  /// joined: O(1) when both are the same run of the same tree with the same
  /// edge, else O(size).
  bool sameNodes(const PieceSeq& other) const noexcept;

  iterator begin() const noexcept;
  iterator end() const noexcept { return iterator(); }

  /// `piece` in front of `seq`: O(1) when `seq` has no first edge, else
  /// O(log pieces).
  friend PieceSeq cons(const Piece& piece, const PieceSeq& seq);

  // The representation, for the buffer's own operations.
  /// The run [from, from + size) of `root`, read backward when `reversed`.
  PieceSeq(const detail::TreeNode* root, int32_t from, int32_t size, bool reversed) noexcept
      : ptr_(share(reinterpret_cast<std::uintptr_t>(root))),
        from_(from),
        count_(reversed && size > 1 ? -size : size) {}
  PieceSeq(const detail::TreeRef& root, int32_t from, int32_t size, bool reversed) noexcept
      : PieceSeq(root.get(), from, size, reversed) {}
  /// The same run with `edge` held beside it: before its first piece, or
  /// after its last when `edgeLast` (and the run is not empty).
  PieceSeq(const detail::TreeNode* root, int32_t from, int32_t size, bool reversed, Piece edge,
           bool edgeLast);
  PieceSeq(const detail::TreeRef& root, int32_t from, int32_t size, bool reversed, Piece edge,
           bool edgeLast)
      : PieceSeq(root.get(), from, size, reversed, std::move(edge), edgeLast) {}
  /// The tree of the run (null for the empty tree).
  const detail::TreeNode* tree() const noexcept {
    return (ptr_ & kEdge) != 0 ? block()->tree.get() : nodeOf(ptr_);
  }
  /// A reference to the tree of the run.
  detail::TreeRef treeRef() const noexcept { return detail::TreeRef::share(tree()); }
  /// The tree index of the first piece of the run (in tree order).
  int32_t from() const noexcept { return from_; }
  /// The number of pieces of the run.
  int32_t runSize() const noexcept { return count_ < 0 ? -count_ : count_; }
  /// True when the sequence reads its run backward (only when runSize() > 1).
  bool reversed() const noexcept { return count_ < 0; }
  /// The piece held beside the run, or null.
  const Piece* edge() const noexcept { return (ptr_ & kEdge) != 0 ? &block()->piece : nullptr; }
  /// True when the edge comes after the run (a reversed side reads so).
  bool edgeLast() const noexcept { return (ptr_ & kEdgeLast) != 0; }
  /// The edge, to be changed in place, when it comes first and this
  /// sequence holds the only reference to its block: no other value can
  /// read it then (a copy of the sequence would hold one more). Null
  /// otherwise. For an edit of a buffer given up.
  Piece* soleFirstEdge() noexcept {
    if ((ptr_ & kTags) != kEdge) return nullptr;
    auto* b = const_cast<detail::EdgeBlock*>(block());
    // As for a drop (see dropReference): one reference, ours, and the
    // acquire load orders our writes after every other holder's last read.
    return b->refs.load(std::memory_order_acquire) == 1 ? &b->piece : nullptr;
  }
  /// The run alone, without the edge.
  PieceSeq run() const noexcept { return PieceSeq(tree(), from_, runSize(), reversed()); }

 private:
  static constexpr std::uintptr_t kEdge = 1;      // ptr_ is an EdgeBlock
  static constexpr std::uintptr_t kEdgeLast = 2;  // the edge follows the run
  static constexpr std::uintptr_t kTags = 3;

  // ptr_ read back as what it points to: the tags live in the low bits
  // that the blocks' alignment leaves free, so the casts are the point.
  static const detail::EdgeBlock* blockOf(std::uintptr_t p) noexcept {
    return reinterpret_cast<const detail::EdgeBlock*>(  // NOLINT(performance-no-int-to-ptr)
        p & ~kTags);
  }
  static const detail::TreeNode* nodeOf(std::uintptr_t p) noexcept {
    return reinterpret_cast<const detail::TreeNode*>(p);  // NOLINT(performance-no-int-to-ptr)
  }
  const detail::EdgeBlock* block() const noexcept { return blockOf(ptr_); }
  static std::uintptr_t share(std::uintptr_t p) noexcept {
    if ((p & kEdge) != 0) {
      detail::shareEdgeBlock(blockOf(p));
    } else if (p != 0) {
      detail::TreeRef::share(nodeOf(p)).release();
    }
    return p;
  }
  static void drop(std::uintptr_t p) noexcept {
    if ((p & kEdge) != 0) {
      detail::releaseEdgeBlock(blockOf(p));
    } else if (p != 0) {  // a moved-from sequence costs no call
      detail::releaseNode(nodeOf(p));
    }
  }
  void swap(PieceSeq& other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(from_, other.from_);
    std::swap(count_, other.count_);
  }
  // Tree index of run element i.
  int32_t treeIndex(int32_t i) const noexcept {
    return count_ < 0 ? from_ - count_ - 1 - i : from_ + i;
  }

  // A tree node, or (kEdge set) an EdgeBlock with the kEdgeLast tag; nodes
  // and blocks are aligned to 8 bytes, which leaves the two tag bits free.
  std::uintptr_t ptr_ = 0;
  int32_t from_ = 0;
  // The number of run pieces, negated when the run is read backward: one
  // word less in every buffer a history keeps.
  int32_t count_ = 0;
};

}  // namespace modal
