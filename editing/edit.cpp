#include "modal/editing/edit.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal {

namespace {

constexpr int kNone = -1;

// The byte that ends at the gap, or kNone at the start of the text. The
// piece before the gap answers in O(1) unless it is empty.
int byteBeforeGap(const TextBuffer& b) {
  const Piece* p = pieceBeforeGap(b);
  if (p == nullptr || b.gapIdx == 0) return kNone;
  if (!p->text.empty()) return p->text.at(p->text.length() - 1);
  // A cursor before the text reads nothing (and gapIdx - 1 would overflow
  // at the low limit, on a buffer put together by hand).
  if (b.gapIdx < 0) return kNone;
  const TextCursor c(b, b.gapIdx - 1);
  return c.valid() ? c.get() : kNone;
}

// The byte that starts at the gap, or kNone at the end of the text. Only
// empty pieces at the gap need the cursor.
int byteAfterGap(const TextBuffer& b) {
  const Piece* p = pieceAfterGap(b);
  if (p == nullptr) return kNone;
  if (!p->text.empty()) return p->text.at(0);
  const TextCursor c(b, b.gapIdx);
  return c.valid() ? c.get() : kNone;
}

// The same text with the byte after the gap recorded as a break or not: the
// piece that holds it is cut after that byte, whose one-byte piece gets the
// wanted vector; the rest keeps its own. Precondition: a byte follows the gap.
TextBuffer setBreakAfterGap(TextBuffer b, bool isBreak) {
  const Piece* after = pieceAfterGap(b);
  for (; after != nullptr && after->text.empty(); after = pieceAfterGap(b)) b = dropAfterGap(b);
  // None only where the buffer's gapIdx is not its left side's length.
  if (after == nullptr) throwSubscript();
  const Piece& p = *after;
  static const LineBreaks breakAtStart{0};
  Piece pieces[2] = {Piece{p.text.prefix(1), isBreak ? breakAtStart : LineBreaks{}}, Piece{}};
  int32_t m = 1;
  if (p.text.length() > 1) pieces[m++] = Piece{p.text.suffix(1), p.breaks.suffixFrom(1)};
  return detail::replaceAfterGap(b, pieces, m, 0);
}

// Whether a "\n" right after the place where text was inserted or removed is
// a break: it is not when it ends a CR LF pair.
bool lfIsBreak(int before) {
  return before != '\r';
}

// `text` with its breaks placed at the gap, ending at the new gap, by the
// rule of placeText: the piece before the gap grown in place where its
// bytes and breaks allow, so that typing costs O(1) per key, line breaks
// included; else a piece of its own.
TextBuffer placeBeforeGap(const TextBuffer& b, std::string_view text, const LineBreaks& breaks) {
  const Piece* before = pieceBeforeGap(b);
  PlacedText placed = placeText(before, text, breaks);
  return placed.grown ? replaceBeforeGap(b, std::move(placed.piece))
                      : pushBeforeGap(b, std::move(placed.piece));
}

// The breaks of `text` inserted after the byte `before`; most insertions
// hold no break and need no vector.
LineBreaks breaksOf(std::string_view text, int before) {
  if (!holdsBreakByte(text)) return LineBreaks();
  return computeLineBreaks(text, before == '\r');
}

// `text` inserted at the gap, ending at the new gap.
TextBuffer insertAtGap(const TextBuffer& b, std::string_view text) {
  const int before = byteBeforeGap(b);
  const int after = byteAfterGap(b);
  TextBuffer out = placeBeforeGap(b, text, breaksOf(text, before));
  // A "\n" after the insertion was a break unless a CR preceded it; now the
  // inserted text's last byte decides.
  const bool now = lfIsBreak(static_cast<unsigned char>(text.back()));
  if (after == '\n' && lfIsBreak(before) != now) out = setBreakAfterGap(std::move(out), now);
  return out;
}

// At least the text's length, read without a descent: the bytes before
// the gap, the right edge, and the whole tree that the right side's run
// is part of.
int64_t lengthBound(const TextBuffer& b) noexcept {
  const Piece* edge = b.rightPieces.edge();
  const detail::TreeNode* tree = b.rightPieces.tree();
  return int64_t{b.gapIdx} + (edge == nullptr ? 0 : edge->text.length()) +
         (tree == nullptr ? 0 : tree->length);
}

// At most the text's length, read without a descent: the bytes before the
// gap and those of the right edge.
int64_t nearEnd(const TextBuffer& b) noexcept {
  const Piece* edge = b.rightPieces.edge();
  return int64_t{b.gapIdx} + (edge == nullptr ? 0 : edge->text.length());
}

// True when an edit that needs the text to reach `end` and adds `added`
// bytes passes its checks without the exact length (a descent): end lies
// within nearEnd, and the bound shows that the text and the result fit.
bool fitsNearGap(const TextBuffer& b, int64_t end, std::size_t added) noexcept {
  const int64_t bound = lengthBound(b);
  return end <= nearEnd(b) && bound <= std::numeric_limits<int32_t>::max() &&
         added <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - bound);
}

}  // namespace

