// What the screen shows for a session: the lines around the cursor, cut at
// the screen's width with the view scrolled sideways to the cursor, and a
// status line. Pure: the terminal layer only copies a Frame to the screen.
//
// A frame reads the bytes of the lines it shows (a shown line is scanned to
// its end for the next one, by memchr) and walks back from the cursor over
// the lines above it; it never looks at the rest of the text, so its cost
// does not depend on the size of the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modal/session/session.hpp"

namespace modal {

/// Where the last frame put things, so that the next one scrolls only as
/// far as the cursor moved.
struct View {
  /// The screen row of the cursor's line (0 = the top row).
  int32_t cursorRow = 0;
  /// The line of the cursor, as the buffer's line breaks count it.
  int32_t cursorLine = 0;
  /// The display column shown in the leftmost screen column.
  int32_t leftColumn = 0;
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
};

/// The frame for `session` on a screen of `height` x `width` cells (the
/// last row is the status line), scrolled from `previous`.
Frame layoutFrame(const Session& session, const View& previous, int32_t height, int32_t width);

/// The number of screen columns `bytes` take, as a row of a Frame shows them
/// from column `column` on (tabs depend on where they start).
int32_t displayWidth(std::string_view bytes, int32_t column = 0);

}  // namespace modal
