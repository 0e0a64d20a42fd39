// The session layer: keys in normal mode, insert mode and on the command
// line, the undo steps they make, and the requests they hand to the terminal.
#include "modal/session/session.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal {
namespace {

// Reads the state the undo history stands at, so after an undo or redo this is the text of that
// step, whatever the mode.
std::string textNow(const Session& s) {
  return textOf(currentState(s).buffer);
}

// Replaces the history's one entry instead of adding a second, so placing the cursor is no undo
// step: on a fresh session "u" still finds nothing to undo. The cursor is a byte offset and is not
// checked here; one test passes -1 on purpose.
Session sessionOn(const std::string& text, int32_t cursor = 0) {
  Session s = newSession(fromString(text), "file.txt");
  s.history = s.history.replaceCurrent(newEditorState(currentState(s).buffer, cursor));
  return s;
}

// Keys as bytes, with the named keys spelled <Left> <Down> <Up> <Right>.
std::vector<Key> keysOf(std::string_view spelled) {
  // Tries the names at the front of what is left and takes a single byte when none fits, so a "<"
  // that starts no listed name is typed as itself. "3<Esc>w" gives three keys: '3', kEscape, 'w'.
  std::vector<Key> keys;
  const std::pair<std::string_view, Key> named[] = {
      {"<Left>", kKeyLeft}, {"<Down>", kKeyDown}, {"<Up>", kKeyUp},     {"<Right>", kKeyRight},
      {"<Esc>", kEscape},   {"<CR>", kEnter},     {"<BS>", kBackspace}, {"<C-R>", kCtrlR}};
  while (!spelled.empty()) {
    bool found = false;
    for (const auto& [name, key] : named) {
      if (spelled.substr(0, name.size()) == name) {
        keys.push_back(key);
        spelled.remove_prefix(name.size());
        found = true;
        break;
      }
    }
    if (!found) {
      // Through unsigned char, a byte such as "\xC3" becomes 195; a plain char may be signed and
      // would give a negative value.
      keys.push_back(static_cast<unsigned char>(spelled.front()));
      spelled.remove_prefix(1);
    }
  }
  return keys;
}

// Takes the session by value and hands each result to the next key, so the caller's session stays
// usable for another branch. Message and request are those left by the last key; with no keys the
// session comes back as it was.
Session press(Session s, std::string_view spelled) {
  for (const Key k : keysOf(spelled)) s = pressKey(s, k);
  return s;
}

// One run of keys and what it must leave behind. The cursors are byte offsets into `text` and
// `expectedText`; both are C strings, so a case cannot hold a zero byte.
struct KeyCase {
  const char* label;
  const char* text;
  int32_t cursor;
  const char* keys;
  const char* expectedText;
  int32_t expectedCursor;
  Mode expectedMode;
};

// GoogleTest finds this through the argument's namespace and shows the label in place of the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.label;
}

class SessionKeys : public testing::TestWithParam<KeyCase> {};

// Runs the whole key string before looking at anything, so a case checks only the final state. The
// invariant check comes on top because two buffers with equal text can still differ in their
// pieces and break vectors.
TEST_P(SessionKeys, GiveTextCursorAndMode) {
  const KeyCase& c = GetParam();
  const Session s = press(sessionOn(c.text, c.cursor), c.keys);
  EXPECT_EQ(textNow(s), c.expectedText) << "keys " << c.keys;
  EXPECT_EQ(currentState(s).cursorIdx, c.expectedCursor) << "keys " << c.keys;
  EXPECT_EQ(s.mode, c.expectedMode) << "keys " << c.keys;
  checkInvariants(currentState(s).buffer);
}

// Offsets the cases rely on: in kWords the words start at 0, 4, 8, 14, 19 and 24; in kLines the
// lines start at 0, 2, 5, 9, 14 and 20.
const char* const kWords = "one two three four five\nsix\n";
const char* const kLines = "a\nbb\nccc\ndddd\neeeee\nf\n";

