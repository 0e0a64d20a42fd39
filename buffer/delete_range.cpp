#include "modal/buffer/delete_range.hpp"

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

// Removes the characters from q, where the head of `right` starts, up to
// `end` (positions before the deletion). Pieces wholly inside the run are
// left out; the piece that holds `end` keeps its suffix; nothing is joined.
List<Piece> deleteForward(List<Piece> right, int32_t q, int32_t end) {
  while (!right.empty()) {
    const int32_t qe = addChecked(q, right.head().text.length());
    if (end > qe) {
      right = right.tail();
      q = qe;
    } else if (end == qe) {
      return right.tail();
    } else {
      return cons(suffixOf(right.head(), subChecked(end, q)), right.tail());
    }
  }
  return right;
}

}  // namespace

TextBuffer deleteRange(const TextBuffer& buffer, int32_t count, int32_t start) {
  if (count <= 0) return buffer;
  const int32_t end = addChecked(start, count);
  int32_t idx = buffer.gapIdx;
  int32_t line = buffer.gapLine;
  List<Piece> left = buffer.leftPieces;
  List<Piece> right = buffer.rightPieces;

  while (!right.empty()) {
    const Piece& p = right.head();
    const int32_t pe = addChecked(idx, p.text.length());

    if (start > pe) {
      // Only reached when the gap was not moved to start first: p crosses
      // the gap as in a move to the right.
      Piece crossing = p;
      right = right.tail();
      line = addChecked(line, crossing.breaks.count());
      idx = pe;
      left = pushJoinedLeft(std::move(left), crossing);
      continue;
    }

    if (start == pe) {
      if (p.text.empty()) {
        // An empty piece at the gap holds nothing to keep: drop it rather
        // than carry it to the left side.
        right = right.tail();
        continue;
      }
      line = addChecked(line, p.breaks.count());
      left = cons(p, std::move(left));
      right = deleteForward(right.tail(), pe, end);
      return TextBuffer{line, pe, std::move(right), std::move(left)};
    }

    // start lies inside p, at offset o.
    const int32_t o = subChecked(start, idx);
    Piece before = prefixOf(p, o);
    List<Piece> rest;
    if (end < pe) {
      rest = cons(suffixOf(p, subChecked(end, idx)), right.tail());
    } else if (end == pe) {
      rest = right.tail();
    } else {
      rest = deleteForward(right.tail(), pe, end);
    }
    const int32_t gapLine = addChecked(line, before.breaks.count());
    // An empty prefix (the run starts at the gap) adds nothing to the left.
    // The prefix joins the left head only when the run goes on past p.
    if (!before.text.empty()) {
      left = end > pe ? pushJoinedLeft(std::move(left), before)
                      : cons(std::move(before), std::move(left));
    }
    return TextBuffer{gapLine, start, std::move(rest), std::move(left)};
  }
  // The right side ran out (or held only empty pieces): nothing lies at start.
  return TextBuffer{line, idx, std::move(right), std::move(left)};
}

}  // namespace modal
