#include "modal/session/session.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "modal/base/checked.hpp"
#include "modal/base/errors.hpp"
#include "modal/base/strings.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/editing/edit.hpp"
#include "modal/motions/motion_table.hpp"
#include "modal/normal/handle_key.hpp"
#include "modal/session/line_bounds.hpp"

namespace modal {

namespace {

// True when the text has a byte at c and it is `ch`.
bool byteIs(const TextBuffer& buffer, int32_t c, unsigned char ch) {
  if (c < 0) return false;
  TextCursor t(buffer, c);
  return t.valid() && t.get() == ch;
}

// True when the text has a byte at c.
bool hasByteAt(const TextBuffer& buffer, int32_t c) {
  if (c < 0) return false;
  const TextCursor t(buffer, c);
  return t.valid();
}

// The motion of a key: the rows of the core's motion table, and the arrows
// as h j k l. A count repeats it through repeatMotion.
std::optional<MotionKind> motionOf(Key key) {
  switch (key) {
    case kKeyLeft:
      return MotionKind::moveLeft;
    case kKeyDown:
      return MotionKind::moveDown;
    case kKeyUp:
      return MotionKind::moveUp;
    case kKeyRight:
      return MotionKind::moveRight;
    default:
      break;
  }
  if (key < 0 || key > 255) return std::nullopt;
  const Motion* motion = motionOfKey(static_cast<unsigned char>(key));
  if (motion == nullptr) return std::nullopt;
  return motion->kind;
}

// The count a command runs with: the one typed, or 1.
int32_t countOf(const Session& s) {
  return s.count > 0 ? s.count : 1;
}

// A cursor move: the current state replaced, no undo step.
Session moved(Session s, EditorState next) {
  s.history = s.history.replaceCurrent(std::move(next));
  return s;
}

// Counts a change of the text that touched the old bytes [from, to) at
// most and grew the text by `shift` bytes (from -1: any byte).
void noteChange(Session& s, int32_t from, int32_t to, int32_t shift) {
  s.lastChange = TextChange{s.lastChange.count + 1, from, to, shift};
}

// An edit that touched the old bytes [from, to) at most: a new undo step
// (or the open group's step extended).
Session edited(Session s, EditorState next, int32_t from, int32_t to) {
  const int32_t shift = subChecked(textLength(next.buffer), textLength(currentState(s).buffer));
  noteChange(s, from, to, shift);
  s.history = std::move(s.history).record(std::move(next));
  s.modified = true;
  return s;
}

// Enters insert mode with the cursor at insertion index `at`; the group
// opened here makes the whole insert session one undo step.
Session startInsert(Session s, int32_t at) {
  const EditorState now = currentState(s);  // a copy: s is moved below
  s.history = s.history.replaceCurrent(newEditorState(now.buffer, at)).beginGroup();
  s.mode = Mode::insert;
  return s;
}

// "o" and "O": a "\n" inserted at `at`, then insert mode at `cursor`, both
// in the insert session's group.
Session openLine(Session s, int32_t at, int32_t cursor) {
  s = startInsert(std::move(s), at);
  const EditorState opened = insertText(currentState(s), at, "\n");
  return edited(std::move(s), newEditorState(opened.buffer, cursor), at, at);
}

// A cursor as normal mode has it: an insertion point at the end of a
// non-empty line steps back onto the line's last byte, as Esc does.
int32_t normalCursor(const TextBuffer& buffer, int32_t c) {
  if (c <= 0 || (hasByteAt(buffer, c) && !byteIs(buffer, c, '\n'))) return c;
  return byteIs(buffer, c - 1, '\n') ? c : c - 1;
}

// After undo and redo the cursor is where the step's state had it: for an
// insert session, where it began.
Session afterStep(Session s) {
  const EditorState now = currentState(s);  // a copy: s is moved below
  s.history =
      s.history.replaceCurrent(newEditorState(now.buffer, normalCursor(now.buffer, now.cursorIdx)));
  // Back at the text that the file holds only when at the very same pieces.
  s.modified = now.buffer.gapIdx != s.savedText.gapIdx ||
               !now.buffer.leftPieces.sameNodes(s.savedText.leftPieces) ||
               !now.buffer.rightPieces.sameNodes(s.savedText.rightPieces);
  noteChange(s, -1, 0, 0);
  return s;
}

Session undoStep(Session s) {
  if (!s.history.canUndo()) {
    s.message = "Already at the oldest change";
    return s;
  }
  s.history = s.history.undo();
  return afterStep(std::move(s));
}

Session redoStep(Session s) {
  if (!s.history.canRedo()) {
    s.message = "Already at the newest change";
    return s;
  }
  s.history = s.history.redo();
  return afterStep(std::move(s));
}

// Appends digit d to the pending count; a count too large for int32_t stays
// at the largest one (the commands stop early anyway).
int32_t appendDigit(int32_t count, int32_t d) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  if (count > (kMax - d) / 10) return kMax;
  return count * 10 + d;
}

Session normalKey(Session s, Key key) {
  if ((key >= '1' && key <= '9') || (key == '0' && s.count > 0)) {
    s.count = appendDigit(s.count, key - '0');
    return s;
  }
  const int32_t count = countOf(s);
  s.count = 0;
  EditorState now = currentState(s);  // a copy: s is moved below
  const int32_t c = now.cursorIdx;
  if (const auto kind = motionOf(key)) return moved(std::move(s), repeatMotion(*kind, count, now));
  switch (key) {
    case 'x':
      // deleteChars removes nothing where "x" has nothing to delete; only a
      // deletion is an undo step.
      if (hasByteAt(now.buffer, c) && !byteIs(now.buffer, c, '\n')) {
        // The bytes go from c on, within the line; the cursor, which may
        // step back at the line's end, is at or before the first of them.
        const EditorState deleted = deleteChars(count, now);
        const int32_t gone = subChecked(textLength(now.buffer), textLength(deleted.buffer));
        // deleteChars cuts the break vectors with the bytes, so the "\r" of
        // a "\r\n" takes the line's break with it while the "\n" stays; the
        // same run erased by eraseText keeps the breaks exact, and the lines
        // on the screen and of j and k where the "\n"s are.
        const EditorState next = newEditorState(eraseText(now.buffer, c, gone), deleted.cursorIdx);
        return edited(std::move(s), next, std::min(next.cursorIdx, c), addChecked(c, gone));
      }
      return moved(std::move(s), deleteChars(count, now));
    case 'i':
      return startInsert(std::move(s), c);
    case 'a':
      return startInsert(std::move(s), hasByteAt(now.buffer, c) && !byteIs(now.buffer, c, '\n')
                                           ? addChecked(c, 1)
                                           : c);
    case 'A':
      return startInsert(std::move(s), lineBreakAfter(now.buffer, c));
    case 'I': {
      TextCursor t(now.buffer, lineStartOf(now.buffer, c));
      while (t.valid() && (t.get() == ' ' || t.get() == '\t')) t.next();
      return startInsert(std::move(s), t.position());
    }
    case 'o': {
      const int32_t e = lineBreakAfter(now.buffer, c);
      return openLine(std::move(s), e, addChecked(e, 1));
    }
    case 'O': {
      const int32_t start = lineStartOf(now.buffer, c);
      return openLine(std::move(s), start, start);
    }
    case 'u':
      return undoStep(std::move(s));
    case kCtrlR:
      return redoStep(std::move(s));
    case ':':
      s.mode = Mode::commandLine;
      s.commandLine.clear();
      s.commandLineCut = false;
      return s;
    case kEscape:
      return s;
    default:
      if (key < 0 || key > 255) return s;
      return moved(std::move(s), handleKey(static_cast<unsigned char>(key), std::move(now)));
  }
}

// Bytes that insert mode puts into the text as they are.
bool insertsItself(Key key) {
  return key == '\t' || (key >= 32 && key <= 255 && key != kBackspace);
}

Session insertKey(Session s, Key key) {
  const EditorState now = currentState(s);  // a copy: s is moved below
  const int32_t c = now.cursorIdx;
  if (key == kEscape) {
    // Back one byte, as modal editors leave insert mode, but not over the
    // start of the line.
    const int32_t back = c > 0 && !byteIs(now.buffer, c - 1, '\n') ? c - 1 : c;
    s.history = s.history.endGroup().replaceCurrent(newEditorState(now.buffer, back));
    s.mode = Mode::normal;
    return s;
  }
  if (key == kEnter || key == '\n') return edited(std::move(s), insertText(now, c, "\n"), c, c);
  if (key == kBackspace || key == '\b') {
    if (c == 0) return s;
    return edited(std::move(s), eraseText(now, subChecked(c, 1), 1), c - 1, c);
  }
  if (insertsItself(key)) {
    const char byte = static_cast<char>(static_cast<unsigned char>(key));
    return edited(std::move(s), insertText(now, c, std::string_view(&byte, 1)), c, c);
  }
  return s;  // other control bytes and the arrows do nothing here
}

// Runs the command line `line` (without the ":").
Session runCommand(Session s, std::string_view line) {
  const std::string command = trim(line);
  std::string_view name = command;
  std::string argument;
  if (const auto space = name.find_first_of(" \t"); space != std::string_view::npos) {
    argument = trim(name.substr(space));
    name = name.substr(0, space);
  }
  if (name.empty() && argument.empty()) return s;
  if (name == "w" || name == "wq" || name == "w!" || name == "wq!") {
    s.request = SaveRequest{argument.empty() ? s.fileName : argument, name.starts_with("wq"),
                            name.ends_with('!')};
    return s;
  }
  if (argument.empty() && name == "q") {
    if (s.modified) {
      s.message = "The text is modified: :w writes it, :q! quits without writing";
    } else {
      s.request = QuitRequest{};
    }
    return s;
  }
  if (argument.empty() && name == "q!") {
    s.request = QuitRequest{};
    return s;
  }
  s.message = "Not a command: :" + command;
  return s;
}

Session commandLineKey(Session s, Key key) {
  if (key == kEscape) {
    s.mode = Mode::normal;
    s.commandLine.clear();
    return s;
  }
  if (key == kEnter || key == '\n') {
    s.mode = Mode::normal;
    const std::string line = std::move(s.commandLine);
    s.commandLine.clear();
    if (s.commandLineCut) {
      s.message = "Not run: the command line was longer than " + std::to_string(kCommandLineLimit) +
                  " bytes";
      return s;
    }
    return runCommand(std::move(s), line);
  }
  if (key == kBackspace || key == '\b') {
    if (s.commandLine.empty()) {
      s.mode = Mode::normal;
    } else {
      s.commandLine.pop_back();
    }
    return s;
  }
  if (insertsItself(key)) {
    if (s.commandLine.size() < static_cast<std::size_t>(kCommandLineLimit)) {
      s.commandLine.push_back(static_cast<char>(key));
    } else {
      s.commandLineCut = true;
    }
  }
  return s;
}

// While the session is unmodified its text is the file's: the buffer now is
// the one an undo or redo must come back to.
Session noteSaved(Session s) {
  if (!s.modified) s.savedText = currentState(s).buffer;
  return s;
}

}  // namespace

