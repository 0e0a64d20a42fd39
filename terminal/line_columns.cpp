#include "modal/terminal/line_columns.hpp"

#include <algorithm>
#include <array>
#include <cwchar>
#include <limits>

#include "modal/buffer/text_cursor.hpp"

namespace modal {

namespace {

constexpr int32_t kTabWidth = 8;
// A read leaves a mark about every kStride bytes; thinning keeps some.
constexpr int32_t kStride = 256;
constexpr std::size_t kMarksBeforeThinning = 128;
constexpr int32_t kNoPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kNoColumn = std::numeric_limits<int64_t>::max();

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Marks the ones to keep among marks[from], marks[from + step], ... (going
// away from position `focus`): the nearest, then each at least twice as far
// from the focus as the last one kept.
void keepDoubling(const std::vector<ColumnMark>& marks, std::vector<bool>& keep, int32_t focus,
                  std::ptrdiff_t from, std::ptrdiff_t step) {
  int64_t kept = -1;
  for (std::ptrdiff_t i = from; i >= 0 && i < static_cast<std::ptrdiff_t>(marks.size());
       i += step) {
    const int64_t d =
        std::abs(static_cast<int64_t>(marks[static_cast<std::size_t>(i)].position) - focus);
    if (kept < 0 || d >= 2 * kept) {
      keep[static_cast<std::size_t>(i)] = true;
      kept = std::max<int64_t>(d, 1);
    }
  }
}

// Keeps of `marks`, all before `focus`, the nearest to it and then each at
// least twice as far from it as the last one kept.
void thinBefore(std::vector<ColumnMark>& marks, int32_t focus) {
  std::vector<bool> keep(marks.size(), false);
  keepDoubling(marks, keep, focus, static_cast<std::ptrdiff_t>(marks.size()) - 1, -1);
  std::size_t out = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (keep[i]) marks[out++] = marks[i];
  }
  marks.resize(out);
}

// Reads the cells of one line forward from a mark, stepping over those that
// lie before a stop given as a position or a column.
class CellReader {
 public:
  CellReader(const TextBuffer& buffer, const ColumnMark& from)
      : t_(buffer, from.position), column_(from.column) {}

  // Steps over every cell that ends at or before `maxPosition` and at or
  // before `maxColumn` and starts before `maxColumn`, up to the line's end;
  // adds a mark to `marks` about every kStride bytes, and one at the start
  // of the last cell stepped over.
  void skip(int32_t maxPosition, int64_t maxColumn, std::vector<ColumnMark>& marks) {
    int32_t lastMark = t_.position();
    bool stepped = false;
    ColumnMark lastCell;
    for (;;) {
      if (!t_.valid()) break;
      const std::string_view v = t_.ahead();
      const int32_t base = t_.position();
      std::size_t i = 0;
      bool stop = false;
      // Cells wholly inside this piece, read from it in place.
      while (i < v.size()) {
        const auto b = static_cast<unsigned char>(v[i]);
        if (b == '\n') {
          stop = true;
          break;
        }
        Cell cell;
        if (b >= 0x20 && b < 0x7F) {
          cell = Cell{1, 1, CellKind::text};
        } else if (b < 0x80 || v.size() - i >= 4) {
          cell = decodeCell(v.substr(i), column_);
        } else {
          break;  // a character that may reach into the next piece
        }
        const int32_t at = base + static_cast<int32_t>(i);
        if (!fits(at, cell, maxPosition, maxColumn)) {
          stop = true;
          break;
        }
        if (at - lastMark >= kStride) {
          // A long read keeps few of its marks as it goes: memory stays
          // logarithmic in the distance read.
          if (marks.size() >= kMarksBeforeThinning) thinBefore(marks, at);
          marks.push_back(ColumnMark{at, column_});
          lastMark = at;
        }
        stepped = true;
        lastCell = ColumnMark{at, column_};
        column_ += cell.width;
        i += static_cast<std::size_t>(cell.length);
      }
      t_.advance(static_cast<int32_t>(i));
      read_ += static_cast<int64_t>(i);
      if (stop) break;
      if (!t_.valid() || i < v.size()) {
        // The cell at the end of a piece, read across it.
        Cell cell;
        std::array<char, 4> bytes{};
        if (!peek(cell, bytes)) break;
        if (!fits(t_.position(), cell, maxPosition, maxColumn)) break;
        stepped = true;
        lastCell = ColumnMark{t_.position(), column_};
        step(cell);
      }
    }
    if (stepped) marks.push_back(lastCell);
  }

