// modal-edit FILE: the terminal editor. This file is the whole outside world
// of a session: it reads the file, keys and the screen size, carries out the
// session's requests, and copies each frame to the screen through ncurses.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "modal/base/errors.hpp"
#include "modal/files/text_file.hpp"
#include "modal/session/session.hpp"
#include "modal/terminal/screen_layout.hpp"

namespace {

using modal::Key;

volatile std::sig_atomic_t caughtSignal = 0;
volatile std::sig_atomic_t sizeChanged = 0;

extern "C" void onSignal(int sig) {
  caughtSignal = sig;
}

extern "C" void onResize(int) {
  sizeChanged = 1;
}

// The most rows and columns the terminal library holds (its sizes are
// 16-bit): past it, its windows wrap round to negative sizes.
constexpr int kMaxScreenSide = 32767;

// The terminal in the editor's mode while this object lives; restored by
// the destructor on every way out of the program that unwinds.
class TerminalMode {
 public:
  TerminalMode() {
    // Keys read from anything but a terminal would end at once and for
    // ever (getch gives ERR at the end of a file).
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
      throw modal::FailError("standard input and output must be a terminal");
    }
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) throw modal::FailError("the terminal could not be set up (TERM?)");
    // Without cursor movement (TERM=dumb, say) the frames would run
    // together into a stream of text that shows nothing of the screen.
    // tigetstr gives (char*)-1 for a name that is no string capability.
    const char* move = tigetstr("cup");
    if (move == nullptr || reinterpret_cast<std::intptr_t>(move) == -1) {
      endwin();
      delscreen(screen_);
      throw modal::FailError("the terminal cannot move its cursor (TERM?)");
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    // getch returns now and then, so that a signal caught in between is seen.
    timeout(100);
  }
  ~TerminalMode() {
    endwin();
    delscreen(screen_);
  }
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

 private:
  SCREEN* screen_;
};

// Gives bytes >= 0x80 to the terminal as UTF-8 text when the locale of the
// environment does not.
void useUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // Keys do not raise SIGINT in raw mode, but kill can: caught here, it
  // ends the program as the two above do, instead of through the handler
  // that the terminal library would install, which restores the terminal
  // inside the signal handler (perhaps in the middle of a frame's output)
  // and exits with status 1.
  sigaction(SIGINT, &action, nullptr);
  // A resize is taken here rather than by the terminal library, which
  // would take whatever size the terminal reports (see useScreenSize). Set
  // before the library starts, which then leaves SIGWINCH alone.
  struct sigaction resize {};
  resize.sa_handler = onResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  // A write over the file-size limit then fails with EFBIG, which a save
  // reports like any other failure, instead of ending the program with the
  // text unsaved and the temporary file left behind.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// The key the session reads for what getch returned; nothing for keys it
// has no use for (function keys and the like).
std::optional<Key> sessionKey(int ch) {
  if (ch >= 0 && ch <= 255) return ch;
  switch (ch) {
    case KEY_LEFT:
      return modal::kKeyLeft;
    case KEY_RIGHT:
      return modal::kKeyRight;
    case KEY_UP:
      return modal::kKeyUp;
    case KEY_DOWN:
      return modal::kKeyDown;
    case KEY_BACKSPACE:
      return modal::kBackspace;
    case KEY_ENTER:
      return modal::kEnter;
    default:
      return std::nullopt;
  }
}

void draw(const modal::Frame& frame) {
  int row = 0;
  for (const std::string& text : frame.rows) {
    move(row++, 0);
    addnstr(text.data(), static_cast<int>(text.size()));
    clrtoeol();
  }
  move(row, 0);
  attron(A_REVERSE);
  addnstr(frame.status.data(), static_cast<int>(frame.status.size()));
  const auto used = static_cast<int>(modal::displayWidth(frame.status));
  for (int x = used; x < COLS; ++x) addch(' ');
  attroff(A_REVERSE);
  move(frame.cursorRow, frame.cursorColumn);
  refresh();
}

// True when both paths name one existing file (as "./notes.txt" and
// "notes.txt" do, or a link and the file it names).
bool sameFile(const std::string& a, const std::string& b) {
  struct stat x {};
  struct stat y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

// What a file was when the text was read from it or last written to it: a
// save over it first checks that it still is, so that a change made on disk
// meanwhile (by another program, say) is not lost without a word.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    return !a.exists ||
           (a.device == b.device && a.inode == b.inode && a.size == b.size &&
            a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec);
  }
};

FileStamp stampOf(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return FileStamp{};
  return FileStamp{true, s.st_dev, s.st_ino, s.st_size, s.st_mtim};
}