// A count repeats the command but stops where the command itself would: "9w" on "ab cd\n" ends on
// the last letter, 4, and the huge count of "l" on 6, before the line break. A 0 extends a count
// already begun ("10l") and is a motion otherwise. "2wl" goes to 8 and then one step to 9, which
// shows the count is gone after "w". "9x" at 1 of "abc\ndef\n" removes "bc" only, and the cursor
// moves back to 0 because 1 would now be the line break.
INSTANTIATE_TEST_SUITE_P(
    Normal, SessionKeys,
    testing::Values(
        KeyCase{"count before w", kWords, 0, "3w", kWords, 14, Mode::normal},
        KeyCase{"count stops where w stops", "ab cd\n", 0, "9w", "ab cd\n", 4, Mode::normal},
        KeyCase{"count before j", kLines, 0, "4j", kLines, 14, Mode::normal},
        KeyCase{"count with a zero", "0123456789abcdef\n", 0, "10l", "0123456789abcdef\n", 10,
                Mode::normal},
        KeyCase{"zero alone is line start", "abc def\n", 5, "0", "abc def\n", 0, Mode::normal},
        KeyCase{"count is used once", kWords, 0, "2wl", kWords, 9, Mode::normal},
        KeyCase{"Esc drops a count", kWords, 0, "3<Esc>w", kWords, 4, Mode::normal},
        KeyCase{"a huge count saturates", "abc def\n", 0, "99999999999999l", "abc def\n", 6,
                Mode::normal},
        KeyCase{"count before x", "abcdef\n", 1, "3x", "aef\n", 1, Mode::normal},
        KeyCase{"count of x ends at the line's end", "abc\ndef\n", 1, "9x", "a\ndef\n", 0,
                Mode::normal},
        KeyCase{"x on a line break does nothing", "a\n\nb\n", 2, "x", "a\n\nb\n", 2, Mode::normal},
        KeyCase{"arrows act as h j k l", kLines, 0, "<Down><Down><Right><Up><Left>", kLines, 2,
                Mode::normal},
        KeyCase{"G and ^ as the core has them", "  ab\n  cd\n", 0, "G^", "  ab\n  cd\n", 7,
                Mode::normal},
        KeyCase{"count before G is dropped", "ab\ncd\n", 0, "3Gh", "ab\ncd\n", 3, Mode::normal}));

// In insert mode the cursor is the place where the next byte goes, so it may stand on a line break
// or just past the text: "A" then "X" on "ab\ncd" ends at 6, the new length. Esc returns it to a
// byte of the line, one back (3 to 2 after "iXY" at 1), except at a line start, where stepping
// back would cross into the line before.
INSTANTIATE_TEST_SUITE_P(
    Insert, SessionKeys,
    testing::Values(
        KeyCase{"i inserts before the cursor", "abc\n", 1, "iXY", "aXYbc\n", 3, Mode::insert},
        KeyCase{"Esc steps back one", "abc\n", 1, "iXY<Esc>", "aXYbc\n", 2, Mode::normal},
        KeyCase{"Esc at a line start stays", "ab\ncd\n", 3, "i<Esc>", "ab\ncd\n", 3, Mode::normal},
        KeyCase{"a inserts after the cursor", "abc\n", 1, "aX<Esc>", "abXc\n", 2, Mode::normal},
        KeyCase{"a on an empty line", "a\n\nb\n", 2, "aX", "a\nX\nb\n", 3, Mode::insert},
        KeyCase{"A appends at the line's end", "abc\ndef\n", 1, "AX", "abcX\ndef\n", 4,
                Mode::insert},
        KeyCase{"A on the last line without a break", "ab\ncd", 3, "AX", "ab\ncdX", 6,
                Mode::insert},
        KeyCase{"I inserts after the indent", "ab\n \tcd\n", 5, "IX", "ab\n \tXcd\n", 6,
                Mode::insert},
        KeyCase{"o opens a line below", "ab\ncd\n", 0, "oX", "ab\nX\ncd\n", 4, Mode::insert},
        KeyCase{"o on the last line without a break", "ab", 0, "oX", "ab\nX", 4, Mode::insert},
        KeyCase{"O opens a line above", "ab\ncd\n", 4, "OX", "ab\nX\ncd\n", 4, Mode::insert},
        KeyCase{"Tab and Enter", "ab\n", 1, "i\t<CR>", "a\t\nb\n", 3, Mode::insert},
        KeyCase{"bytes of UTF-8 go in as they are", "\n", 0, "i\xC3\xA9", "\xC3\xA9\n", 2,
                Mode::insert},
        KeyCase{"other control bytes are not inserted", "ab\n", 0, "i\x01\x12<Down>", "ab\n", 0,
                Mode::insert},
        KeyCase{"Backspace deletes before the cursor", "abc\n", 2, "i<BS>", "ac\n", 1,
                Mode::insert},
        KeyCase{"Backspace joins lines", "ab\ncd\n", 3, "i<BS>", "abcd\n", 2, Mode::insert},
        KeyCase{"Backspace at the start does nothing", "ab\n", 0, "i<BS>", "ab\n", 0, Mode::insert},
        KeyCase{"insert into an empty text", "", 0, "ihi<Esc>", "hi", 1, Mode::normal}));

