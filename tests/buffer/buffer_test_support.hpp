// Helpers shared by the buffer tests: pieces written as plain values, and
// buffers built with the gap anywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "modal/base/list.hpp"
#include "modal/buffer/line_queries.hpp"
#include "modal/buffer/piece.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal::buffertest {

/// A piece as a plain value: its text and its breaks.
struct P {
  std::string text;
  std::vector<int32_t> breaks;

  friend bool operator==(const P& a, const P& b) = default;
};

/// Writes `s` with "\n" and "\r" escaped, in quotes.
inline std::string escaped(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline void PrintTo(const P& p, std::ostream* os) {
  *os << escaped(p.text) << " [";
  for (std::size_t i = 0; i < p.breaks.size(); ++i) *os << (i == 0 ? "" : ", ") << p.breaks[i];
  *os << "]";
}

/// Two neighbouring pieces A (earlier) and B, by their lengths and break
/// counts, and whether the join rule allows joining them.
struct JoinCase {
  const char* label;
  int32_t lengthA;
  int32_t breaksA;
  int32_t lengthB;
  int32_t breaksB;
  bool joins;
};

/// `length` bytes whose first `breaks` bytes are "\n".
inline std::string textWithBreaks(int32_t length, int32_t breaks) {
  std::string text(static_cast<std::size_t>(length), 'a');
  for (int32_t i = 0; i < breaks; ++i) text[static_cast<std::size_t>(i)] = '\n';
  return text;
}

/// A piece with no recorded breaks, whatever its text holds.
inline P plain(std::string text) {
  return P{std::move(text), {}};
}

/// A piece whose breaks are computed from its text.
inline P lined(std::string text) {
  std::vector<int32_t> breaks = computeLineBreaks(text).toVector();
  return P{std::move(text), std::move(breaks)};
}

inline Piece toPiece(const P& p) {
  return Piece{Str(p.text), LineBreaks(p.breaks)};
}

inline P fromPiece(const Piece& p) {
  return P{std::string(p.text.view()), p.breaks.toVector()};
}

/// The list of the pieces in the given order.
inline PieceSeq listOf(const std::vector<P>& pieces) {
  PieceSeq out;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out = cons(toPiece(*it), out);
  return out;
}

/// The pieces of a list in list order.
inline std::vector<P> sideOf(const PieceSeq& list) {
  std::vector<P> out;
  for (const Piece& p : list) out.push_back(fromPiece(p));
  return out;
}

/// A buffer whose left side holds `left` (in text order) and whose right
/// side holds `right`, with gapIdx and gapLine the sums of the left side.
inline TextBuffer bufferOf(const std::vector<P>& left, const std::vector<P>& right) {
  int32_t idx = 0;
  int32_t line = 0;
  PieceSeq leftList;
  for (const P& p : left) {
    idx += static_cast<int32_t>(p.text.size());
    line += static_cast<int32_t>(p.breaks.size());
    leftList = cons(toPiece(p), leftList);
  }
  return TextBuffer{line, idx, listOf(right), leftList};
}

/// Everything a test compares: the gap and both sides, the left side
/// nearest first as the list holds it.
struct Shape {
  int32_t gapIdx;
  int32_t gapLine;
  std::vector<P> left;
  std::vector<P> right;

  friend bool operator==(const Shape& a, const Shape& b) = default;
};

inline void PrintTo(const Shape& s, std::ostream* os) {
  *os << "gapIdx " << s.gapIdx << ", gapLine " << s.gapLine << ", left (nearest first) {";
  for (const P& p : s.left) {
    *os << " ";
    PrintTo(p, os);
  }
  *os << " }, right {";
  for (const P& p : s.right) {
    *os << " ";
    PrintTo(p, os);
  }
  *os << " }";
}

inline Shape shapeOf(const TextBuffer& b) {
  return Shape{b.gapIdx, b.gapLine, sideOf(b.leftPieces), sideOf(b.rightPieces)};
}

/// True when both buffers are the same value: same gap, same list nodes.
inline bool sameBuffer(const TextBuffer& a, const TextBuffer& b) {
  return a.gapIdx == b.gapIdx && a.gapLine == b.gapLine && a.leftPieces.sameNodes(b.leftPieces) &&
         a.rightPieces.sameNodes(b.rightPieces);
}

/// The pieces of both sides in text order.
inline std::vector<Piece> piecesInOrder(const TextBuffer& b) {
  std::vector<Piece> out;
  for (const Piece& p : b.leftPieces) out.push_back(p);
  std::reverse(out.begin(), out.end());
  for (const Piece& p : b.rightPieces) out.push_back(p);
  return out;
}

/// Calls f(position, pieces before the piece (nearest first), piece, offset)
/// for every byte of the text, in text order.
template <class F>
void forEachByte(const TextBuffer& b, F f) {
  PieceSeq before;
  int32_t start = 0;
  for (const Piece& p : piecesInOrder(b)) {
    for (int32_t rel = 0; rel < p.text.length(); ++rel) f(start + rel, before, p, rel);
    start += p.text.length();
    before = cons(p, before);
  }
}

/// columnOf for every position of the text, in order.
inline std::vector<int32_t> columnsOf(const TextBuffer& b) {
  std::vector<int32_t> out;
  forEachByte(b, [&out](int32_t idx, const PieceSeq& before, const Piece& p, int32_t rel) {
    out.push_back(columnOf(idx, before, p.breaks, rel));
  });
  return out;
}

/// lineStartBefore for every position n of the text, in order.
inline std::vector<int32_t> lineStartsOf(const TextBuffer& b) {
  std::vector<int32_t> out;
  forEachByte(b, [&out](int32_t n, const PieceSeq& before, const Piece& p, int32_t i) {
    out.push_back(lineStartBefore(before, n, p, i));
  });
  return out;
}

}  // namespace modal::buffertest