TextBuffer insertText(const TextBuffer& buffer, int32_t idx, std::string_view text) {
  const int32_t n = lengthOf(text.size());
  // Typing goes on where the last insertion ended: the gap is there
  // already, and when the bound shows that nothing can overflow, the exact
  // length (a descent) is not needed.
  if (idx == buffer.gapIdx && lengthBound(buffer) + n <= std::numeric_limits<int32_t>::max()) {
    return n == 0 ? buffer : insertAtGap(buffer, text);
  }
  // An insertion close to the gap finds its bounds there, as most do.
  if (idx < 0 || !fitsNearGap(buffer, idx, text.size())) {
    const int32_t length = textLength(buffer);
    if (idx < 0 || idx > length) throwSubscript();
    if (n > std::numeric_limits<int32_t>::max() - length) throwSize();
  }
  if (n == 0) return buffer;
  if (idx == buffer.gapIdx) return insertAtGap(buffer, text);
  // Most moves pass a few pieces: the move, the cut and the insertion then
  // make one splice.
  if (std::optional<TextBuffer> out = detail::insertAway(buffer, idx, text)) return std::move(*out);

  TextBuffer b = moveGapToIdx(buffer, idx);
  if (b.gapIdx < idx) {
    // The piece after the gap holds idx: cut it there, no copy. (There is
    // none only where the buffer's gapIdx is not its left side's length.)
    const Piece* after = pieceAfterGap(b);
    if (after == nullptr) throwSubscript();
    const Piece& head = *after;
    const int32_t o = idx - b.gapIdx;
    Piece cut[2] = {Piece{head.text.prefix(o), head.breaks.prefixBefore(o)}, Piece{}};
    int32_t m = 1;
    if (o < head.text.length()) cut[m++] = Piece{head.text.suffix(o), head.breaks.suffixFrom(o)};
    b = detail::replaceAfterGap(b, cut, m, 1);
  }
  return insertAtGap(b, text);
}

TextBuffer eraseText(const TextBuffer& buffer, int32_t start, int32_t count) {
  if (start < 0 || count < 0) throwSubscript();
  const int64_t end = static_cast<int64_t>(start) + count;
  if (end > std::numeric_limits<int32_t>::max()) throwSubscript();
  if (count == 0) {
    if (start > textLength(buffer)) throwSubscript();
    return buffer;
  }

  // A "\n" after the erased bytes followed the last of them and now follows
  // the byte before the gap; whether it is a break may change.
  auto fixBreakAfter = [](TextBuffer b, int lastErased) {
    const bool was = lfIsBreak(lastErased);
    const bool now = lfIsBreak(byteBeforeGap(b));
    return was == now ? b : setBreakAfterGap(std::move(b), now);
  };

  // Erasing back from the gap within the piece before it (a backspace):
  // what the gap move and deleteRange below make, without their walk.
  const Piece* last = pieceBeforeGap(buffer);
  if (start + count == buffer.gapIdx && last != nullptr && last->text.length() >= count) {
    const int32_t keep = last->text.length() - count;
    const int lastErased = last->text.at(last->text.length() - 1);
    TextBuffer b = keep == 0 ? dropBeforeGap(buffer)
                             : replaceBeforeGap(buffer, Piece{last->text.prefix(keep),
                                                              last->breaks.prefixBefore(keep)});
    return byteAfterGap(b) == '\n' ? fixBreakAfter(std::move(b), lastErased) : b;
  }

  // The run must end inside the text: a look at the piece after the gap
  // answers for a short run, a cursor at its last byte for any other.
  const TextBuffer moved = moveGapToIdx(buffer, start);
  const Piece* head = pieceAfterGap(moved);
  if (head != nullptr) prefetchCut(*head, start - moved.gapIdx);
  if (head == nullptr || moved.gapIdx + static_cast<int64_t>(head->text.length()) < end) {
    if (!TextCursor(moved, start + count - 1).valid()) throwSubscript();
  }
  TextBuffer b = deleteRange(moved, count, start);
  if (byteAfterGap(b) != '\n') return b;
  const TextCursor lastErased(moved, start + count - 1);
  return fixBreakAfter(std::move(b), lastErased.get());
}

