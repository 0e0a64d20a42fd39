// The persistent tree that holds a buffer's pieces (internal to the buffer).
//
// A B+-tree of pieces in text order: leaves hold up to kLeafMax pieces in an
// array, inner nodes up to kInnerMax children; every node but the root holds
// at least half of that, and all leaves lie at the same depth, so the height
// stays below 16 for 2^31 pieces. A node never changes once it is built: an
// update rebuilds the nodes on the paths it touches and shares all others,
// so keeping an old tree costs only the nodes that differ.
//
// Each node caches what the buffer's queries need: its piece count, byte
// count and break count (positions, lines and piece indices are found by
// one descent), the sizes of its first and last piece, and whether two
// neighbouring pieces inside it could be joined (so that a gap move skips a
// run where no join can happen in one step).
//
// Why a B+-tree of small arrays rather than a binary tree or a finger tree:
// a leaf of a few pieces is one block that a scan reads in order, a short
// path (four or five nodes for ten thousand pieces) is what an edit copies,
// and split and concatenation keep the same simple invariants. Leaves of 5
// pieces and inner nodes of 8 children keep the copy of a path under 1 KiB
// for ten thousand pieces. A copied inner node shares the children it does
// not change through the node it copies (see TreeNode), so a wider node
// costs little more to copy and makes the path shorter; but every descent
// reads the header of each child it passes, so wider nodes make the
// descents of scans and cursors dearer (16 children slowed `j` over 1 KiB
// pieces measurably). A larger leaf copies more pieces, each with its
// counted storage handles.
//
// Functions below recurse only over the height of a tree (at most
// kMaxHeight levels), never over its width; dropping a tree walks it with a
// fixed-size stack.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "modal/buffer/piece.hpp"

namespace modal::detail {

inline constexpr int32_t kLeafMax = 5;
inline constexpr int32_t kInnerMax = 8;
inline constexpr int32_t kMaxHeight = 32;

/// The size of one piece as the join rule reads it.
struct PieceSize {
  int32_t length = 0;
  int32_t breaks = 0;
};

/// True when pieces of these sizes may be joined: the rule of canJoinPieces
/// on sizes, without its overflow errors (a sum that overflows is too large).
inline bool joinableSizes(PieceSize a, PieceSize b) noexcept {
  return static_cast<int64_t>(a.length) + b.length <= 1024 &&
         static_cast<int64_t>(a.breaks) + b.breaks <= 32;
}

inline PieceSize sizeOf(const Piece& p) noexcept {
  return PieceSize{p.text.length(), p.breaks.count()};
}

/// A node; its elements (Pieces in a leaf, child pointers in an inner node)
/// follow it in the same block.
///
/// An inner node either owns a reference to each of its children, or it is
/// a copy of another inner node, its base, with one child replaced: it then
/// owns only that child (`owned`) and one reference to the base, which keeps
/// the other children alive. Its array still lists every child, so readers
/// see no difference; a path copy then costs two counted references per
/// node instead of one per child. A base is never such a copy itself, so a
/// node keeps at most one older node alive.
struct TreeNode {
  mutable std::atomic<std::size_t> refs{1};
  const TreeNode* base = nullptr;  // inner nodes only: see above
  uint8_t height = 0;              // 0: a leaf
  uint8_t count = 0;               // elements
  uint8_t owned = 0;               // with a base: the one child owned
  bool joinable : 1 = false;
  bool hasEmpty : 1 = false;  // an empty piece lies inside
  int32_t pieces = 0;
  int64_t length = 0;
  int64_t breaks = 0;
  PieceSize first;
  PieceSize last;