// The expected cursors show which state an undo restores. "iX<Esc>aY<Esc>u" gives 1, where "a"
// began to insert, not 0, where Esc had left the cursor. After "AX<Esc>u" on "ab\ncd\n" insertion
// began at 2, the line break, so normal mode moves it to 1. The empty session follows an "x": had
// "i<Esc>" made a step of its own, "u" would undo that one and leave "b\n".
INSTANTIATE_TEST_SUITE_P(
    Undo, SessionKeys,
    testing::Values(
        KeyCase{"one insert session is one step", "ab\n", 0, "iXY<CR>Z<Esc>u", "ab\n", 0,
                Mode::normal},
        KeyCase{"o and its text are one step", "ab\ncd\n", 0, "oXY<Esc>u", "ab\ncd\n", 1,
                Mode::normal},
        KeyCase{"redo takes the step again", "ab\n", 0, "iXY<Esc>u<C-R>", "XYab\n", 1,
                Mode::normal},
        KeyCase{"each x is a step", "abcd\n", 0, "xxu", "bcd\n", 0, Mode::normal},
        KeyCase{"a count of x is one step", "abcd\n", 0, "3xu", "abcd\n", 0, Mode::normal},
        KeyCase{"a new edit drops the redo steps", "abcd\n", 0, "xu$x<C-R>", "abc\n", 2,
                Mode::normal},
        KeyCase{"undo puts the cursor where the session began", "ab\n", 0, "iX<Esc>aY<Esc>u",
                "Xab\n", 1, Mode::normal},
        KeyCase{"undo of A steps back onto the line", "ab\ncd\n", 0, "AX<Esc>u", "ab\ncd\n", 1,
                Mode::normal},
        KeyCase{"two sessions, two steps", "ab\n", 0, "iX<Esc>aY<Esc>uu", "ab\n", 0, Mode::normal},
        KeyCase{"an empty session makes no step", "ab\n", 0, "xi<Esc>u", "ab\n", 0, Mode::normal}));

// Drives the session and the bare core with the same keys and compares them after each one, so the
// first key on which they part is reported. "0" stays among the keys, because with no count
// pending it is the core's motion.
TEST(SessionNormal, EveryKeyOfTheCoreActsAsTheCoreDoes) {
  // Keys the session gives a meaning of its own are left out: the digits
  // (counts) and i a A I o O u ":".
  const std::string sessionKeys = "123456789iaAIOou:";
  // A fixed seed gives the same texts and keys on every run, so a failure can be repeated.
  std::mt19937 rng(15);
  const std::string alphabet = "ab _(){}\n\t.x";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int len = static_cast<int>(rng() % 30);
    for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
    // The empty text is handled apart because a remainder by 0 is undefined; otherwise the cursor
    // falls on a byte of the text.
    const int32_t cursor = len == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<unsigned>(len));
    Session s = sessionOn(text, cursor);
    EditorState core = currentState(s);
    for (int k = 0; k < 12; ++k) {
      const auto key = static_cast<unsigned char>(rng() % 128);
      if (sessionKeys.find(static_cast<char>(key)) != std::string::npos || key == ':') continue;
      s = pressKey(s, key);
      // Brings the session back to normal mode before the comparison, since the core's state has
      // no mode to match.
      if (s.mode != Mode::normal) s = pressKey(s, kEscape);
      core = handleKey(key, core);
      ASSERT_EQ(textNow(s), textOf(core.buffer)) << "text " << testing::PrintToString(text);
      ASSERT_EQ(currentState(s).cursorIdx, core.cursorIdx)
          << "text " << testing::PrintToString(text) << " key " << int{key};
    }
  }
}

