// What the screen shows for a session: the lines around the cursor, cut at
// the screen's width with the view scrolled sideways to the cursor, and a
// status line. Pure: the terminal layer only copies a Frame to the screen.
//
// A frame's cost depends on the screen, not on the text: lines are found
// from the buffer's line break vectors (no byte between two breaks is
// read), a row is read only up to the screen's right edge, and the columns
// of the cursor and of the left edge are found from the marks the last
// frame left on its lines (see line_columns.hpp), so that a key reads about
// as many bytes as the screen shows plus the distance the cursor or the
// view moved. A line that no earlier frame read (after a jump, or a change
// before its marks) is read from its start up to the columns shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modal/session/session.hpp"
#include "modal/terminal/line_columns.hpp"

namespace modal {

/// Where the last frame put things, so that the next one scrolls only as
/// far as the cursor moved, and what it learnt of the columns of its lines.
/// A view belongs to the frames of one session: pass it only to the next
/// frame of a session that came from the one it was made for.
struct View {
  /// The screen row of the cursor's line (0 = the top row).
  int32_t cursorRow = 0;
  /// The line breaks the buffer's vectors record before the start of the
  /// cursor's line.
  int32_t cursorLine = 0;
  /// The display column shown in the leftmost screen column.
  int64_t leftColumn = 0;
  /// The marks of the lines the frame showed.
  std::vector<LineColumns> lines;
  /// The session's change count (TextChange::count) the marks were read at.
  uint64_t changes = 0;
  /// The text the marks were read in (shares all its pieces with it).
  TextBuffer text;
};

/// One screen's worth of text: `rows` text rows above the status line.
struct Frame {
  /// The text rows, each at most `width` columns wide, ready for a UTF-8
  /// terminal: tabs expanded, control bytes as ^X, other bytes that are no
  /// printable UTF-8 as <XX>. Rows past the end of the text are "~".
  std::vector<std::string> rows;
  /// The status line: file name, [+] when modified, mode, line:column
  /// (1-based, the column in bytes), pending count, message; or the command
  /// line after ":". Cut at `width` columns.
  std::string status;
  /// The screen position of the cursor (row `rows.size()` is the status line).
  int32_t cursorRow = 0;
  int32_t cursorColumn = 0;
  /// The view to pass to the next frame.
  View view;
  /// The bytes of the text the frame read to lay out its rows and find the
  /// cursor's column: what its cost grows with.
  int64_t bytesRead = 0;
};

/// The frame for `session` on a screen of `height` x `width` cells (the
/// last row is the status line), scrolled from `previous`.
Frame layoutFrame(const Session& session, const View& previous, int32_t height, int32_t width);

/// The number of screen columns `bytes` take, as a row of a Frame shows them
/// from column `column` on (tabs depend on where they start).
int64_t displayWidth(std::string_view bytes, int64_t column = 0);

}  // namespace modal
