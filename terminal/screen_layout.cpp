#include "modal/terminal/screen_layout.hpp"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/session/line_bounds.hpp"

namespace modal {

namespace {

constexpr int32_t kTabWidth = 8;

// Turns the bytes of one line into screen cells and keeps those that fall
// into the columns [left, left + width). A UTF-8 sequence becomes one cell of
// its character's width; a byte that starts or continues no valid sequence
// shows as <XX>.
class CellWriter {
 public:
  CellWriter(int32_t left, int32_t width) : left_(left), right_(left + width) {}

  /// Takes the next byte of the line.
  void put(unsigned char b) {
    if (need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        pending_.push_back(static_cast<char>(b));
        if (static_cast<int32_t>(pending_.size()) == need_) finishSequence();
        return;
      }
      flushInvalid();
    }
    if (b == '\t') {
      const int32_t w = kTabWidth - column_ % kTabWidth;
      emit(std::string(static_cast<std::size_t>(w), ' '), w);
    } else if (b < 0x20 || b == 0x7F) {
      emit(std::string{'^', static_cast<char>(b ^ 0x40)}, 2);
    } else if (b < 0x80) {
      emit(std::string(1, static_cast<char>(b)), 1);
    } else if (b >= 0xC2 && b <= 0xF4) {
      pending_.assign(1, static_cast<char>(b));
      need_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
      emitInvalid(b);
    }
  }

  /// Ends the line: an unfinished sequence shows byte by byte.
  void finish() {
    if (need_ > 0) flushInvalid();
  }

  /// The display column the next byte starts at.
  int32_t column() const noexcept { return column_; }
  /// True once nothing more of the line can be visible.
  bool full() const noexcept { return column_ >= right_ && need_ == 0; }
  /// The visible part of the line.
  std::string& text() noexcept { return out_; }

 private:
  void emit(const std::string& cell, int32_t w) {
    const int32_t start = column_;
    column_ = start > std::numeric_limits<int32_t>::max() - w ? start : start + w;
    if (start >= left_ && column_ <= right_) {
      out_ += cell;
      return;
    }
    // A cell cut by an edge of the screen shows its visible columns blank.
    for (int32_t x = std::max(start, left_); x < std::min(column_, right_); ++x) out_ += ' ';
  }

  void emitInvalid(unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    emit(std::string{'<', kHex[b >> 4], kHex[b & 15], '>'}, 4);
  }

  void flushInvalid() {
    const std::string bytes = std::move(pending_);
    pending_.clear();
    need_ = 0;
    for (const char c : bytes) emitInvalid(static_cast<unsigned char>(c));
  }

