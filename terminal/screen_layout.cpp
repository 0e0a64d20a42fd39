#include "modal/terminal/screen_layout.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/session/line_bounds.hpp"

namespace modal {

namespace {

std::string modeName(Mode mode) {
  switch (mode) {
    case Mode::normal:
      return "NORMAL";
    case Mode::insert:
      return "INSERT";
    case Mode::commandLine:
      return "COMMAND";
  }
  return {};
}

// The cells of `text` in order, each with its bytes, from column `column`.
template <class F>
void forEachCell(std::string_view text, int64_t column, F f) {
  while (!text.empty()) {
    // A "\n" in a string shows as the control byte it is.
    const Cell cell = text[0] == '\n' ? Cell{1, 2, CellKind::control} : decodeCell(text, column);
    f(cell, text, column);
    column += cell.width;
    text.remove_prefix(static_cast<std::size_t>(cell.length));
  }
}

// The columns [left, left + width) of `text`, as a row shows them: a cell
// cut by an edge shows its visible columns blank.
std::string cutToColumns(std::string_view text, int64_t left, int32_t width) {
  std::string out;
  const int64_t right = left + width;
  forEachCell(text, 0, [&](const Cell& cell, std::string_view bytes, int64_t column) {
    const int64_t end = column + cell.width;
    if (column >= right) return;
    if (column >= left && end <= right) {
      appendCellText(out, cell, bytes);
    } else {
      out.append(static_cast<std::size_t>(
                     std::max<int64_t>(std::min(end, right) - std::max(column, left), 0)),
                 ' ');
    }
  });
  return out;
}

// How many of the `length` bytes from position a of `before` and from b of
// `now` read the same storage. Bytes of storage never change once written,
// so those bytes are the same. Costs a step per piece, not per byte.
int64_t sameStorage(const TextBuffer& before, int32_t a, const TextBuffer& now, int32_t b,
                    int64_t length) {
  TextCursor x(before, a);
  TextCursor y(now, b);
  int64_t same = 0;
  while (same < length) {
    const std::string_view u = x.ahead();
    const std::string_view v = y.ahead();
    if (u.empty() || v.empty() || u.data() != v.data()) break;
    const auto k = static_cast<int32_t>(std::min({u.size(), v.size()}));
    same += k;
    x.advance(k);
    y.advance(k);
  }
  return std::min(same, length);
}

// `line` with its marks moved by `shift` bytes.
LineColumns movedBy(LineColumns line, int32_t shift) {
  line.start = addChecked(line.start, shift);
  for (ColumnMark& m : line.marks) m.position = addChecked(m.position, shift);
  return line;
}

// Keeps the marks of `line` that lie a few bytes before `changed`, the first
// position that may have changed (a character's cells depend on the three
// bytes after its first); false when the line's start may have moved.
bool keepBefore(LineColumns& line, int64_t changed) {
  if (line.start > 0 && line.start - 1 >= changed) return false;
  std::erase_if(line.marks, [&](const ColumnMark& m) {
    return m.position != line.start && static_cast<int64_t>(m.position) + 3 > changed;
  });
  return true;
}

// The marks of the previous frame that still hold for the text now: all of
// them when the text did not change since. After one change of known range:
// those of the lines before it, and those of the lines after it, moved with
// them. Otherwise (undo, redo, several changes) a line is compared piece by
// piece: moved by as much as the text grew when it reads the same storage
// there (it lies after every change), else where it stands, up to the first
// byte that may differ.
std::vector<LineColumns> marksStillValid(const View& previous, const TextBuffer& now,
                                         const TextChange& change) {
  if (change.count == previous.changes) return previous.lines;
  std::vector<LineColumns> kept;
  const bool known = change.count == previous.changes + 1 && change.from >= 0;
  const int32_t grown = subChecked(textLength(now), textLength(previous.text));
  for (const LineColumns& line : previous.lines) {
    if (known) {
      if (line.start > change.to) {
        kept.push_back(movedBy(line, change.shift));
        continue;
      }
      LineColumns cut = line;
      if (keepBefore(cut, change.from)) kept.push_back(std::move(cut));
      continue;
    }
    // The bytes a line's marks depend on: from the "\n" before its start to
    // a few bytes past its last mark.
    const int32_t from = std::max(line.start - 1, 0);
    const int64_t span = static_cast<int64_t>(line.marks.back().position) + 3 - from;
    if (grown != 0 && line.start > 0 && line.start + static_cast<int64_t>(grown) > 0 &&
        sameStorage(previous.text, from, now, from + grown, span) == span) {
      kept.push_back(movedBy(line, grown));
      continue;
    }
    LineColumns cut = line;
    if (keepBefore(cut, from + sameStorage(previous.text, from, now, from, span))) {
      kept.push_back(std::move(cut));
    }
  }
  return kept;
}

// The marks of the line that starts at `start`: those kept from the last
// frame, or none but its start.
LineColumns takeLine(std::vector<LineColumns>& known, int32_t start) {
  for (LineColumns& line : known) {
    if (line.start == start && !line.marks.empty()) return std::move(line);
  }
  return columnsOfLine(start);
}

// The width of the cell that starts at `at`; 1 at the line's end, where
// the cursor takes a column of its own.
int64_t cellWidthAt(const TextBuffer& b, const ColumnStop& at) {
  TextCursor t(b, at.position);
  std::array<char, 4> bytes{};
  std::size_t k = 0;
  for (; k < bytes.size() && t.valid() && t.get() != '\n'; t.next()) {
    bytes[k++] = static_cast<char>(t.get());
  }
  if (k == 0) return 1;
  return decodeCell(std::string_view(bytes.data(), k), at.column).width;
}

// How many lines the cursor's line, which starts at `start` and has
// `line` recorded breaks before it, lies below the one the last frame
// counted `previous` breaks before (negative: above), or `limit` lines
// when further. The vectors count a lone "\r" as a break too, but only
// "\n" ends a line here: the lines in between are stepped over one by one,
// toward the first whose start has at most (below: at least) `previous`
// breaks before it.
int32_t linesMoved(const TextBuffer& b, int32_t start, int32_t line, int32_t previous,
                   int32_t limit) {
  int32_t moved = 0;
  int32_t p = start;
  if (line > previous) {
    while (moved < limit && p > 0) {
      p = lineStartOf(b, p - 1);
      ++moved;
      if (breaksBefore(b, p) <= previous) break;
    }
    return moved;
  }
  const int32_t n = textLength(b);
  if (line < previous) {
    while (moved < limit) {
      const int32_t end = lineBreakAfter(b, p);
      if (end >= n) break;
      p = end + 1;
      ++moved;
      if (breaksBefore(b, p) >= previous) break;
    }
  }
  return -moved;
}

}  // namespace

int64_t displayWidth(std::string_view bytes, int64_t column) {
  int64_t end = column;
  forEachCell(bytes, column,
              [&](const Cell& cell, std::string_view, int64_t at) { end = at + cell.width; });
  return end - column;
}

Frame layoutFrame(const Session& session, const View& previous, int32_t height, int32_t width) {
  Frame frame;
  height = std::max(height, 1);
  width = std::max(width, 1);
  const int32_t textRows = height - 1;
  const EditorState& state = currentState(session);
  const TextBuffer& b = state.buffer;
  const int32_t n = textLength(b);
  const int32_t c = std::clamp(state.cursorIdx, 0, n);
  std::vector<LineColumns> known = marksStillValid(previous, b, session.lastChange);

  // The cursor's column, read from the nearest mark before it.
  const int32_t start = lineStartOf(b, c);
  LineColumns cursorLine = takeLine(known, start);
  const ColumnStop cursorAt = columnOfPosition(b, cursorLine, c);
  frame.bytesRead += cursorAt.bytesRead;
  const int64_t cursorColumn = cursorAt.column;
  // The view scrolls so that the cursor's cell shows whole (its start, when
  // it is wider than the screen): a cell cut by an edge would show blank.
  const int64_t cellWidth = cellWidthAt(b, cursorAt);
  const int64_t cursorWidth = cellWidth >= 1 && cellWidth <= width ? cellWidth : 1;
  int64_t left = std::max<int64_t>(previous.leftColumn, 0);
  if (cursorColumn < left) left = cursorColumn;
  if (cursorColumn + cursorWidth > left + width) left = cursorColumn + cursorWidth - width;
  known.push_back(std::move(cursorLine));

  // The row of the cursor: where it was, moved by as many lines as the
  // cursor moved, kept on the screen; then as many lines above it as exist.
  const int32_t lineAtStart = breaksBefore(b, start);
  const int32_t lastRow = std::max(textRows - 1, 0);
  const int64_t wanted =
      static_cast<int64_t>(previous.cursorRow) +
      linesMoved(b, start, lineAtStart, previous.cursorLine, std::max(textRows, 1));
  int32_t row = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, lastRow));
  int32_t top = start;
  for (int32_t above = 0; above < row; ++above) {
    if (top == 0) {
      row = above;
      break;
    }
    top = lineStartOf(b, top - 1);
  }

  int32_t p = top;
  bool ended = false;
  for (int32_t r = 0; r < textRows; ++r) {
    if (ended || (p >= n && p != start)) {
      ended = true;
      frame.rows.emplace_back("~");
      continue;
    }
    LineColumns lineColumns = takeLine(known, p);
    const ColumnStop from = firstCellAtColumn(b, lineColumns, left);
    RowText shown = rowFrom(b, from, left, width);
    frame.bytesRead += from.bytesRead + shown.bytesRead;
    frame.rows.push_back(std::move(shown.text));
    thinMarks(lineColumns, from.position, p == start ? c : from.position);
    frame.view.lines.push_back(std::move(lineColumns));
    const int32_t end = shown.lineEnded ? shown.end : lineBreakAfter(b, shown.end);
    if (end >= n) {
      ended = true;
      continue;
    }
    p = end + 1;
  }

  std::string status;
  int64_t statusLeft = 0;
  if (session.mode == Mode::commandLine) {
    // A command line wider than the screen shows its end, with the cursor
    // after it on the last column.
    status = ":" + session.commandLine;
    const int64_t typed = displayWidth(status);
    statusLeft = std::max<int64_t>(typed - (int64_t{width} - 1), 0);
    frame.cursorRow = textRows;
    frame.cursorColumn = static_cast<int32_t>(typed - statusLeft);
  } else {
    status = session.fileName + (session.modified ? " [+]" : "") + "  " + modeName(session.mode) +
             "  " + std::to_string(int64_t{lineAtStart} + 1) + ":" +
             std::to_string(int64_t{c} - start + 1);
    if (session.count > 0) status += "  " + std::to_string(session.count);
    if (!session.message.empty()) status += "  " + session.message;
    frame.cursorRow = row;
    frame.cursorColumn = static_cast<int32_t>(cursorColumn - left);
  }
  frame.status = cutToColumns(status, statusLeft, width);
  frame.view.cursorRow = row;
  frame.view.cursorLine = lineAtStart;
  frame.view.leftColumn = left;
  frame.view.changes = session.lastChange.count;
  frame.view.text = b;
  return frame;
}

}  // namespace modal
