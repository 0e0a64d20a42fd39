#include "modal/buffer/chunks.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"

namespace modal {

namespace {

// The position of recorded break number k (counted from 0), or -1 when the
// text records no more than k breaks. A gap move to line k leaves that break
// at or after the gap, in the piece after it or in one further right.
int32_t breakPosition(const TextBuffer& buffer, int32_t k) {
  const TextBuffer moved = moveGapToLine(buffer, k);
  int32_t before = moved.gapLine;
  if (before > k) return -1;  // not left by a gap move; no such vectors
  TextCursor c(moved, moved.gapIdx);
  while (c.valid()) {
    const Piece& p = c.piece();
    const int32_t start = c.position() - c.offset();
    if (k - before < p.breaks.count()) return addChecked(start, p.breaks[k - before]);
    before = addChecked(before, p.breaks.count());
    c.toNextPiece();
  }
  return -1;
}

}  // namespace

bool sameText(const TextBuffer& a, const TextBuffer& b) {
  if (textLength(a) != textLength(b)) return false;
  // One side's chunks as views (no bytes copied), the other's compared to
  // them as they come.
  std::vector<std::string_view> chunks;
  forEachChunk(a, [&chunks](std::string_view chunk) { chunks.push_back(chunk); });
  std::size_t i = 0;
  std::string_view left = chunks.empty() ? std::string_view() : chunks[0];
  bool same = true;
  forEachChunk(b, [&](std::string_view chunk) {
    while (same && !chunk.empty()) {
      while (left.empty()) left = chunks[++i];
      const std::size_t n = std::min(left.size(), chunk.size());
      if (left.substr(0, n) != chunk.substr(0, n)) same = false;
      left.remove_prefix(n);
      chunk.remove_prefix(n);
    }
  });
  return same;
}

std::string textRange(const TextBuffer& buffer, int32_t start, int32_t count) {
  if (start < 0 || count < 0) throwSubscript();
  if (static_cast<int64_t>(start) + count > textLength(buffer)) throwSubscript();
  std::string out;
  out.reserve(static_cast<std::size_t>(count));
  if (count == 0) return out;
  TextCursor c(buffer, start);
  while (static_cast<int64_t>(out.size()) < count) {
    const std::size_t want = static_cast<std::size_t>(count) - out.size();
    const std::string_view ahead = c.ahead();
    out.append(ahead.substr(0, want));
    if (ahead.size() >= want) break;
    c.toNextPiece();
  }
  return out;
}

std::string lineText(const TextBuffer& buffer, int32_t line) {
  if (line < 0) throwSubscript();
  const int32_t next = breakPosition(buffer, line);
  const int32_t end = next < 0 ? textLength(buffer) : next;
  int32_t start = 0;
  if (line > 0) {
    const int32_t previous = breakPosition(buffer, line - 1);
    if (previous < 0) throwSubscript();
    // A break is one byte, or the two of "\r\n" unless the vectors record
    // that "\n" as the next break (pieces whose vectors were computed apart).
    const bool pair = charAt(buffer, previous) == '\r' && previous + 1 < textLength(buffer) &&
                      charAt(buffer, previous + 1) == '\n' && next != previous + 1;
    start = previous + (pair ? 2 : 1);
  }
  return textRange(buffer, start, end - start);
}

}  // namespace modal
