#include "modal/buffer/line_queries.hpp"

#include <limits>

#include "modal/base/checked.hpp"

namespace modal {

int32_t lineStartBefore(const PieceSeq& leftPieces, int32_t n, const Piece& piece, int32_t i) {
  if (i < -1) throwSubscript();
  if (i >= 0) checkIndex(i, piece.text.length());
  const Piece* current = &piece;
  // The caller's list keeps every node alive while the scan walks it.
  auto next = leftPieces.begin();
  for (;;) {
    const std::string_view text = current->text.view();
    for (; i >= 0; --i) {
      if (text[static_cast<std::size_t>(i)] == '\n') return addChecked(n, 1);
      n = subChecked(n, 1);
    }
    if (next == leftPieces.end()) return 0;
    current = &*next;
    ++next;
    i = subChecked(current->text.length(), 1);
  }
}

int32_t columnOf(int32_t idx, const PieceSeq& leftPieces, const LineBreaks& breaks, int32_t rel) {
  if (!breaks.empty()) {
    const int32_t first = breaks[0];
    if (rel > first) {
      const int32_t t = breaks[breaks.indexOfLastAtMost(rel)];
      return t == rel ? 0 : subChecked(subChecked(rel, t), 1);
    }
    if (rel == first) return 0;
  }
  // No break of this piece lies at or before rel: the nearest one is the last
  // break of the nearest earlier piece that has any.
  int32_t s = subChecked(idx, rel);
  // A first edge (the piece at a buffer's gap) is looked at alone, then the run.
  const Piece* edge = leftPieces.edge();
  const bool edgeFirst = edge != nullptr && !leftPieces.edgeLast();
  if (edgeFirst) {
    s = subChecked(s, edge->text.length());
    if (!edge->breaks.empty()) {
      const int32_t h = addChecked(s, edge->breaks.last());
      return subChecked(subChecked(idx, h), 1);
    }
  }
  if (leftPieces.reversed() && (edge == nullptr || edgeFirst)) {
    // The run is [from, to) of the tree, nearest last: the nearest piece
    // with a break is the one that holds the run's last break.
    const detail::TreeNode* root = leftPieces.tree();
    const int32_t from = leftPieces.from();
    const int32_t to = from + leftPieces.runSize();
    const detail::Sums atFrom = detail::sumsBefore(root, from);
    const detail::Sums atTo = detail::sumsBefore(root, to);
    const int64_t room = s - static_cast<int64_t>(std::numeric_limits<int32_t>::min());
    if (atTo.breaks == atFrom.breaks) {
      // s moves back over every piece of the run, as the walk below moves it.
      if (atTo.length - atFrom.length > room) throwOverflow();
      return idx;
    }
    const detail::Place place = detail::firstReaching(root, atTo.breaks, true);
    const Piece& p = detail::pieceAt(root, place.index);
    // s moves back over the pieces after p and over p itself.
    const int64_t back = atTo.length - place.before.length;
    if (back > room) throwOverflow();
    s = static_cast<int32_t>(s - back);
    const int32_t h = addChecked(s, p.breaks.last());
    return subChecked(subChecked(idx, h), 1);
  }
  auto it = leftPieces.begin();
  if (edgeFirst) ++it;
  for (; it != leftPieces.end(); ++it) {
    const Piece& p = *it;
    s = subChecked(s, p.text.length());
    if (!p.breaks.empty()) {
      const int32_t h = addChecked(s, p.breaks.last());
      return subChecked(subChecked(idx, h), 1);
    }
  }
  return idx;
}

}  // namespace modal