TextBuffer replaceText(const TextBuffer& buffer, int32_t start, int32_t count,
                       std::string_view text) {
  if (count == 0) return insertText(buffer, start, text);
  if (text.empty()) return eraseText(buffer, start, count);
  if (start < 0 || count < 0 || !fitsNearGap(buffer, int64_t{start} + count, text.size())) {
    const int32_t length = textLength(buffer);
    if (start < 0 || count < 0 || int64_t{start} + count > length) throwSubscript();
    if (lengthOf(text.size()) > std::numeric_limits<int32_t>::max() - (length - count)) {
      throwSize();
    }
  }
  // A patch away from the gap, as an editor makes one when it replaces a
  // word: the move, the cut, the erasure and the insertion in one splice.
  if (std::optional<TextBuffer> out = detail::replaceAway(buffer, start, count, text)) {
    return std::move(*out);
  }
  return insertText(eraseText(buffer, start, count), start, text);
}

EditorState insertText(const EditorState& state, int32_t idx, std::string_view text) {
  TextBuffer b = insertText(state.buffer, idx, text);
  return newEditorState(std::move(b), idx + static_cast<int32_t>(text.size()));
}

EditorState insertText(EditorState&& state, int32_t idx, std::string_view text) {
  if (idx == state.buffer.gapIdx && detail::insertInPlace(state, text)) return std::move(state);
  return insertText(std::as_const(state), idx, text);
}

bool detail::insertInPlace(EditorState& state, std::string_view text) {
  TextBuffer& b = state.buffer;
  Piece* edge = b.leftPieces.soleFirstEdge();
  if (edge == nullptr || edge->text.empty() || text.empty() || holdsBreakByte(text)) {
    return false;
  }
  // What insertText checks before it inserts at the gap, and what lets
  // replaceBeforeGap's sums go through: on such a buffer nothing overflows.
  const int32_t n = lengthOf(text.size());
  if (b.gapIdx < edge->text.length() || lengthBound(b) + n > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  // replaceBeforeGap takes the edge's breaks off gapLine before it adds
  // them back, which raises where gapLine lies that close to the limit (a
  // buffer put together by hand): the copy then raises too.
  if (int64_t{b.gapLine} - edge->breaks.count() < std::numeric_limits<int32_t>::min()) {
    return false;
  }
  // A "\n" after the gap that ended a CR LF pair becomes a break: a cut
  // that the copy makes.
  if (edge->text.view().back() == '\r' && byteAfterGap(b) == '\n') return false;
  if (!edge->text.growInPlace(text)) return false;
  b.gapIdx += n;
  state.cursorIdx = b.gapIdx;
  return true;
}

EditorState eraseText(const EditorState& state, int32_t start, int32_t count) {
  return newEditorState(eraseText(state.buffer, start, count), start);
}

EditorState replaceText(const EditorState& state, int32_t start, int32_t count,
                        std::string_view text) {
  TextBuffer b = replaceText(state.buffer, start, count, text);
  return newEditorState(std::move(b), start + static_cast<int32_t>(text.size()));
}

}  // namespace modal