  void finishSequence() {
    const auto* p = reinterpret_cast<const unsigned char*>(pending_.data());
    char32_t cp = 0;
    if (need_ == 2) cp = static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    if (need_ == 3) {
      cp = static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    if (need_ == 4) {
      cp = static_cast<char32_t>(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                 ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
    }
    const bool valid = (need_ == 2) ||
                       (need_ == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                       (need_ == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
    // C1 controls and what the locale cannot show are bytes, not text.
    const int w = valid && cp >= 0xA0 ? ::wcwidth(static_cast<wchar_t>(cp)) : -1;
    if (w < 0) {
      flushInvalid();
      return;
    }
    const std::string cell = std::move(pending_);
    pending_.clear();
    need_ = 0;
    emit(cell, w);
  }

  int32_t left_;
  int32_t right_;
  int32_t column_ = 0;
  std::string out_;
  std::string pending_;  // a UTF-8 sequence begun but not complete
  int32_t need_ = 0;     // its full length, 0 when none is pending
};

// Feeds the bytes from t to the end of its line (or to `stop`, exclusive)
// into w, until w is full; t ends on the "\n", at `stop`, or at the end.
void writeLine(TextCursor& t, CellWriter& w, int32_t stop) {
  while (t.valid() && t.position() < stop && !w.full()) {
    const std::string_view v = t.ahead();
    const auto limit = static_cast<std::size_t>(std::min<int64_t>(
        static_cast<int64_t>(v.size()), static_cast<int64_t>(stop) - t.position()));
    std::size_t i = 0;
    for (; i < limit && !w.full(); ++i) {
      const auto b = static_cast<unsigned char>(v[i]);
      if (b == '\n') {
        t.advance(lengthOf(i));
        return;
      }
      w.put(b);
    }
    t.advance(lengthOf(i));
  }
}

// The line of position c as the buffer's breaks count it, on a buffer whose
// gap was moved to c.
int32_t lineOf(const TextBuffer& b, int32_t c) {
  if (b.rightPieces.empty()) return b.gapLine;
  const int32_t rel = c - b.gapIdx;
  return addChecked(b.gapLine, b.rightPieces.head().breaks.indexOfLastAtMost(rel - 1) + 1);
}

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

// `text` cut to `width` columns, as a row shows it.
std::string cutToWidth(std::string_view text, int32_t width) {
  CellWriter w(0, width);
  for (const char ch : text) w.put(static_cast<unsigned char>(ch));
  w.finish();
  return std::move(w.text());
}

}  // namespace

int32_t displayWidth(std::string_view bytes, int32_t column) {
  CellWriter w(0, std::numeric_limits<int32_t>::max());
  // Start the writer at `column` so that tabs stop where the row has them.
  for (int32_t i = 0; i < column; ++i) w.put(' ');
  for (const char ch : bytes) w.put(static_cast<unsigned char>(ch));
  w.finish();
  return w.column() - column;
}

Frame layoutFrame(const Session& session, const View& previous, int32_t height, int32_t width) {
  Frame frame;
  height = std::max(height, 1);
  width = std::max(width, 1);
  const int32_t textRows = height - 1;
  const EditorState& state = currentState(session);
  const int32_t c = std::max(state.cursorIdx, 0);
  const TextBuffer b = moveGapToIdx(state.buffer, c);
  const int32_t line = lineOf(b, c);

  // The cursor's column, found from the start of its line.
  const int32_t start = lineStartOf(b, c);
  CellWriter probe(0, std::numeric_limits<int32_t>::max());
  {
    TextCursor t(b, start);
    writeLine(t, probe, c);
  }
  const int32_t cursorColumn = probe.column();
  int32_t left = std::max(previous.leftColumn, 0);
  if (cursorColumn < left) left = cursorColumn;
  if (cursorColumn >= left + width) left = cursorColumn - width + 1;

  // The row of the cursor: where it was, moved by as many lines as the
  // cursor moved, kept on the screen; then as many lines above it as exist.
  const int64_t wanted =
      static_cast<int64_t>(previous.cursorRow) + static_cast<int64_t>(line) - previous.cursorLine;
  int32_t row = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, std::max(textRows - 1, 0)));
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
    TextCursor t(b, p);
    if (ended || (!t.valid() && p != start)) {
      ended = true;
      frame.rows.emplace_back("~");
      continue;
    }
    CellWriter w(left, width);
    writeLine(t, w, std::numeric_limits<int32_t>::max());
    w.finish();
    frame.rows.push_back(std::move(w.text()));
    if (t.valid() && t.get() != '\n') toLineBreak(t);
    if (!t.valid()) {
      ended = true;
      continue;
    }
    p = t.position() + 1;
  }

  std::string status;
  if (session.mode == Mode::commandLine) {
    status = ":" + session.commandLine;
    frame.cursorRow = textRows;
    frame.cursorColumn = std::min(displayWidth(status), width - 1);
  } else {
    status = session.fileName + (session.modified ? " [+]" : "") + "  " + modeName(session.mode) +
             "  " + std::to_string(int64_t{line} + 1) + ":" +
             std::to_string(int64_t{c} - start + 1);
    if (session.count > 0) status += "  " + std::to_string(session.count);
    if (!session.message.empty()) status += "  " + session.message;
    frame.cursorRow = row;
    frame.cursorColumn = cursorColumn - left;
  }
  frame.status = cutToWidth(status, width);
  frame.view = View{row, line, left};
  return frame;
}

}  // namespace modal