TEST(SessionNormal, XOnTheCrOfACrLfLeavesTheLfALineBreak) {
  // "x" on the "\r" leaves "a\nb": two lines, as the text reads.
  const Session s = press(sessionOn("a\r\nb\r\nc", 1), "x");
  EXPECT_EQ(textNow(s), "a\nb\r\nc");
  // The remaining "\r\n" is one break, recorded at its "\r" (3) and not at its "\n" (4); the lone
  // "\n" is recorded at 1.
  EXPECT_EQ(recordedBreaks(currentState(s).buffer), (std::vector<int32_t>{1, 3}));
  // "0" fixes the column at the line's start, so "j" must land on the "b" at 2. That holds only if
  // the "\n" at 1 counts as a line break.
  EXPECT_EQ(currentState(press(s, "0j")).cursorIdx, 2);
  EXPECT_EQ(textNow(press(s, "u")), "a\r\nb\r\nc");
}

// Guards the value semantics that `press` and the undo steps build on: an edit that wrote into
// shared state would show up in `before`. The keys turn "abc\n" into "ac\n" and then "aZc\n".
TEST(SessionNormal, KeysLeaveTheOldSessionAsItWas) {
  const Session before = sessionOn("abc\n", 1);
  const Session after = press(before, "xiZ<Esc>");
  EXPECT_EQ(textNow(before), "abc\n");
  EXPECT_EQ(currentState(before).cursorIdx, 1);
  EXPECT_FALSE(before.modified);
  EXPECT_EQ(textNow(after), "aZc\n");
  EXPECT_TRUE(after.modified);
}

// At either end of the history the key only leaves a message: the state stays and the text does
// not become modified.
TEST(SessionNormal, UndoAndRedoAtTheEndsSaySo) {
  Session s = press(sessionOn("ab\n"), "u");
  EXPECT_EQ(s.message, "Already at the oldest change");
  EXPECT_FALSE(s.modified);
  s = press(s, "<C-R>");
  EXPECT_EQ(s.message, "Already at the newest change");
  s = press(s, "l");
  EXPECT_EQ(s.message, "") << "a key clears the message of the key before";
}

// The digits build up one number, 1 and then 12, and 0 stands for no pending count.
TEST(SessionNormal, APendingCountIsShownUntilUsed) {
  Session s = press(sessionOn("abc def\n"), "12");
  EXPECT_EQ(s.count, 12);
  s = press(s, "w");
  EXPECT_EQ(s.count, 0);
}

// `sessionOn` lets the bad cursor through, so the error arises in pressKey and must reach the
// caller as an Error.
TEST(SessionNormal, ErrorsOfTheCoreLeaveTheSessionUntouched) {
  // A cursor before the text, as no key makes it, lets the core raise.
  const Session s = sessionOn("ab\n", -1);
  EXPECT_THROW(pressKey(s, 'x'), Error);
  EXPECT_EQ(currentState(s).cursorIdx, -1);
}

// The command line: what each command asks for, and what it says.
struct CommandCase {
  const char* label;
  // Set on the session directly, without an edit, so the text stays "text\n" in every case.
  bool modified;
  const char* keys;
  // std::monostate means that the terminal is asked for nothing.
  Request expected;
  // Compared in full; an empty string demands that no message is shown.
  const char* message;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.label;
}

// Equal alternatives are enough except for a save, whose path and two flags must match too. The
// index is compared first, so the std::get on `b` cannot throw.
bool sameRequest(const Request& a, const Request& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<SaveRequest>(&a)) {
    const auto& y = std::get<SaveRequest>(b);
    return x->path == y.path && x->quitAfter == y.quitAfter && x->force == y.force;
  }
  return true;
}

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AsksForWhatTheCommandSays) {
  const CommandCase& c = GetParam();
  Session s = sessionOn("text\n");
  // Must come before the keys, because ":q" looks at the flag when the line is run.
  s.modified = c.modified;
  s = press(s, c.keys);
  EXPECT_TRUE(sameRequest(s.request, c.expected)) << "request index " << s.request.index();
  EXPECT_EQ(s.message, c.message);
  EXPECT_EQ(s.mode, Mode::normal);
  EXPECT_EQ(textNow(s), "text\n");
}