// The session's own file as it was read or last written.
FileStamp ownFileStamp;

// Carries out the session's save request, if any. Unless forced, it writes
// neither over its own file when that changed on disk since, nor over
// another file that exists.
modal::Session carryOut(const modal::Session& session) {
  const auto* save = std::get_if<modal::SaveRequest>(&session.request);
  if (save == nullptr) return session;
  const bool own = save->path == session.fileName || sameFile(save->path, session.fileName);
  if (!save->force) {
    if (own && stampOf(session.fileName) != ownFileStamp) {
      return modal::saveFailed(session, *save,
                               "the file changed on disk since it was read (:w! writes over it)");
    }
    if (!own && stampOf(save->path).exists) {
      return modal::saveFailed(session, *save, "the file exists (:w! writes over it)");
    }
  }
  try {
    modal::saveFile(modal::currentState(session).buffer, save->path);
  } catch (const modal::Error& e) {
    return modal::saveFailed(session, *save, e.message());
  }
  const bool ownNow = own || sameFile(save->path, session.fileName);
  if (ownNow) ownFileStamp = stampOf(session.fileName);
  return modal::saveSucceeded(session, *save, ownNow);
}

// Takes the terminal's size after a SIGWINCH, each side cut to what the
// terminal library holds; a size the terminal does not report, or that the
// library cannot take (no memory for it), leaves the old one. The library
// grows a screen before it shrinks it, so that a very tall screen turned
// very wide would pass through one both tall and wide (gigabytes): the
// screen shrinks to the smaller of the two sizes on each side first.
void useScreenSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return;
  }
  const int rows = std::min<int>(size.ws_row, kMaxScreenSide);
  const int columns = std::min<int>(size.ws_col, kMaxScreenSide);
  resizeterm(std::min(rows, LINES), std::min(columns, COLS));
  resizeterm(rows, columns);
}

// True when the terminal's input has ended for good (hung up or closed).
bool inputHungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&input, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Runs the editor until a quit or a signal; returns the signal, or 0.
int edit(modal::Session session) {
  TerminalMode mode;
  modal::View view;
  auto frame = modal::layoutFrame(session, view, LINES, COLS);
  draw(frame);
  while (caughtSignal == 0) {
    const int ch = getch();
    if (sizeChanged != 0) {
      sizeChanged = 0;
      useScreenSize();
      frame = modal::layoutFrame(session, frame.view, LINES, COLS);
      draw(frame);
    }
    if (ch == ERR) {
      // No key in time, or none ever again: a terminal that went away
      // without a SIGHUP reaching the program (the shell in it ignored
      // the hangup) gives ERR at once, each time. That ends the program as
      // the hangup would.
      if (inputHungUp()) return SIGHUP;
      continue;
    }
    if (ch != KEY_RESIZE) {
      const auto key = sessionKey(ch);
      if (!key) continue;
      try {
        session = carryOut(modal::pressKey(session, *key));
      } catch (const modal::Error& e) {
        // The session before the key stays; the error is only reported.
        session.message = e.message();
        session.request = std::monostate{};
      }
      if (std::holds_alternative<modal::QuitRequest>(session.request)) return 0;
    }
    frame = modal::layoutFrame(session, frame.view, LINES, COLS);
    draw(frame);
  }
  return caughtSignal;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modal-edit FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  try {
    useUtf8Locale();
    std::optional<modal::TextBuffer> text;
    try {
      // Taken before the read: a change while it reads counts as one made
      // after it (the next :w asks for :w!).
      ownFileStamp = stampOf(path);
      text = modal::loadFileIfExists(path);
    } catch (const modal::Error& e) {
      std::fprintf(stderr, "modal-edit: cannot open \"%s\": %s\n", path.c_str(),
                   e.message().c_str());
      return 1;
    }
    // A link to a missing file opens empty too, but a save does not create
    // the file it names (a link planted in a shared folder would choose
    // where the text goes): the message says so from the start.
    struct stat link {};
    const bool dangling = !text && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    auto session = text       ? modal::newSession(std::move(*text), path)
                   : dangling ? modal::newSession(modal::fromString(""), path,
                                                  "a link to a missing file: :w does not create it")
                              : modal::newSession(modal::fromString(""), path, "new file");
    installSignalHandlers();
    const int sig = edit(std::move(session));
    if (sig != 0) {
      // The terminal is restored; end as the signal would have.
      std::signal(sig, SIG_DFL);
      std::raise(sig);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "modal-edit: %s\n", e.what());
    return 1;
  }
}
