#include "modal/session/line_bounds.hpp"

#include <algorithm>
#include <cstring>  // memrchr
#include <string_view>

#include "modal/base/checked.hpp"
#include "modal/buffer/line_queries.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal {

namespace {

// The byte at p, or 0 outside the text (0 is no line break).
unsigned char byteAt(const TextBuffer& buffer, int32_t p) {
  if (p < 0) return 0;
  const TextCursor t(buffer, p);
  return t.valid() ? t.get() : 0;
}

// nextRecordedBreak on `g`, which it leaves moved to where it looked (the
// text unchanged), so that a caller asking again further right moves on
// from there: the pieces between are passed, and joined, once.
int32_t nextBreakMoving(TextBuffer& g, int32_t p, int32_t n) {
  p = std::max(p, 0);
  if (p >= n) return n;
  g = moveGapToIdx(g, p);
  const Piece* head = pieceAfterGap(g);
  if (head == nullptr) return n;
  const int32_t rel = p - g.gapIdx;
  const int32_t i = head->breaks.indexOfLastAtMost(rel - 1) + 1;
  if (i < head->breaks.count()) return std::clamp(addChecked(g.gapIdx, head->breaks[i]), p, n);
  // The next recorded break lies in a later piece: break number `line` of
  // the text, which a move by lines brings into the piece after the gap.
  const int32_t line = addChecked(g.gapLine, head->breaks.count());
  g = moveGapToLine(g, addChecked(line, 1));
  const Piece* at = pieceAfterGap(g);
  const int32_t k = line - g.gapLine;
  if (at == nullptr || k < 0 || k >= at->breaks.count()) return n;
  return std::clamp(addChecked(g.gapIdx, at->breaks[k]), p, n);
}

// Past this many lone "\r" in one query, the rest of the line is read byte
// by byte: a text of old line ends ("\r" alone) is one long line by the
// "\n" rule, and a look at each of its breaks costs a descent, where a scan
// of its bytes goes at the speed of memchr.
constexpr int kLoneBreaksLooked = 8;

// The first "\n" at or after p (0 <= p), or n.
int32_t scanForLineFeed(const TextBuffer& buffer, int32_t p, int32_t n) {
  if (p >= n) return n;
  TextCursor t(buffer, p);
  return t.findForward('\n', int64_t{n} - p) ? t.position() : n;
}

// One past the last "\n" before p (p <= n), or 0.
int32_t scanForLineStart(const TextBuffer& buffer, int32_t p) {
  if (p <= 0) return 0;
  TextCursor t(buffer, p - 1);
  while (t.valid()) {
    // The bytes of t's piece up to and including t's own.
    const std::string_view upTo(t.behind().data(), t.behind().size() + 1);
    if (const void* hit = memrchr(upTo.data(), '\n', upTo.size())) {
      return t.position() - t.offset() +
             static_cast<int32_t>(static_cast<const char*>(hit) - upTo.data()) + 1;
    }
    t.retreat(t.offset() + 1);  // onto the last byte of the piece before
  }
  return 0;
}

}  // namespace

int32_t nextRecordedBreak(const TextBuffer& buffer, int32_t p) {
  TextBuffer g = buffer;
  return nextBreakMoving(g, p, textLength(buffer));
}

int32_t lastRecordedBreak(const TextBuffer& buffer, int32_t p) {
  if (p < 0) return -1;
  const TextCursor t(buffer, p);
  if (!t.valid()) return -1;
  const LineBreaks& breaks = t.piece().breaks;
  const int32_t start = p - t.offset();  // where the piece of p starts
  const int32_t i = breaks.indexOfLastAtMost(t.offset());
  if (i >= 0) return std::clamp(addChecked(start, breaks[i]), -1, p);
  // None in this piece up to p: the column of the piece's first byte counts
  // from one past the nearest break before the piece (from 0 when none).
  const int32_t column = columnOf(start, t.piecesBefore(), LineBreaks(), 0);
  return std::clamp(subChecked(subChecked(start, column), 1), -1, p);
}

int32_t lineBreakAfter(const TextBuffer& buffer, int32_t p) {
  const int32_t n = textLength(buffer);
  if (p >= n) return n;
  // A "\n" is recorded at itself, or, after a "\r", at that "\r": one at p
  // may be recorded before p.
  if (byteAt(buffer, p) == '\n') return p;
  // Each lone "\r" passed moves on from where the look at the one before
  // left the gap, so a line of many costs one pass over its pieces.
  TextBuffer g = buffer;
  int32_t q = nextBreakMoving(g, p, n);
  for (int lone = 0; q < n; ++lone) {
    const unsigned char b = byteAt(g, q);
    if (b == '\n') return q;
    if (b == '\r' && byteAt(g, addChecked(q, 1)) == '\n') return addChecked(q, 1);
    // A lone "\r".
    if (lone == kLoneBreaksLooked) return scanForLineFeed(g, addChecked(q, 1), n);
    q = nextBreakMoving(g, addChecked(q, 1), n);
  }
  return n;
}

int32_t lineStartOf(const TextBuffer& buffer, int32_t p) {
  if (p <= 0) return 0;
  if (byteAt(buffer, p - 1) == '\n') return p;
  // A "\n" at r <= p - 2 is recorded at r or at r - 1.
  int32_t q = lastRecordedBreak(buffer, p - 2);
  for (int lone = 0; q >= 0; ++lone) {
    const unsigned char b = byteAt(buffer, q);
    if (b == '\n') return q + 1;
    if (b == '\r' && byteAt(buffer, q + 1) == '\n') return q + 2;
    // A lone "\r".
    if (lone == kLoneBreaksLooked) return scanForLineStart(buffer, q);
    q = lastRecordedBreak(buffer, q - 1);
  }
  return 0;
}

int32_t breaksBefore(const TextBuffer& buffer, int32_t p) {
  const TextBuffer g = moveGapToIdx(buffer, std::max(p, 0));
  const Piece* head = pieceAfterGap(g);
  if (head == nullptr) return g.gapLine;
  return addChecked(g.gapLine, head->breaks.indexOfLastAtMost(p - g.gapIdx - 1) + 1);
}

}  // namespace modal