// SaveRequest is given as path, quit afterwards, force; the last is left out where no "!" is
// typed. Spaces around a name are dropped, so ":w  other.txt " asks for "other.txt". A refused
// line is quoted whole, argument included. Each case must end in normal mode, also when Backspace
// on an empty line is what leaves the command line.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLine,
    testing::Values(
        CommandCase{"w", true, ":w<CR>", SaveRequest{"file.txt", false}, ""},
        CommandCase{"w NAME", true, ":w  other.txt <CR>", SaveRequest{"other.txt", false}, ""},
        CommandCase{"wq", true, ":wq<CR>", SaveRequest{"file.txt", true}, ""},
        CommandCase{"w!", true, ":w!<CR>", SaveRequest{"file.txt", false, true}, ""},
        CommandCase{"w! NAME", true, ":w! other.txt<CR>", SaveRequest{"other.txt", false, true},
                    ""},
        CommandCase{"wq!", true, ":wq!<CR>", SaveRequest{"file.txt", true, true}, ""},
        CommandCase{"q unmodified", false, ":q<CR>", QuitRequest{}, ""},
        CommandCase{"q modified", true, ":q<CR>", std::monostate{},
                    "The text is modified: :w writes it, :q! quits without writing"},
        CommandCase{"q! modified", true, ":q!<CR>", QuitRequest{}, ""},
        CommandCase{"unknown", false, ":frob x<CR>", std::monostate{}, "Not a command: :frob x"},
        CommandCase{"q with an argument", false, ":q now<CR>", std::monostate{},
                    "Not a command: :q now"},
        CommandCase{"Backspace edits the line", false, ":wx<BS><BS>q<CR>", QuitRequest{}, ""},
        CommandCase{"Esc cancels", false, ":q<Esc>", std::monostate{}, ""},
        CommandCase{"Backspace on an empty line leaves it", false, ":<BS>", std::monostate{}, ""},
        CommandCase{"empty", false, ":<CR>", std::monostate{}, ""}));

// "x" and "u" are commands in normal mode, so the unchanged text shows that the mode decides where
// a key goes.
TEST(CommandLine, TypedBytesGoToTheLineNotTheText) {
  const Session s = press(sessionOn("ab\n"), ":xu");
  EXPECT_EQ(s.mode, Mode::commandLine);
  EXPECT_EQ(s.commandLine, "xu");
  EXPECT_EQ(textNow(s), "ab\n");
}

// The command line holds at most kCommandLineLimit bytes, so that a key
// there costs a bounded amount whatever is pasted; a line typed longer is
// not run (its end is lost, and a path cut short would name another file).
TEST(CommandLine, ALineLongerThanTheLimitIsNotRun) {
  // Two bytes less than the limit, because "w " takes the other two: the line is then exactly
  // full, the longest that must still run.
  const std::string path(static_cast<std::size_t>(kCommandLineLimit) - 2, 'p');
  const Session full = press(sessionOn("ab\n"), ":w " + path);
  EXPECT_EQ(full.commandLine.size(), static_cast<std::size_t>(kCommandLineLimit));
  const Session run = press(full, "<CR>");
  EXPECT_TRUE(sameRequest(run.request, SaveRequest{path, false}));

  // Three bytes too many: the line keeps its size, and the bytes that did not fit are dropped.
  const Session over = press(full, "qrs");
  EXPECT_EQ(over.commandLine.size(), static_cast<std::size_t>(kCommandLineLimit));
  // The second spelling deletes four bytes, more than the three dropped, so the line is below the
  // limit again when Enter comes. It must still be refused: the session has to remember the
  // overflow, as the length alone no longer shows it.
  for (const char* keys : {"<CR>", "<BS><BS><BS><BS><CR>"}) {
    const Session refused = press(over, keys);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(refused.request)) << keys;
    EXPECT_EQ(refused.mode, Mode::normal) << keys;
    EXPECT_NE(refused.message.find("longer than"), std::string::npos) << refused.message;
  }
  // A new command line starts afresh.
  const Session again = press(press(over, "<Esc>"), ":q<CR>");
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(again.request));
}

// The test plays the terminal's part: it takes the request the keys left, reports the write as
// done, and only that report turns the wish to quit into a QuitRequest.
TEST(Saving, ASaveOfTheOwnFileClearsModifiedAndMayQuit) {
  Session s = press(sessionOn("ab\n"), "x:wq<CR>");
  const SaveRequest request = std::get<SaveRequest>(s.request);
  s = saveSucceeded(s, request);
  EXPECT_FALSE(s.modified);
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(s.request));
  EXPECT_EQ(s.message, "\"file.txt\" written");
}

