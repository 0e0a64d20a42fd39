// TextCursor: reads the bytes of a TextBuffer around a position, walking the
// pieces forwards or backwards in O(1) amortised per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal {

class TextCursor;

namespace detail {
// Where a gap move to the cursor's position (made on the buffer the cursor
// reads) finds its target, as the move's own search would: the cursor's
// piece, its index as the fused tree indexes the buffer's pieces, the sums
// before it, and (for a buffer without edges) its leaf; for a move left
// (toLeft) or right. False when the cursor cannot tell: it has moved on to
// another piece since it was made, reads a tree of its own, stands outside
// the text, or (for a move right) on the first byte of its piece.
bool movePlaceOf(const TextCursor& t, bool toLeft, Place& out) noexcept;
}  // namespace detail

/// A position in the text of a buffer, from which bytes are read and to
/// which the cursor steps one byte at a time. The position may lie outside
/// the text (before 0 or at or beyond the end); reading there raises
/// SubscriptError, stepping does not.
///
/// The cursor keeps pointers into the buffer's pieces. It stays
/// valid as long as that buffer object lives and is neither assigned to nor
/// given up (moved from); no operation on buffers changes one (they return
/// new buffers), so only destroying, overwriting or giving up the buffer
/// object invalidates the cursor. (An edit of a state given up may grow the
/// piece before its gap in place, see insertText on an EditorState&&.)
/// Binding to a temporary buffer is refused at compile time. (For a buffer
/// whose sides are not two runs of one tree, the cursor reads a tree of its
/// own: piece() then lives as long as the cursor.)
class TextCursor {
 public:
  /// A cursor at `position`. Costs one descent of the buffer's tree (up to
  /// three when the buffer holds edges at its gap, none on an edge), and no
  /// heap allocation (unless the buffer's sides are not two runs of one
  /// tree: then O(pieces), for a tree of its own).
  TextCursor(const TextBuffer& buffer, int32_t position);
  /// A temporary would die before the cursor: refused.
  TextCursor(TextBuffer&& buffer, int32_t position) = delete;

  /// The position in the whole text.
  int32_t position() const noexcept { return position_; }
  /// True when there is a byte at position (0 <= position < length).
  bool valid() const noexcept { return hasAnchor_ && overshoot_ == 0; }
  /// The byte at position; raises SubscriptError when !valid().
  unsigned char get() const {
    if (!valid()) throwSubscript();
    return static_cast<unsigned char>(piece_->text.view()[static_cast<std::size_t>(offset_)]);
  }
  /// Steps to position + 1; raises OverflowError at INT32_MAX.
  void next();
  /// Steps to position - 1; raises OverflowError at INT32_MIN.
  void prev();
  /// The bytes from position to the end of the piece that holds it; empty
  /// when !valid(). Never empty when valid().
  std::string_view ahead() const noexcept {
    if (!valid()) return {};
    return piece_->text.view().substr(static_cast<std::size_t>(offset_));
  }
  /// The bytes of the current piece before position (towards its start);
  /// empty when the position is outside the text or first in its piece.
  std::string_view behind() const noexcept {
    if (!valid()) return {};
    return piece_->text.view().substr(0, static_cast<std::size_t>(offset_));
  }
  /// Steps forward by k bytes (k >= 0); the step may cross pieces. Inline
  /// while it stays in the piece (k < ahead().size()), as most steps of the
  /// scans do.
  void advance(int32_t k) {
    if (k >= 0 && valid() && k < piece_->text.length() - offset_) {
      position_ = addChecked(position_, k);
      offset_ += k;
      return;
    }
    advanceAcross(k);
  }
  /// Steps backward by k bytes (k >= 0); the step may cross pieces. Inline
  /// while it stays in the piece (k <= behind().size()).
  void retreat(int32_t k) {
    if (k >= 0 && valid() && k <= offset_) {
      // Inside the piece, which starts at or after 0.
      offset_ -= k;
      position_ -= k;
      return;
    }
    retreatAcross(k);
  }
  /// Steps forward by ahead().size() bytes, onto the first byte of the next
  /// piece or to the end of the text: what advance(ahead().size()) does, in
  /// one step for the scans that read a text piece by piece. Raises
  /// SubscriptError when !valid().
  void toNextPiece();
  /// Looks for byte `ch` in the next `limit` bytes from the position (its
  /// own byte first): true when found (the cursor then on it); false when
  /// `limit` bytes were passed (the cursor that far on) or the text ended
  /// first (the cursor at its end, !valid()). What a loop of ahead(),
  /// memchr and toNextPiece() does, with the pieces read ahead in one walk.
  bool findForward(unsigned char ch, int64_t limit);

  /// The piece that holds the position; raises SubscriptError when !valid().
  const Piece& piece() const;
  /// The offset of the position in piece(); raises SubscriptError when
  /// !valid().
  int32_t offset() const;
  /// The pieces before piece(), nearest first, as the line queries take
  /// them: a run of the buffer's tree, read backward (or the buffer's left
  /// side, on its right edge). Past the edges of a buffer that has them,
  /// the cursor puts them into a tree of its own first (O(log pieces)).
  /// Raises SubscriptError when !valid().
  PieceSeq piecesBefore() const;

