// TextCursor: reads the bytes of a TextBuffer around a position, walking the
// pieces forwards or backwards in O(1) amortised per byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "buffer/text_buffer.hpp"

namespace modal {

/// A position in the text of a buffer, from which bytes are read and to
/// which the cursor steps one byte at a time. The position may lie outside
/// the text (before 0 or at or beyond the end); reading there raises
/// SubscriptError, stepping does not. The cursor keeps a pointer to the
/// buffer, which must outlive it and is never changed.
class TextCursor {
 public:
  /// A cursor at `position`. Costs O(pieces between the gap and position),
  /// so it is cheap right after moveGapToIdx(buffer, position).
  TextCursor(const TextBuffer& buffer, int32_t position);

  /// The position in the whole text.
  int32_t position() const noexcept { return position_; }
  /// True when there is a byte at position (0 <= position < length).
  bool valid() const noexcept;
  /// The byte at position; raises SubscriptError when !valid().
  unsigned char get() const;
  /// Steps to position + 1; raises OverflowError at INT32_MAX.
  void next();
  /// Steps to position - 1; raises OverflowError at INT32_MIN.
  void prev();
  /// The bytes from position to the end of the piece that holds it; empty
  /// when !valid(). Never empty when valid().
  std::string_view ahead() const noexcept;
  /// The bytes of the current piece before position (towards its start);
  /// empty when the position is outside the text or first in its piece.
  std::string_view behind() const noexcept;
  /// Steps forward by k bytes (k >= 0); the step may cross pieces.
  void advance(int32_t k);
  /// Steps backward by k bytes (k >= 0); the step may cross pieces.
  void retreat(int32_t k);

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
  const TextBuffer* buffer_;
  int32_t position_;
  // The remaining members (the piece that holds the position, the offset in
  // it, and the trail of pieces passed on the current side of the gap) are
  // the implementation's own.
};

/// The byte at position i of the text (a convenience over TextCursor; O(pieces
/// between the gap and i)); raises SubscriptError outside the text.
unsigned char charAt(const TextBuffer& buffer, int32_t i);

}  // namespace modal
