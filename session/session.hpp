// Session: everything an editing session holds besides the screen, as one
// immutable value. A key is a pure function from one session to the next;
// what must touch the outside world (writing a file, quitting) comes back as
// a request that the terminal layer carries out and reports with
// saveSucceeded / saveFailed.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "modal/buffer/text_buffer.hpp"
#include "modal/editing/history.hpp"
#include "modal/normal/editor_state.hpp"
#include "modal/session/keys.hpp"

namespace modal {

/// What the keys do: move and run commands, insert text, or edit the
/// command line after ":".
enum class Mode { normal, insert, commandLine };

/// The most bytes the command line holds: the longest path the system
/// opens and room for the command before it, so no command that could run
/// is refused, while a key on the command line (which the status line
/// measures whole) costs a bounded amount whatever is pasted there. Bytes
/// typed past it are dropped, and the line is then not run.
inline constexpr int32_t kCommandLineLimit = PATH_MAX + 16;

/// Write the text to `path` (":w", ":w NAME", ":wq"); quit afterwards when
/// `quitAfter` is set and the write succeeded. Whoever carries it out
/// refuses, unless `force` is set (":w!", ":w! NAME", ":wq!"), to write
/// over a file that changed on disk since the text was read from it, or
/// over another file that exists.
struct SaveRequest {
  std::string path;
  bool quitAfter = false;
  bool force = false;
};

/// Leave the program (":q" on an unmodified text, ":q!").
struct QuitRequest {};

/// What the last key asks of the outside world, if anything.
using Request = std::variant<std::monostate, SaveRequest, QuitRequest>;

/// Where the text last changed, for whoever keeps what it read of an older
/// text (the screen layout keeps columns): every change of the text counts
/// one, and the last one is described by the range of old bytes it may have
/// touched.
struct TextChange {
  /// The number of changes of the text so far (edits, undo and redo).
  uint64_t count = 0;
  /// The bytes before `from` are as they were before the last change; -1
  /// when that change may have touched any byte (undo and redo).
  int32_t from = -1;
  /// The bytes the last change left as they were after it, in the old
  /// text's positions: those from `to` on, now at `to + shift`.
  int32_t to = 0;
  /// How much the last change grew the text (negative when it shrank).
  int32_t shift = 0;
};

/// An editing session. In normal mode the cursor stands on a byte as in the
/// key interpreter; in insert mode it is the index the next byte goes to
/// (0 .. n).
struct Session {
  /// The states so far; current() is the text and cursor now.
  History history;
  /// The mode the next key is read in.
  Mode mode = Mode::normal;
  /// The count typed before a command in normal mode; 0 when there is none.
  int32_t count = 0;
  /// The bytes typed after ":" (command-line mode only).
  std::string commandLine;
  /// True when bytes typed on this command line were dropped at
  /// kCommandLineLimit: Enter then runs nothing.
  bool commandLineCut = false;
  /// The file the text came from and ":w" writes to.
  std::string fileName;
  /// True when the text may differ from the file's as it was read or last
  /// written: set by every change, cleared by writing the file and by an
  /// undo or redo that comes back to the very state of the text that the
  /// file holds (savedText).
  bool modified = false;
  /// The message for the status line, set by the last key.
  std::string message;
  /// What the last key asks the terminal layer to do.
  Request request;
  /// The last change of the text and how many there were.
  TextChange lastChange;
  /// The text that the file holds, while it is the text now: the current
  /// buffer after each key that leaves the session unmodified. An undo or
  /// redo compares its state with it by identity (the same pieces), never
  /// by reading the text: a text that only equals it stays modified.
  TextBuffer savedText;
};

/// A session on `text` read from `fileName`, cursor at 0, normal mode,
/// with `message` in the status line.
Session newSession(TextBuffer text, std::string fileName, std::string message = {});

/// The editor state now: the history's current one.
const EditorState& currentState(const Session& session) noexcept;

/// The session after `key`. Clears the request and the message of the key
/// before. Errors of the core (OverflowError, SubscriptError, SizeError)
/// escape and leave `session` as it was.
Session pressKey(const Session& session, Key key);

/// pressKey for each byte of `bytes`, in order (for tests and tools).
Session pressKeys(Session session, std::string_view bytes);

/// The session after the terminal layer carried out `request`: the message
/// says so, the modified flag is cleared when the session's own file was
/// written (the request names it, or `ownFile`: the terminal layer found
/// that the path it wrote is that file under another spelling, such as
/// "./notes.txt"), and a QuitRequest follows when the request asked for it.
Session saveSucceeded(const Session& session, const SaveRequest& request, bool ownFile = false);

/// The session after `request` failed with `error`: the error is the
/// message and nothing else changes (the text stays modified, no quit).
Session saveFailed(const Session& session, const SaveRequest& request, std::string_view error);

}  // namespace modal