  // The cell at the reader and its bytes; false at the line's end.
  bool peek(Cell& cell, std::array<char, 4>& bytes) {
    if (!t_.valid()) return false;
    const std::string_view v = t_.ahead();
    if (v[0] == '\n') return false;
    std::size_t n = 0;
    if (v.size() >= bytes.size()) {
      n = bytes.size();
      std::copy_n(v.data(), n, bytes.data());
    } else {
      TextCursor u = t_;
      for (; n < bytes.size() && u.valid(); u.next()) bytes[n++] = static_cast<char>(u.get());
    }
    cell = decodeCell(std::string_view(bytes.data(), n), column_);
    read_ += cell.length;
    return true;
  }

  // Steps over the cell that peek gave.
  void step(const Cell& cell) {
    t_.advance(cell.length);
    column_ += cell.width;
  }

  // True at the "\n" that ends the line or at the end of the text.
  bool atLineEnd() const { return !t_.valid() || t_.get() == '\n'; }

  ColumnStop stop() const { return ColumnStop{t_.position(), column_, read_}; }
  int64_t column() const noexcept { return column_; }

 private:
  bool fits(int32_t at, const Cell& cell, int32_t maxPosition, int64_t maxColumn) const {
    return static_cast<int64_t>(at) + cell.length <= maxPosition &&
           column_ + cell.width <= maxColumn && column_ < maxColumn;
  }

  TextCursor t_;
  int64_t column_;
  int64_t read_ = 0;
};

// Puts the marks `found` into `line`, keeping it ascending without repeats.
void addMarks(LineColumns& line, std::vector<ColumnMark>& found) {
  if (found.empty()) return;
  std::vector<ColumnMark>& marks = line.marks;
  marks.insert(marks.end(), found.begin(), found.end());
  std::sort(marks.begin(), marks.end(),
            [](const ColumnMark& x, const ColumnMark& y) { return x.position < y.position; });
  marks.erase(std::unique(marks.begin(), marks.end(),
                          [](const ColumnMark& x, const ColumnMark& y) {
                            return x.position == y.position;
                          }),
              marks.end());
}

// The last mark at or before position p (the line's start when none).
ColumnMark markAtOrBefore(const LineColumns& line, int32_t p) {
  const auto it = std::upper_bound(line.marks.begin(), line.marks.end(), p,
                                   [](int32_t x, const ColumnMark& m) { return x < m.position; });
  return it == line.marks.begin() ? ColumnMark{line.start, 0} : *(it - 1);
}

// The last mark whose column is below `left` (the line's start when none):
// every cell before it ends left of `left`. Columns ascend with positions.
ColumnMark markLeftOf(const LineColumns& line, int64_t left) {
  const auto it = std::lower_bound(line.marks.begin(), line.marks.end(), left,
                                   [](const ColumnMark& m, int64_t x) { return m.column < x; });
  return it == line.marks.begin() ? ColumnMark{line.start, 0} : *(it - 1);
}

}  // namespace

LineColumns columnsOfLine(int32_t start) {
  return LineColumns{start, {ColumnMark{start, 0}}};
}

Cell decodeCell(std::string_view bytes, int64_t column) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == '\t')
    return Cell{1, kTabWidth - static_cast<int32_t>(column % kTabWidth), CellKind::tab};
  if (b < 0x20 || b == 0x7F) return Cell{1, 2, CellKind::control};
  if (b < 0x80) return Cell{1, 1, CellKind::text};
  if (b >= 0xC2 && b <= 0xF4) {
    const std::size_t need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (bytes.size() >= need) {
      char32_t cp = b & (need == 2 ? 0x1Fu : need == 3 ? 0x0Fu : 0x07u);
      bool complete = true;
      for (std::size_t i = 1; i < need; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(c)) {
          complete = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3Fu);
      }
      const bool valid =
          complete && (need == 2 || (need == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                       (need == 4 && cp >= 0x10000 && cp <= 0x10FFFF));
      // C1 controls and what the locale cannot show are bytes, not text.
      const int w = valid && cp >= 0xA0 ? ::wcwidth(static_cast<wchar_t>(cp)) : -1;
      if (w >= 0) return Cell{static_cast<int32_t>(need), w, CellKind::text};
    }
  }
  return Cell{1, 4, CellKind::invalid};
}