// The file the session belongs to still holds the old text, so the flag stays set and the session
// keeps its own name.
TEST(Saving, ASaveUnderAnotherNameKeepsModified) {
  Session s = press(sessionOn("ab\n"), "x:w other<CR>");
  s = saveSucceeded(s, std::get<SaveRequest>(s.request));
  EXPECT_TRUE(s.modified);
  EXPECT_EQ(s.fileName, "file.txt");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.request));
}

TEST(Saving, ASaveThatTheTerminalFoundToBeTheOwnFileClearsModified) {
  Session s = press(sessionOn("ab\n"), "x:w ./file.txt<CR>");
  // "./file.txt" and "file.txt" differ as strings, so the caller says with `true` that they are
  // one file. The message still uses the name as typed.
  s = saveSucceeded(s, std::get<SaveRequest>(s.request), true);
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(s.fileName, "file.txt");
  EXPECT_EQ(s.message, "\"./file.txt\" written");
}

// The wish to quit carried by the request is dropped on failure, as quitting would lose the text.
// The ":q" at the end shows that the flag still protects it.
TEST(Saving, AFailedSaveKeepsTextAndModifiedAndDoesNotQuit) {
  Session s = press(sessionOn("ab\n"), "x:wq<CR>");
  s = saveFailed(s, std::get<SaveRequest>(s.request), "Io: output \"file.txt\" failed");
  EXPECT_TRUE(s.modified);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.request));
  EXPECT_EQ(textNow(s), "b\n");
  EXPECT_EQ(s.message, "\"file.txt\" not written: Io: output \"file.txt\" failed");
  s = press(s, ":q<CR>");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.request)) << "still modified";
}

// Undo and redo that come back to the text as the file holds it clear the
// modified flag; any other step, and every edit, sets it.
TEST(Modified, IsClearedOnlyBackAtTheFilesText) {
  // Pairs of keys and the flag they must leave. "xxu" undoes one edit of two and stays modified;
  // "lxhu" has a motion between the edit and its undo; in "xuu" and "wwbu" the last "u" finds no
  // step and must not set the flag.
  const std::pair<const char*, bool> cases[] = {
      {"x", true},          {"xu", false},
      {"xu<C-R>", true},    {"lxhu", false},
      {"xxu", true},        {"xxuu", false},
      {"xuxu", false},      {"ihi<Esc>u", false},
      {"oab<Esc>u", false}, {"ihi<Esc>u<C-R>", true},
      {"xuu", false},       {"wwbu", false},
  };
  for (const auto& [keys, modified] : cases) {
    const Session s = press(sessionOn("abc def\nghi\n"), keys);
    EXPECT_EQ(s.modified, modified) << keys;
    if (!s.modified) {
      // A clear flag claims the text equals the file's, so the claim is checked against the text
      // itself.
      EXPECT_EQ(textNow(s), "abc def\nghi\n") << keys;
    }
  }
}

// The session on `text` after `keys`, which end in a ":w" of its own file,
// and the write's success.
Session writtenAfter(const std::string& text, std::string_view keys) {
  // Keys that leave no save request make std::get throw std::bad_variant_access, so a wrong key
  // string fails the test instead of passing unnoticed.
  const Session s = press(sessionOn(text), keys);
  return saveSucceeded(s, std::get<SaveRequest>(s.request));
}

TEST(Modified, FollowsTheTextLastWritten) {
  // The write happens at "bc\nde\nfg\n", one step after the text read; "lx" then removes the "c".
  // From there one undo reaches the written text, and a second goes past it to the text read,
  // which now counts as modified.
  Session s = press(writtenAfter("abc\nde\nfg\n", "x:w<CR>"), "lx");
  EXPECT_TRUE(s.modified);
  s = press(s, "u");
  EXPECT_FALSE(s.modified) << "back at the text written";
  s = press(s, "u");
  EXPECT_TRUE(s.modified) << "the text read is no longer the file's";
  EXPECT_EQ(textNow(s), "abc\nde\nfg\n");
  s = press(s, "<C-R>");
  EXPECT_FALSE(s.modified);
  // A save under another name leaves the file's text where it was.
  s = press(s, "x:w other<CR>");
  s = saveSucceeded(s, std::get<SaveRequest>(s.request));
  s = press(s, "u");
  EXPECT_FALSE(s.modified);
}