 private:
  // A leaf with its parent and its index there (parent null: none, or not
  // known yet), so that a walk steps to the leaf beside it through the
  // parent's array rather than by a descent from the root.
  struct LeafWalk {
    detail::LeafSpot spot;
    const detail::TreeNode* parent = nullptr;
    int32_t child = 0;
    const detail::TreeNode* grand = nullptr;  // the parent's parent (null: none, or not known)
    int32_t parentChild = 0;                  // the parent's index in grand
  };

  // Anchors on the byte at position_ (or the nearest end byte) of a text
  // of `total` bytes that is the tree's pieces alone.
  void anchor(int64_t total);
  // Anchors on it where the text is the tree's pieces around the gap's
  // edges, which start at byte edgeStart; false (the cursor not anchored)
  // when the left run turns out to hold fewer bytes than that.
  bool anchorAroundEdges(const detail::GapForm& g, detail::Sums edgeStart, int64_t treeBytes);
  void setAnchor(int64_t target, detail::Sums start);
  friend bool detail::movePlaceOf(const TextCursor& t, bool toLeft, detail::Place& out) noexcept;
  void advanceAcross(int32_t k);
  void retreatAcross(int32_t k);
  bool stepForwardPiece();
  bool stepBackwardPiece();
  detail::Sums descendBy(LeafWalk& walk, int64_t target, bool byBytes) const noexcept;
  void descend(LeafWalk& walk, int32_t i) const noexcept;
  int32_t descendToByte(LeafWalk& walk, int64_t target, detail::Sums& start) const noexcept;
  // Piece i of the tree: inline while it lies in walk's leaf, as most steps
  // of a walk find it; pieceAway otherwise.
  const Piece& pieceOn(LeafWalk& walk, int32_t i) const noexcept {
    const detail::LeafSpot& s = walk.spot;
    if (s.leaf != nullptr && i >= s.first && i < s.first + s.leaf->count) {
      return s.leaf->pieceArray()[i - s.first];
    }
    return pieceAway(walk, i);
  }
  const Piece& pieceAway(LeafWalk& walk, int32_t i) const noexcept;
  // Asks for the bytes of the pieces ahead of the anchor, piece i, on a
  // walk in `direction` (1 or -1), before the walk reads them.
  void prefetchAhead(int32_t i, int32_t direction) noexcept;
  // The piece in slot s, moving `walk` when it is one of the tree's.
  const Piece& slotPiece(int32_t s, LeafWalk& walk) const noexcept {
    if (s < edgeSlot_) return pieceOn(walk, s);
    if (s - edgeSlot_ < edges_) return *edge_[s - edgeSlot_];
    return pieceOn(walk, s - edges_ + skip_);
  }

  // A tree of the buffer's pieces, made only when the buffer's sides are not
  // runs of one tree; otherwise the cursor reads the buffer's own.
  detail::TreeRef owned_;
  const detail::TreeNode* root_ = nullptr;
  // The text's pieces in order, as slots: the tree's pieces before the
  // gap's edges (slots 0 .. edgeSlot_ - 1), the edges_ edge pieces, then
  // the tree's pieces from edgeSlot_ + skip_ on. Without edges and without
  // pieces left out of the runs, edgeSlot_ lies past every slot and the
  // slots are the tree's indices.
  const Piece* edge_[2] = {nullptr, nullptr};
  const PieceSeq* left_ = nullptr;  // the buffer's left side, when it has edges
  int32_t edgeSlot_ = std::numeric_limits<int32_t>::max();
  int32_t edges_ = 0;
  int32_t skip_ = 0;
  int32_t slots_ = 0;
  int32_t gap_ = 0;  // the number of left pieces
  int32_t position_;
  // The anchor is the byte of the text nearest to position_ (the byte at
  // position_ when it is inside the text): slot index_ (never an empty
  // piece), which starts at start_ and, when a tree piece, lies in the leaf
  // walk_, at offset offset_. overshoot_ is position_ minus the anchor's
  // position: 0 inside the text, < 0 before it, > 0 after it.
  bool hasAnchor_ = false;
  const Piece* piece_ = nullptr;
  LeafWalk walk_;
  int32_t index_ = 0;
  int32_t start_ = 0;
  int32_t offset_ = 0;
  int64_t overshoot_ = 0;
  // The line breaks before slot linesSlot_, the anchor's when the cursor
  // was made (-1: none).
  int64_t linesBefore_ = 0;
  int32_t linesSlot_ = -1;
  // What prefetchAhead asked for: the slots after the anchor's through
  // fetched_ on a walk in fetchDirection_ (0: none yet), aheadBytes_ bytes
  // in all; fetched_ lies in the leaf of fetchWalk_, and its bytes end (in
  // the walk's direction) at fetchEdge_, fetchLength_ of them.
  LeafWalk fetchWalk_;
  int64_t fetched_ = 0;
  int64_t aheadBytes_ = 0;
  const char* fetchEdge_ = nullptr;
  int32_t fetchLength_ = 0;
  int8_t fetchDirection_ = 0;
};

/// The byte at position i of the text (a convenience over TextCursor; O(pieces
/// between the gap and i)); raises SubscriptError outside the text.
unsigned char charAt(const TextBuffer& buffer, int32_t i);

}  // namespace modal