void appendCellText(std::string& out, const Cell& cell, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(bytes[0]);
  switch (cell.kind) {
    case CellKind::text:
      if (cell.width == 0 && out.empty()) return;
      out.append(bytes.substr(0, static_cast<std::size_t>(cell.length)));
      return;
    case CellKind::tab:
      out.append(static_cast<std::size_t>(cell.width), ' ');
      return;
    case CellKind::control:
      out += '^';
      out += static_cast<char>(b ^ 0x40);
      return;
    case CellKind::invalid:
      out += '<';
      out += kHex[b >> 4];
      out += kHex[b & 15];
      out += '>';
      return;
  }
}

namespace {

// Reads `line` from `from` over the cells before the stop (a position or a
// column, see CellReader::skip) and keeps the marks of the read in it.
ColumnStop readTo(const TextBuffer& buffer, LineColumns& line, const ColumnMark& from,
                  int32_t maxPosition, int64_t maxColumn) {
  CellReader r(buffer, from);
  std::vector<ColumnMark> found;
  r.skip(maxPosition, maxColumn, found);
  const ColumnStop stop = r.stop();
  found.push_back(ColumnMark{stop.position, stop.column});
  addMarks(line, found);
  return stop;
}

}  // namespace

ColumnStop columnOfPosition(const TextBuffer& buffer, LineColumns& line, int32_t p) {
  return readTo(buffer, line, markAtOrBefore(line, p), p, kNoColumn);
}

ColumnStop firstCellAtColumn(const TextBuffer& buffer, LineColumns& line, int64_t left) {
  return readTo(buffer, line, markLeftOf(line, left), kNoPosition, left);
}

RowText rowFrom(const TextBuffer& buffer, const ColumnStop& from, int64_t left, int32_t width) {
  CellReader r(buffer, ColumnMark{from.position, from.column});
  const int64_t right = left + width;
  RowText row;
  Cell cell;
  std::array<char, 4> bytes{};
  while (r.column() < right && r.peek(cell, bytes)) {
    const int64_t start = r.column();
    const int64_t end = start + cell.width;
    if (start >= left && end <= right) {
      appendCellText(row.text, cell, std::string_view(bytes.data(), bytes.size()));
    } else {
      // A cell cut by an edge of the screen shows its visible columns blank.
      row.text.append(static_cast<std::size_t>(
                          std::max<int64_t>(std::min(end, right) - std::max(start, left), 0)),
                      ' ');
    }
    r.step(cell);
  }
  const ColumnStop stop = r.stop();
  row.end = stop.position;
  row.lineEnded = r.atLineEnd();
  row.bytesRead = stop.bytesRead;
  return row;
}

void thinMarks(LineColumns& line, int32_t a, int32_t b) {
  std::vector<ColumnMark>& marks = line.marks;
  std::vector<bool> keep(marks.size(), false);
  for (const int32_t focus : {a, b}) {
    const auto after =
        std::upper_bound(marks.begin(), marks.end(), focus,
                         [](int32_t x, const ColumnMark& m) { return x < m.position; });
    const std::ptrdiff_t split = after - marks.begin();
    keepDoubling(marks, keep, focus, split - 1, -1);
    keepDoubling(marks, keep, focus, split, 1);
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (keep[i] || marks[i].position == line.start) marks[out++] = marks[i];
  }
  marks.resize(out);
}

}  // namespace modal