// Motions that move the gap over the small pieces that edits left (joining
// them) leave the text the file's: an undo comes back to the state they left.
TEST(Modified, IsClearedBackAtTheStateThatMotionsLeft) {
  // Each "lx" skips a letter and removes the next, b, d and f, which leaves "acegh". After the
  // write "0j" goes to the "i" of the second line, and the last "x" edits there.
  const Session edited = press(writtenAfter("abcdefgh\nij\n", "lxlxlx:w<CR>"), "0jx");
  EXPECT_TRUE(edited.modified);
  const Session undone = press(edited, "u");
  EXPECT_FALSE(undone.modified);
  EXPECT_EQ(textNow(undone), "acegh\nij\n");
}

// What a key reports of its change of the text is sound, and the break
// vectors stay exact: a key that leaves the count leaves the text; one that
// adds one keeps the bytes before `from` and those from `to` on (moved by
// `shift`), unless it says it may have touched any (from -1).
TEST(SessionChanges, SayWhichBytesStayedAsTheyWere) {
  std::mt19937 rng(15);
  const std::vector<std::string> keys = {
      "l", "h", "j", "k", "w",     "$", "0",  "x",    "3x",    "9x",   "i",  "a", "A",
      "I", "o", "O", "u", "<C-R>", "z", "\r", "<BS>", "<Esc>", "<CR>", "\t", "q"};
  // The keys pile up on one session, so later ones meet texts, modes and histories that earlier
  // ones left. The two starting texts alternate, one with "\n" only and one with "\r" as well.
  for (int round = 0; round < 200; ++round) {
    // A "\r" before a line's "\n" and a lone one too.
    Session s = sessionOn(round % 2 == 0 ? "ab\tc\n\nde f\ngh\n" : "ab\r\n\r\nd\re f\r\ngh",
                          static_cast<int32_t>(rng() % 8));
    for (int k = 0; k < 40; ++k) {
      const std::string& spelled = keys[rng() % keys.size()];
      // A count and its command are one change; each key of insert mode
      // is one.
      Session before = s;
      for (const Key key : keysOf(spelled)) {
        // Typed in insert mode, "3x" is two changes, so `before` moves on to the state after the
        // "3" and only the "x" is compared. In normal mode it stays at the state before the "3",
        // as the count and its command change the text once.
        if (s.mode == Mode::insert) before = s;
        s = pressKey(s, key);
      }
      const std::string& key = spelled;
      const std::string was = textNow(before);
      const std::string now = textNow(s);
      // The break vectors record what the text holds, as for a fresh read.
      EXPECT_EQ(recordedBreaks(currentState(s).buffer), recordedBreaks(fromString(now)))
          << "key " << key << " on " << testing::PrintToString(was);
      const TextChange& change = s.lastChange;
      // The count serves as a serial number of changes: if it stands still, the text must too, or
      // a reader that relies on it would keep stale results.
      if (change.count == before.lastChange.count) {
        EXPECT_EQ(now, was) << "key " << key;
        continue;
      }
      // More than one would mean that a change went by whose range nobody saw, since lastChange
      // holds only the latest.
      ASSERT_EQ(change.count, before.lastChange.count + 1) << "key " << key;
      if (change.from < 0) continue;
      const auto from = static_cast<std::size_t>(change.from);
      const auto to = static_cast<std::size_t>(change.to);
      // These bounds must hold before the substr calls below, which throw for a start past the end
      // of the string.
      ASSERT_LE(from, to);
      ASSERT_LE(to, was.size());
      // Taken as signed numbers, since a shrinking text would wrap around in std::size_t.
      EXPECT_EQ(static_cast<int64_t>(now.size()) - static_cast<int64_t>(was.size()), change.shift);
      EXPECT_EQ(now.substr(0, from), was.substr(0, from)) << "key " << key;
      // The kept tail starts at `to` in the old text and at `to` + `shift` in the new one. With
      // "abc\n" turned into "ac\n" and a report of from 1, to 2, shift -1, both tails are "c\n".
      EXPECT_EQ(now.substr(static_cast<std::size_t>(static_cast<int64_t>(to) + change.shift)),
                was.substr(to))
          << "key " << key;
    }
  }
}

}  // namespace
}  // namespace modal
