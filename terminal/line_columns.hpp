// The display columns of a line: where each byte shows on the screen. A
// tab stops at the next multiple of 8 and a UTF-8 character may take one
// cell for several bytes, so a byte's column depends on every byte before it
// on its line. To find it without reading the line from its start each
// time, a LineColumns keeps marks: cell starts whose columns are known. A
// query reads forward from the nearest mark before it, leaves marks along
// the way, and keeps few of them: dense near where the screen looks, thinner
// further off (distances from there about doubling), so that a short move
// reads little and a line keeps about 2 log2(length / 256) marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// A cell start of a line and the display column the cell starts at.
struct ColumnMark {
  int32_t position = 0;
  int64_t column = 0;
};

/// What is known of the columns of one line of one text: marks ascending in
/// position, the first the line's start at column 0.
struct LineColumns {
  /// The position of the line's first byte.
  int32_t start = 0;
  /// The marks; never empty once made by columnsOfLine.
  std::vector<ColumnMark> marks;
};

/// What nothing is known of yet but its start.
LineColumns columnsOfLine(int32_t start);

/// How the bytes of a line show, one cell at a time.
enum class CellKind : uint8_t {
  text,     // printable ASCII or one UTF-8 character, shown as it is
  tab,      // spaces to the next multiple of 8
  control,  // a control byte as ^X (DEL as ^?)
  invalid   // a byte of no valid, printable UTF-8 character, as <XX>
};

/// One screen cell of a line: `length` bytes shown `width` columns wide.
struct Cell {
  int32_t length = 1;
  int32_t width = 1;
  CellKind kind = CellKind::text;
};

/// The cell at the start of `bytes`, which hold at least the next four
/// bytes of the line or all that is left of it, when it starts at `column`.
/// `bytes` must not be empty nor start with "\n".
Cell decodeCell(std::string_view bytes, int64_t column);

/// What the cell shows, given its bytes (the first `cell.length` of `bytes`),
/// appended to `out`, a row from its first column. A character of no width
/// shows nothing at the start of a row: a terminal would put it on the cell
/// before, the last one of the row above.
void appendCellText(std::string& out, const Cell& cell, std::string_view bytes);

/// Where a read of a line stopped: a cell start (or the line's end) with
/// its column, and how many bytes it read on the way.
struct ColumnStop {
  int32_t position = 0;
  int64_t column = 0;
  int64_t bytesRead = 0;
};

/// The column of the cell that holds position p of the line `line` of
/// `buffer` (start <= p): the cell's start with its column; at or past the
/// line's end, the end ("\n" or n) and the column after the last cell.
/// Leaves marks in `line`.
ColumnStop columnOfPosition(const TextBuffer& buffer, LineColumns& line, int32_t p);

/// The first cell of the line `line` that shows at or right of column
/// `left` (a cell that starts left of it and reaches over it included), or
/// the line's end when none does. Leaves marks in `line`.
ColumnStop firstCellAtColumn(const TextBuffer& buffer, LineColumns& line, int64_t left);

/// One row of the screen: the part of a line in the columns [left, left +
/// width).
struct RowText {
  /// What the row shows: each cell wholly inside as its text, the visible
  /// columns of a cell cut by an edge as blanks.
  std::string text;
  /// Where the reading stopped: the line's end, or the first cell not shown.
  int32_t end = 0;
  /// True when `end` is the line's end ("\n" or n).
  bool lineEnded = false;
  /// The bytes read.
  int64_t bytesRead = 0;
};

/// The row of the line from `from`, a stop that firstCellAtColumn gave for
/// `left`.
RowText rowFrom(const TextBuffer& buffer, const ColumnStop& from, int64_t left, int32_t width);

/// Drops the marks of `line` that a read near the positions `a` and `b` no
/// longer needs (see the file comment); the line's start stays.
void thinMarks(LineColumns& line, int32_t a, int32_t b);

}  // namespace modal