  const Piece* pieceArray() const noexcept { return reinterpret_cast<const Piece*>(this + 1); }
  Piece* pieceArray() noexcept { return reinterpret_cast<Piece*>(this + 1); }
  TreeNode* const* children() const noexcept {
    return reinterpret_cast<TreeNode* const*>(this + 1);
  }
  TreeNode** children() noexcept { return reinterpret_cast<TreeNode**>(this + 1); }
};

/// Drops one reference to `node` and frees what it was the last one to.
void releaseNode(const TreeNode* node) noexcept;
/// Gives the node blocks the calling thread keeps for reuse back to the
/// general allocator (nodes come from per-thread pools, see node_pool.hpp).
void releaseCachedTreeNodes() noexcept;

/// A counted handle to a tree (null: the empty tree).
class TreeRef {
 public:
  TreeRef() noexcept = default;
  /// Takes over a reference the caller owns.
  static TreeRef adopt(TreeNode* node) noexcept { return TreeRef(node); }
  /// Adds a reference to `node`.
  static TreeRef share(const TreeNode* node) noexcept {
    if (node != nullptr) node->refs.fetch_add(1, std::memory_order_relaxed);
    return TreeRef(const_cast<TreeNode*>(node));
  }
  TreeRef(const TreeRef& o) noexcept : node_(o.node_) {
    if (node_ != nullptr) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  TreeRef(TreeRef&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
  TreeRef& operator=(const TreeRef& o) noexcept {
    TreeRef copy(o);
    std::swap(node_, copy.node_);
    return *this;
  }
  TreeRef& operator=(TreeRef&& o) noexcept {
    TreeRef moved(std::move(o));
    std::swap(node_, moved.node_);
    return *this;
  }
  ~TreeRef() {
    if (node_ != nullptr) releaseNode(node_);  // inline: most handles a key drops are empty
  }

  const TreeNode* get() const noexcept { return node_; }
  /// Hands the reference to the caller.
  TreeNode* release() noexcept { return std::exchange(node_, nullptr); }
  int32_t pieces() const noexcept { return node_ == nullptr ? 0 : node_->pieces; }

 private:
  explicit TreeRef(TreeNode* node) noexcept : node_(node) {}
  TreeNode* node_ = nullptr;
};

/// One piece held beside a tree, in a counted block of its own: how a
/// buffer keeps the pieces at its gap out of the tree (see PieceSeq), so
/// that an edit at the gap makes this one block and copies no tree path.
/// The block also holds a reference to the tree of the run it stands
/// beside, so that a side stays one pointer and two counts. Immutable once
/// made, except that the sequence holding its only reference may grow the
/// piece in place (PieceSeq::soleFirstEdge): no other value reads it then.
struct EdgeBlock {
  mutable std::atomic<std::size_t> refs{1};
  Piece piece;
  TreeRef tree;
};

/// A block of `piece` beside `tree`, with one reference for the caller.
/// Blocks come from a per-thread pool, like the nodes.
EdgeBlock* makeEdgeBlock(Piece piece, TreeRef tree);
/// Adds a reference to `block`.
inline void shareEdgeBlock(const EdgeBlock* block) noexcept {
  block->refs.fetch_add(1, std::memory_order_relaxed);
}
/// Drops one reference to `block` and frees it (and its share of the tree)
/// when it was the last one.
void releaseEdgeBlock(const EdgeBlock* block) noexcept;

/// Byte and break counts of a run of pieces.
struct Sums {
  int64_t length = 0;
  int64_t breaks = 0;
};

/// A tree of `pieces[0 .. n)` in that order, leaves filled evenly.
TreeRef buildTree(const Piece* pieces, int32_t n);
/// The pieces of `a` followed by those of `b`; O(log) nodes are new.
TreeRef concatTrees(TreeRef a, TreeRef b);
/// The pieces [0, i) and [i, pieces) of `t`.
std::pair<TreeRef, TreeRef> splitTree(const TreeRef& t, int32_t i);
/// `t` with the pieces [a, b) replaced by `repl[0 .. m)`; raises
/// SubscriptError unless 0 <= a <= b <= pieces and m >= 0.
TreeRef spliceTree(const TreeRef& t, int32_t a, int32_t b, const Piece* repl, int32_t m);
/// spliceTree for pieces the caller gives up: those of `repl` may be moved
/// from (a copy costs a counted reference to each of a piece's storages).
TreeRef spliceTreeTaking(const TreeRef& t, int32_t a, int32_t b, Piece* repl, int32_t m);

/// The leaf that holds piece i (0 <= i < pieces), with the index of its
/// first piece.
struct LeafSpot {
  const TreeNode* leaf = nullptr;
  int32_t first = 0;
};
LeafSpot leafOf(const TreeNode* t, int32_t i) noexcept;
inline const Piece& pieceAt(const TreeNode* t, int32_t i) noexcept {
  if (t->height == 0) return t->pieceArray()[i];  // a tree of one leaf
  const LeafSpot s = leafOf(t, i);
  return s.leaf->pieceArray()[i - s.first];
}
/// Piece i of `t`, moving `spot` to its leaf when it lies elsewhere (or is
/// not set), so that a walk over neighbours reads each leaf's array in place.
inline const Piece& pieceIn(const TreeNode* t, LeafSpot& spot, int32_t i) noexcept {
  if (spot.leaf == nullptr || i < spot.first || i >= spot.first + spot.leaf->count) {
    spot = leafOf(t, i);
  }
  return spot.leaf->pieceArray()[i - spot.first];
}

/// The sums of the pieces [0, i).
Sums sumsBefore(const TreeNode* t, int32_t i) noexcept;

/// The first piece whose end (the sum through it of lengths, or of break
/// counts when `byBreaks`) is at least `target`, with the sums before it and
/// its leaf; index == pieces (and no leaf) when there is none.
struct Place {
  int32_t index = 0;
  Sums before;
  LeafSpot spot;
  /// The piece found; only when spot.leaf is set.
  const Piece& piece() const noexcept { return spot.leaf->pieceArray()[index - spot.first]; }
};
Place firstReaching(const TreeNode* t, int64_t target, bool byBreaks) noexcept;

/// The smallest j with lo <= j, j + 1 < hi whose pieces j and j + 1 have
/// joinable sizes, or -1.
int32_t firstJoinablePair(const TreeNode* t, int32_t lo, int32_t hi) noexcept;
/// The largest such j, or -1.
int32_t lastJoinablePair(const TreeNode* t, int32_t lo, int32_t hi) noexcept;

/// True when one of the pieces [lo, hi) is empty.
bool anyEmptyPiece(const TreeNode* t, int32_t lo, int32_t hi) noexcept;

}  // namespace modal::detail
