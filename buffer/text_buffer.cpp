#include "modal/buffer/text_buffer.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "modal/base/checked.hpp"
#include "modal/base/errors.hpp"

namespace modal {

namespace {

// The state of a gap walk: the two sides and the gap's position.
struct Walk {
  int32_t idx;
  int32_t line;
  List<Piece> left;
  List<Piece> right;

  explicit Walk(const TextBuffer& b)
      : idx(b.gapIdx), line(b.gapLine), left(b.leftPieces), right(b.rightPieces) {}

  TextBuffer result() && { return TextBuffer{line, idx, std::move(right), std::move(left)}; }

  // Moves left heads across the gap until one holds the target
  // (`holdsTarget(its start, its start line)`): that piece goes in front of
  // the right side as it is and the walk stops. Every other piece that
  // crosses, the first piece of the text included, is joined with the right
  // head when the rule allows.
  template <class HoldsTarget>
  void moveLeft(HoldsTarget holdsTarget) {
    while (!left.empty()) {
      Piece p = left.head();
      left = left.tail();
      const int32_t s = subChecked(idx, p.text.length());
      const int32_t sLine = subChecked(line, p.breaks.count());
      const bool stop = holdsTarget(s, sLine);
      idx = s;
      line = sLine;
      if (!stop && !right.empty() && canJoinPieces(p, right.head())) {
        right = cons(joinPieces(p, right.head()), right.tail());
      } else {
        right = cons(std::move(p), std::move(right));
      }
      if (stop) return;
    }
  }

  // Moves right heads across the gap until `reachesTarget(end of head,
  // line, head)` holds (the head then stays) or the right side runs out.
  // Every piece that crosses is joined with the left head when the rule
  // allows.
  template <class ReachesTarget>
  void moveRight(ReachesTarget reachesTarget) {
    // `right` keeps every node of the walk alive until the rest is taken.
    auto it = right.begin();
    for (; it != right.end(); ++it) {
      const Piece& head = *it;
      const int32_t e = addChecked(idx, head.text.length());
      if (reachesTarget(e, line, head)) break;
      const int32_t eLine = addChecked(line, head.breaks.count());
      passRight(head);
      idx = e;
      line = eLine;
    }
    right = right.from(it);
  }

