#include "modal/buffer/delete_range.hpp"

#include <limits>
#include <utility>

#include "modal/base/checked.hpp"

namespace modal {

namespace {

Piece prefixOf(const Piece& p, int32_t o) {
  return Piece{p.text.prefix(o), p.breaks.prefixBefore(o)};
}

Piece suffixOf(const Piece& p, int32_t e) {
  return Piece{p.text.suffix(e), p.breaks.suffixFrom(e)};
}

int32_t narrow(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) throwOverflow();
  return static_cast<int32_t>(v);
}

// What the deletion removes after the gap's piece: the pieces [from, to)
// of the tree, and the suffix that piece `to - 1` keeps when it holds `end`.
struct Forward {
  int32_t to;
  bool keepsSuffix;
  Piece suffix;
};

// Removes the characters from the start of the piece after the gap's piece
// up to `end`: pieces wholly inside the run are left out, the piece that
// holds `end` keeps its suffix; nothing is joined. The piece that holds
// `end` is found by one descent, and the positions up to it must fit in
// int32_t as if each had been summed.
Forward deleteForward(const detail::TreeNode* root, int32_t end) {
  const detail::Place place = detail::firstReaching(root, end, false);
  const int32_t n = root->pieces;
  if (place.index >= n) {
    narrow(root->length);
    return Forward{n, false, {}};
  }
  const Piece& p = detail::pieceAt(root, place.index);
  const int32_t q = narrow(place.before.length);
  const int32_t qe = narrow(place.before.length + p.text.length());
  if (end == qe) return Forward{place.index + 1, false, {}};
  return Forward{place.index + 1, true, suffixOf(p, subChecked(end, q))};
}

// The deletion of [start, end) from the pieces of `f`, the fused tree of a
// buffer whose gap (f.gap pieces left, at idx and line) lies at or before
// start, with no piece ending before start right of it but empty ones: the
// pieces are cut in the tree, none is joined but the prefix that the run
// goes on from.
TextBuffer deleteFromFused(detail::Fused f, int32_t idx, int32_t line, int32_t start, int32_t end) {
  detail::TreeRef t = std::move(f.root);
  const int32_t g = f.gap;

  // Empty pieces at the start of the deletion hold nothing to keep: they go.
  detail::LeafSpot spot;
  int32_t i = g;
  const Piece* at = nullptr;
  for (; i < t.pieces(); ++i) {
    at = &detail::pieceIn(t.get(), spot, i);
    if (!at->text.empty()) break;
  }
  if (i > g) {
    t = detail::spliceTree(t, g, i, nullptr, 0);
    if (g < t.pieces()) at = &detail::pieceAt(t.get(), g);
  }
  if (g >= t.pieces()) return detail::bufferOf(t, g, idx, line);

  // `at` lies in t, which holds it until the splice below replaces t; p is
  // not read after that.
  const Piece& p = *at;
  const int32_t pe = addChecked(idx, p.text.length());
  if (start == pe) {
    // start is the end of p: p goes to the left side as it is, and the run
    // begins with the next piece.
    const Forward fw = deleteForward(t.get(), end);
    const int32_t gapLine = addChecked(line, p.breaks.count());
    t = detail::spliceTree(t, g + 1, fw.to, &fw.suffix, fw.keepsSuffix ? 1 : 0);
    return detail::bufferOf(t, g + 1, pe, gapLine);
  }

  // start lies inside p, at offset o.
  const int32_t o = subChecked(start, idx);
  Piece pieces[2];
  int32_t m = 0;
  int32_t from = g;
  int32_t to = g + 1;
  Piece before = prefixOf(p, o);
  // An empty prefix is not kept, so neither are the breaks that a vector
  // with negative positions gives it: gapLine stays the sum of the left side.
  const int32_t gapLine = before.text.empty() ? line : addChecked(line, before.breaks.count());
  int32_t gap = g;
  if (!before.text.empty()) {
    // The prefix joins the left head only when the run goes on past p.
    if (end > pe && g > 0 && canJoinPieces(detail::pieceAt(t.get(), g - 1), before)) {
      before = joinPieces(detail::pieceAt(t.get(), g - 1), before);
      from = g - 1;
      gap = g - 1;
    }
    pieces[m++] = std::move(before);
    ++gap;
  }
  if (end < pe) {
    pieces[m++] = suffixOf(p, subChecked(end, idx));
  } else if (end > pe) {
    Forward fw = deleteForward(t.get(), end);
    to = fw.to;
    if (fw.keepsSuffix) pieces[m++] = std::move(fw.suffix);
  }
  t = detail::spliceTreeTaking(t, from, to, pieces, m);
  idx = start;
  return detail::bufferOf(t, gap, idx, gapLine);
}

}  // namespace

TextBuffer deleteRange(const TextBuffer& buffer, int32_t count, int32_t start) {
  if (count <= 0) return buffer;
  const int32_t end = addChecked(start, count);
  if (start < buffer.gapIdx && !buffer.rightPieces.empty()) throwSubscript();
  if (buffer.rightPieces.empty()) return buffer;

  // A run inside the piece after the gap (an "x", a forward delete): that
  // piece is replaced by its prefix before the gap and its suffix after
  // it, which become the gap's edges; no tree path is copied. The general
  // case below gives the same pieces.
  const Piece& head = buffer.rightPieces.head();
  if (!head.text.empty() && int64_t{end} <= int64_t{buffer.gapIdx} + head.text.length()) {
    const int32_t pe = addChecked(buffer.gapIdx, head.text.length());
    const int32_t o = subChecked(start, buffer.gapIdx);
    Piece pieces[2];
    int32_t m = 0;
    if (o > 0) pieces[m++] = prefixOf(head, o);
    const int32_t before = m;
    if (end < pe) pieces[m++] = suffixOf(head, subChecked(end, buffer.gapIdx));
    return detail::replaceAfterGap(buffer, pieces, m, before);
  }

  // The pieces that end before start cross the gap as in a move to start;
  // after such a move (the usual case) there are none. The piece after the
  // gap (`head`) is the one the fused tree holds at its gap, so the move is
  // made first when start lies past it, and the buffer's own tree is fused
  // only when it is kept.
  if (int64_t{start} > int64_t{buffer.gapIdx} + head.text.length()) {
    return detail::deleteAfterMove(moveGapToIdx(buffer, start), count, start);
  }
  return deleteFromFused(detail::fused(buffer), buffer.gapIdx, buffer.gapLine, start, end);
}

TextBuffer detail::deleteAfterMove(const TextBuffer& moved, int32_t count, int32_t start) {
  if (count <= 0) return moved;
  return deleteFromFused(detail::fused(moved), moved.gapIdx, moved.gapLine, start,
                         addChecked(start, count));
}

}  // namespace modal
