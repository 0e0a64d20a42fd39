// Insertion and deletion anywhere in a text, on buffers and on editor states.
//
// Line breaks stay exact: the breaks of inserted text are computed as
// fromString computes them, and a "\r" and a "\n" that an edit brings
// together (one break, at the "\r") or splits apart (two breaks) are
// recorded as the whole new text would record them, provided the buffer's
// vectors described its text before the edit. (Where they did not, the
// vectors away from the edit are kept as they were; only the "\n" right
// after the edit is looked at again.) The piece that holds such a "\n" is
// cut after it, so that its one-byte piece carries the new vector.
//
// Where the bytes go: an insertion appends its bytes to the append-only
// storage of the piece before the gap when that piece ends at the storage's
// used end and the storage has room (buffer/piece.hpp gives the rule that
// keeps old states intact), and the positions of its line breaks to the
// append-only storage of that piece's breaks under the same rule (a piece
// without breaks gets them in append-only storage); then that piece grows
// in place. Where it cannot, but it and the text hold at most 64 bytes
// together (typing after a backspace, or where a cut or an erasure left the
// gap), both are copied into the calling thread's current block of
// append-only storage as one piece that takes its place, so that the text
// gains no piece. Otherwise the bytes go to that block as a piece of their
// own, and its breaks to the thread's block of break positions. So typing,
// one byte after the other where the last one ended, costs O(1) per byte in
// time and memory whatever the text's size, line breaks included. Gap moves
// still join the pieces they pass by the join rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/editor_state.hpp"

namespace modal {

/// The text with `text` inserted before byte `idx`. The gap moves to idx and
/// the inserted bytes end up left of it, so that the next insertion at
/// idx + text.size() needs no gap move. Inserting nothing returns `buffer`
/// as it is. Raises SubscriptError unless 0 <= idx <= textLength(buffer),
/// SizeError when the text would exceed 2147483647 bytes.
TextBuffer insertText(const TextBuffer& buffer, int32_t idx, std::string_view text);

/// The text without the `count` bytes from `start`: a gap move to start,
/// then deleteRange, so that the gap ends at start. (A run that ends at the
/// gap inside the piece before it, a backspace, is cut from that piece
/// directly, with the same result.) Deleting nothing (count == 0) returns
/// `buffer` as it is. Raises SubscriptError unless 0 <= start, 0 <= count
/// and start + count <= textLength(buffer).
TextBuffer eraseText(const TextBuffer& buffer, int32_t start, int32_t count);

/// The text with the `count` bytes from `start` replaced by `text`: the
/// text, breaks and pieces of insertText(eraseText(buffer, start, count),
/// start, text), made in one change where the erased bytes lie inside one
/// piece away from the gap. Raises SubscriptError unless 0 <= start,
/// 0 <= count and start + count <= textLength(buffer), SizeError when the
/// text would exceed 2147483647 bytes.
TextBuffer replaceText(const TextBuffer& buffer, int32_t start, int32_t count,
                       std::string_view text);

/// insertText on the state's buffer; the cursor ends after the inserted
/// text (idx + text.size()).
EditorState insertText(const EditorState& state, int32_t idx, std::string_view text);

/// The same on a state given up. Typing at the gap then grows the piece
/// before it in the state itself where detail::insertInPlace allows (no
/// reference taken or dropped); elsewhere it is the insertion above. Either
/// way the result is the one the insertion above gives, field for field and
/// piece for piece.
EditorState insertText(EditorState&& state, int32_t idx, std::string_view text);

/// eraseText on the state's buffer; the cursor ends at `start`.
EditorState eraseText(const EditorState& state, int32_t start, int32_t count);

/// replaceText on the state's buffer; the cursor ends after the new text
/// (start + text.size()).
EditorState replaceText(const EditorState& state, int32_t start, int32_t count,
                        std::string_view text);

namespace detail {
/// insertText(state, state.buffer.gapIdx, text) made in `state` itself,
/// where that gives the same state as the copy: `text` is not empty and
/// holds no "\r" or "\n", the piece before the gap is the left edge, no
/// other value holds it, and it grows in place (the rule above), and a "\n"
/// after the gap does not follow a "\r" there. True when done; false, with
/// `state` unchanged, otherwise (the caller then makes the copy). O(text).
bool insertInPlace(EditorState& state, std::string_view text);
}  // namespace detail

}  // namespace modal