  // Puts a piece that crossed to the left side on it, joined with the left
  // head when the rule allows (the left head is the earlier text).
  void passRight(const Piece& p) { left = pushJoinedLeft(std::move(left), p); }
};

// Calls f(piece, start) for every piece in text order.
template <class F>
void forEachPiece(const TextBuffer& buffer, F f) {
  int32_t start = 0;
  for (const Piece* p : detail::leftInTextOrder(buffer)) {
    f(*p, start);
    start = addChecked(start, p->text.length());
  }
  for (const Piece& p : buffer.rightPieces) {
    f(p, start);
    start = addChecked(start, p.text.length());
  }
}

}  // namespace

std::vector<const Piece*> detail::leftInTextOrder(const TextBuffer& buffer) {
  std::vector<const Piece*> left;
  for (const Piece& p : buffer.leftPieces) left.push_back(&p);
  std::reverse(left.begin(), left.end());
  return left;
}

const Piece* pieceBeforeGap(const TextBuffer& buffer) noexcept {
  return buffer.leftPieces.empty() ? nullptr : &*buffer.leftPieces.begin();
}

const Piece* pieceAfterGap(const TextBuffer& buffer) noexcept {
  return buffer.rightPieces.empty() ? nullptr : &*buffer.rightPieces.begin();
}

TextBuffer pushBeforeGap(const TextBuffer& buffer, Piece piece) {
  const int32_t line = addChecked(buffer.gapLine, piece.breaks.count());
  const int32_t idx = addChecked(buffer.gapIdx, piece.text.length());
  return TextBuffer{line, idx, buffer.rightPieces, cons(std::move(piece), buffer.leftPieces)};
}

TextBuffer pushAfterGap(const TextBuffer& buffer, Piece piece) {
  return TextBuffer{buffer.gapLine, buffer.gapIdx, cons(std::move(piece), buffer.rightPieces),
                    buffer.leftPieces};
}

TextBuffer dropBeforeGap(const TextBuffer& buffer) {
  const Piece& p = buffer.leftPieces.head();
  return TextBuffer{subChecked(buffer.gapLine, p.breaks.count()),
                    subChecked(buffer.gapIdx, p.text.length()), buffer.rightPieces,
                    buffer.leftPieces.tail()};
}

TextBuffer dropAfterGap(const TextBuffer& buffer) {
  return TextBuffer{buffer.gapLine, buffer.gapIdx, buffer.rightPieces.tail(), buffer.leftPieces};
}

List<Piece> pushJoinedLeft(List<Piece> left, const Piece& piece) {
  if (!left.empty() && canJoinPieces(left.head(), piece)) {
    return cons(joinPieces(left.head(), piece), left.tail());
  }
  return cons(piece, std::move(left));
}

TextBuffer fromString(std::string text) {
  return TextBuffer{0, 0, List<Piece>{pieceOf(std::move(text))}, {}};
}

TextBuffer fromPieces(const std::vector<std::string>& pieces,
                      const std::vector<LineBreaks>& breaks) {
  if (pieces.size() != breaks.size()) throwSubscript();
  List<Piece> right;
  for (std::size_t i = pieces.size(); i-- > 0;) {
    right = cons(Piece{Str(pieces[i]), breaks[i]}, std::move(right));
  }
  return fromPieces(std::move(right));
}

TextBuffer fromPieces(List<Piece> pieces) {
  return TextBuffer{0, 0, std::move(pieces), {}};
}

TextBuffer moveGapToIdx(const TextBuffer& buffer, int32_t target) {
  if (target == buffer.gapIdx) return buffer;
  Walk w(buffer);
  if (target < buffer.gapIdx) {
    w.moveLeft([target](int32_t start, int32_t) { return start <= target; });
  } else {
    w.moveRight([target](int32_t end, int32_t, const Piece&) { return target <= end; });
  }
  return std::move(w).result();
}

TextBuffer moveGapToLine(const TextBuffer& buffer, int32_t line) {
  if (line == buffer.gapLine) return buffer;
  Walk w(buffer);
  if (line < buffer.gapLine) {
    w.moveLeft([line](int32_t, int32_t startLine) { return startLine <= line; });
  } else {
    w.moveRight([line](int32_t, int32_t startLine, const Piece& head) {
      return line <= addChecked(startLine, head.breaks.count());
    });
  }
  return std::move(w).result();
}

TextBuffer moveGapToEnd(const TextBuffer& buffer) {
  Walk w(buffer);
  w.moveRight([](int32_t, int32_t, const Piece&) { return false; });
  return std::move(w).result();
}

int32_t textLength(const TextBuffer& buffer) {
  int32_t n = buffer.gapIdx;
  for (const Piece& p : buffer.rightPieces) n = addChecked(n, p.text.length());
  return n;
}

std::string textOf(const TextBuffer& buffer) {
  std::string out;
  out.reserve(static_cast<std::size_t>(textLength(buffer)));
  forEachChunk(buffer, [&out](std::string_view chunk) { out.append(chunk); });
  return out;
}

std::vector<int32_t> recordedBreaks(const TextBuffer& buffer) {
  std::vector<int32_t> out;
  forEachPiece(buffer, [&out](const Piece& p, int32_t start) {
    for (int32_t i = 0; i < p.breaks.count(); ++i) out.push_back(addChecked(start, p.breaks[i]));
  });
  return out;
}

int32_t pieceCount(const TextBuffer& buffer) {
  return addChecked(buffer.leftPieces.size(), buffer.rightPieces.size());
}

void checkInvariants(const TextBuffer& buffer) {
  int64_t leftLength = 0;
  int64_t leftBreaks = 0;
  for (const Piece& p : buffer.leftPieces) {
    leftLength += p.text.length();
    leftBreaks += p.breaks.count();
  }
  if (leftLength != buffer.gapIdx) throw FailError("gapIdx is not the sum of the left lengths");
  if (leftBreaks != buffer.gapLine) {
    throw FailError("gapLine is not the sum of the left break counts");
  }
  int64_t length = leftLength;
  for (const Piece& p : buffer.rightPieces) length += p.text.length();
  if (length > std::numeric_limits<int32_t>::max()) {
    throw FailError("the text is longer than 2147483647 bytes");
  }
  auto checkPiece = [](const Piece& p) {
    int64_t previous = -1;
    for (int32_t i = 0; i < p.breaks.count(); ++i) {
      const int32_t b = p.breaks[i];
      if (b < 0 || b >= p.text.length()) throw FailError("a line break lies outside its piece");
      if (b <= previous) throw FailError("a line break vector is not strictly ascending");
      previous = b;
    }
  };
  for (const Piece& p : buffer.leftPieces) checkPiece(p);
  for (const Piece& p : buffer.rightPieces) checkPiece(p);
}

}  // namespace modal