Session newSession(TextBuffer text, std::string fileName, std::string message) {
  TextBuffer saved = text;
  return Session{History(newEditorState(std::move(text), 0)),
                 Mode::normal,
                 0,
                 {},
                 false,
                 std::move(fileName),
                 false,
                 std::move(message),
                 {},
                 {},
                 std::move(saved)};
}

const EditorState& currentState(const Session& session) noexcept {
  return session.history.current();
}

Session pressKey(const Session& session, Key key) {
  Session s = session;
  s.request = std::monostate{};
  s.message.clear();
  switch (s.mode) {
    case Mode::normal:
      return noteSaved(normalKey(std::move(s), key));
    case Mode::insert:
      return noteSaved(insertKey(std::move(s), key));
    case Mode::commandLine:
      return noteSaved(commandLineKey(std::move(s), key));
  }
  return s;
}

Session pressKeys(Session session, std::string_view bytes) {
  for (const char b : bytes) session = pressKey(session, static_cast<unsigned char>(b));
  return session;
}

Session saveSucceeded(const Session& session, const SaveRequest& request, bool ownFile) {
  Session s = session;
  if (ownFile || request.path == s.fileName) {
    s.modified = false;
    s.savedText = currentState(s).buffer;
  }
  s.message = "\"" + request.path + "\" written";
  s.request = std::monostate{};
  if (request.quitAfter) s.request = QuitRequest{};
  return s;
}

Session saveFailed(const Session& session, const SaveRequest& request, std::string_view error) {
  Session s = session;
  s.message = "\"" + request.path + "\" not written: " + std::string(error);
  s.request = std::monostate{};
  return s;
}

}  // namespace modal
