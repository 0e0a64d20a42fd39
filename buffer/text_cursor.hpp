// TextCursor: reads the bytes of a TextBuffer around a position, walking the
// pieces forwards or backwards in O(1) amortised per byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// A position in the text of a buffer, from which bytes are read and to
/// which the cursor steps one byte at a time. The position may lie outside
/// the text (before 0 or at or beyond the end); reading there raises
/// SubscriptError, stepping does not.
///
/// The cursor keeps a pointer to the buffer and into its pieces. It stays
/// valid as long as that buffer object lives and is not assigned to; no
/// operation on buffers changes one (they return new buffers), so only
/// destroying or overwriting the buffer object invalidates the cursor.
/// Binding to a temporary buffer is refused at compile time.
class TextCursor {
 public:
  /// A cursor at `position`. Costs O(pieces between the gap and position),
  /// so it is cheap right after moveGapToIdx(buffer, position).
  TextCursor(const TextBuffer& buffer, int32_t position);
  /// A temporary would die before the cursor: refused.
  TextCursor(TextBuffer&& buffer, int32_t position) = delete;

  /// The position in the whole text.
  int32_t position() const noexcept { return position_; }
  /// True when there is a byte at position (0 <= position < length).
  bool valid() const noexcept { return hasAnchor_ && overshoot_ == 0; }
  /// The byte at position; raises SubscriptError when !valid().
  unsigned char get() const;
  /// Steps to position + 1; raises OverflowError at INT32_MAX.
  void next();
  /// Steps to position - 1; raises OverflowError at INT32_MIN.
  void prev();
  /// The bytes from position to the end of the piece that holds it; empty
  /// when !valid(). Never empty when valid().
  std::string_view ahead() const noexcept {
    if (!valid()) return {};
    return pieceAt(j_).text.view().substr(static_cast<std::size_t>(offset_));
  }
  /// The bytes of the current piece before position (towards its start);
  /// empty when the position is outside the text or first in its piece.
  std::string_view behind() const noexcept;
  /// Steps forward by k bytes (k >= 0); the step may cross pieces.
  void advance(int32_t k);
  /// Steps backward by k bytes (k >= 0); the step may cross pieces.
  void retreat(int32_t k);
  /// Steps forward by ahead().size() bytes, onto the first byte of the next
  /// piece or to the end of the text: what advance(ahead().size()) does, in
  /// one step for the scans that read a text piece by piece. Raises
  /// SubscriptError when !valid().
  void toNextPiece();

  /// The piece that holds the position; raises SubscriptError when !valid().
  const Piece& piece() const;
  /// The offset of the position in piece(); raises SubscriptError when
  /// !valid().
  int32_t offset() const;
  /// The pieces before piece(), nearest first, as the line queries take
  /// them: a tail of leftPieces, with the right pieces passed consed on.
  /// Raises SubscriptError when !valid().
  List<Piece> piecesBefore() const;

 private:
  // A non-empty piece reached so far, with the position of its first byte.
  // Left entries also keep their list node, so that the pieces before them
  // are a shared tail of leftPieces.
  struct RightEntry {
    const Piece* piece;
    int32_t start;
  };
  struct LeftEntry {
    List<Piece> node;  // node.head() is the piece
    int32_t start;
  };

  const Piece& pieceAt(int32_t j) const {
    return j >= 0 ? *right_[static_cast<std::size_t>(j)].piece
                  : left_[static_cast<std::size_t>(-j - 1)].node.head();
  }
  int32_t startAt(int32_t j) const;
  bool fetchRight();
  bool fetchLeft();
  void refillRight();
  void refillLeft();
  bool stepForwardPiece();
  bool stepBackwardPiece();

  const TextBuffer* buffer_;
  int32_t position_;
  // Pieces visited on each side of the gap, nearest to the gap first; the
  // iterators name the next piece to visit. Entries stay valid because the
  // buffer's nodes never change. A walk away from the gap keeps only the
  // last pieces it passed, so that a long scan needs neither memory nor
  // copies in proportion to its length: the *Skipped_ flags say that pieces
  // between the gap and the first entry are not recorded. Stepping back
  // over that first entry records them all from the gap (refill*), once:
  // after that the side keeps every entry (*KeepAll_), so that no walk pays
  // for a refill twice.
  std::vector<RightEntry> right_;
  std::vector<LeftEntry> left_;
  bool rightSkipped_ = false;
  bool leftSkipped_ = false;
  bool rightKeepAll_ = false;
  bool leftKeepAll_ = false;
  List<Piece>::iterator nextRight_;
  List<Piece> nextLeft_;
  // The anchor is the byte of the text nearest to position_ (the byte at
  // position_ when it is inside the text): entry j_ (j_ >= 0: right_[j_],
  // j_ < 0: left_[-j_ - 1]) at offset offset_. overshoot_ is position_ minus
  // the anchor's position: 0 inside the text, < 0 before it, > 0 after it.
  bool hasAnchor_ = false;
  int32_t j_ = 0;
  int32_t offset_ = 0;
  int64_t overshoot_ = 0;
};

/// The byte at position i of the text (a convenience over TextCursor; O(pieces
/// between the gap and i)); raises SubscriptError outside the text.
unsigned char charAt(const TextBuffer& buffer, int32_t i);

}  // namespace modal
