// The frame layout: what each row shows, where the cursor is, how the view
// scrolls, and the status line.
#include "modal/terminal/screen_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "cut_text.hpp"
#include "modal/session/session.hpp"

namespace modal {
namespace {

// wcwidth, and so the width of UTF-8 characters, follows the locale, as in
// the program.
class Layout : public testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

Session at(const std::string& text, int32_t cursor) {
  Session s = newSession(fromString(text), "f.txt");
  s.history = s.history.replaceCurrent(newEditorState(currentState(s).buffer, cursor));
  return s;
}

struct RowCase {
  const char* label;
  const char* text;
  int32_t cursor;
  int32_t width;
  std::vector<std::string> rows;  // the three text rows
  int32_t cursorColumn;
};

void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.label;
}

class LayoutRows : public Layout, public testing::WithParamInterface<RowCase> {};

TEST_P(LayoutRows, ShowTheLinesAroundTheCursor) {
  const RowCase& c = GetParam();
  const Frame f = layoutFrame(at(c.text, c.cursor), View{}, 4, c.width);
  EXPECT_EQ(f.rows, c.rows);
  EXPECT_EQ(f.cursorRow, 0);
  EXPECT_EQ(f.cursorColumn, c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, LayoutRows,
    testing::Values(
        RowCase{"plain lines and the end", "ab\ncd\n", 0, 10, {"ab", "cd", "~"}, 0},
        RowCase{"no break at the end", "ab\ncd", 0, 10, {"ab", "cd", "~"}, 0},
        RowCase{"empty text", "", 0, 10, {"", "~", "~"}, 0},
        RowCase{"tabs stop at multiples of 8",
                "a\tb\n\tc\n",
                2,
                20,
                {"a       b", "        c", "~"},
                8},
        RowCase{"control bytes as ^X", "a\x01\x1b\x7f\n", 3, 10, {"a^A^[^?", "~", "~"}, 5},
        RowCase{"UTF-8 passes through", "caf\xC3\xA9!\n", 5, 10, {"caf\xC3\xA9!", "~", "~"}, 4},
        RowCase{"the cursor inside a sequence is on its cell",
                "\xC3\xA9x\n",
                1,
                10,
                {"\xC3\xA9x", "~", "~"},
                0},
        RowCase{"a wide character takes two columns",
                "\xE4\xB8\xADx\n",
                3,
                10,
                {"\xE4\xB8\xADx", "~", "~"},
                2},
        RowCase{"bytes of no valid sequence as <XX>",
                "\xFF\xC3(\xED\xA0\x80\n",
                0,
                30,
                {"<FF><C3>(<ED><A0><80>", "~", "~"},
                0},
        RowCase{"a sequence cut by the end of the line",
                "\xE2\x82\nz\n",
                0,
                20,
                {"<E2><82>", "z", "~"},
                0},
        RowCase{
            "long lines are cut", "0123456789\nabcdefghijkl\n", 0, 6, {"012345", "abcdef", "~"}, 0},
        RowCase{"the view scrolls sideways to the cursor",
                "0123456789\nabcdefghijkl\n",
                8,
                6,
                {"345678", "defghi", "~"},
                5},
        RowCase{"the view scrolls to show the cursor's wide character whole",
                "abcd\xE4\xB8\xAD\n",
                4,
                5,
                {"bcd\xE4\xB8\xAD", "~", "~"},
                3},
        RowCase{"and its control byte", "abcd\x01\n", 4, 5, {"bcd^A", "~", "~"}, 3},
        RowCase{"a cell wider than the screen only needs its start on it",
                "a\xFF\n",
                1,
                3,
                {"a  ", "~", "~"},
                1},
        RowCase{"a cell cut by the left edge shows blank",
                "\tx\n0123456789ab\n",
                1,
                4,
                {"   x", "5678", "~"},
                3},
        // A terminal puts a character of no width on the cell before it,
        // which for a row's first column is the last cell of the row above.
        RowCase{"a character of no width does not start a row",
                "ab\n\xCC\x81x\n",
                0,
                10,
                {"ab", "x", "~"},
                0},
        RowCase{"nor a row scrolled sideways to it",
                "0123456789\nabc\xCC\x81x\n",
                8,
                6,
                {"345678", "x", "~"},
                5}));

TEST_F(Layout, ACursorMovedOffTheBottomStaysOnTheLastRow) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  Session s = at(text, 0);
  Frame f = layoutFrame(s, View{}, 5, 20);
  EXPECT_EQ(f.rows, (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3"}));
  s = pressKeys(s, "G");
  f = layoutFrame(s, f.view, 5, 20);
  EXPECT_EQ(f.rows, (std::vector<std::string>{"line 96", "line 97", "line 98", "line 99"}));
  EXPECT_EQ(f.cursorRow, 3);
  s = pressKeys(s, "kk");
  f = layoutFrame(s, f.view, 5, 20);
  EXPECT_EQ(f.rows[0], "line 96") << "no scroll while the cursor is on the screen";
  EXPECT_EQ(f.cursorRow, 1);
  s = pressKeys(s, "kkkk");
  f = layoutFrame(s, f.view, 5, 20);
  EXPECT_EQ(f.rows[0], "line 93");
  EXPECT_EQ(f.cursorRow, 0);
}

TEST_F(Layout, ALoneCrIsNoLineForTheRowsAndTheLineNumber) {
  // Line 2 holds three lone "\r"s, which the buffer counts as line breaks.
  std::string text;
  for (int i = 0; i < 8; ++i) text += (i == 2 ? std::string("a\r\r\rb") : std::to_string(i)) + "\n";
  Session s = at(text, 0);
  Frame f = layoutFrame(s, View{}, 5, 20);
  s = pressKeys(s, "5j");
  f = layoutFrame(s, f.view, 5, 20);
  ASSERT_EQ(f.rows, (std::vector<std::string>{"a^M^M^Mb", "3", "4", "5"}));
  EXPECT_EQ(f.cursorRow, 3);
  // The status line's number counts the lone "\r"s of the lines above (the
  // buffer's count of breaks), not those on the cursor's own line.
  const struct {
    const char* keys;
    int32_t cursorRow;
    const char* status;  // nullptr: not checked
  } steps[] = {{"kkk", 0, "f.txt  NORMAL  3:5"},
               {"0", 0, "f.txt  NORMAL  3:1"},
               {"$", 0, "f.txt  NORMAL  3:5"},
               {"j", 1, nullptr},
               {"k", 0, "f.txt  NORMAL  3:5"}};
  for (const auto& step : steps) {
    s = pressKeys(s, step.keys);
    f = layoutFrame(s, f.view, 5, 20);
    EXPECT_EQ(f.rows[0], "a^M^M^Mb") << "no scroll after " << step.keys;
    EXPECT_EQ(f.cursorRow, step.cursorRow) << "after " << step.keys;
    if (step.status != nullptr) {
      EXPECT_EQ(f.status, step.status) << "after " << step.keys;
    }
  }
}

TEST_F(Layout, TheCursorRowIsKeptOnAShrunkScreen) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += std::to_string(i) + "\n";
  Session s = pressKeys(at(text, 0), "9j");
  Frame f = layoutFrame(s, View{}, 12, 10);
  EXPECT_EQ(f.cursorRow, 9);
  f = layoutFrame(s, f.view, 4, 10);
  EXPECT_EQ(f.rows, (std::vector<std::string>{"7", "8", "9"}));
  EXPECT_EQ(f.cursorRow, 2);
}

TEST_F(Layout, AnInsertPointAfterTheLastBreakShowsItsEmptyLine) {
  const Session s = pressKeys(at("ab\n", 0), "A\r");
  ASSERT_EQ(currentState(s).cursorIdx, 3);
  const Frame f = layoutFrame(s, View{}, 4, 10);
  EXPECT_EQ(f.rows, (std::vector<std::string>{"ab", "", "~"}));
  EXPECT_EQ(f.cursorRow, 1);
  EXPECT_EQ(f.cursorColumn, 0);
}

TEST_F(Layout, TheStatusLineSaysFileModifiedModePositionCountAndMessage) {
  Session s = pressKeys(at("one\ntwo three\n", 0), "jwx3");
  s.message = "hello";
  Frame f = layoutFrame(s, View{}, 4, 60);
  EXPECT_EQ(f.status, "f.txt [+]  NORMAL  2:5  3  hello");
  s = pressKeys(s, "\x1bi");
  f = layoutFrame(s, View{}, 4, 60);
  EXPECT_EQ(f.status, "f.txt [+]  INSERT  2:5");
  f = layoutFrame(s, View{}, 4, 12);
  EXPECT_EQ(f.status, "f.txt [+]  I");
}

TEST_F(Layout, ACharacterOfNoWidthDoesNotStartTheStatusLine) {
  const Session s = newSession(fromString("ab\n"), "\xCC\x81name");
  EXPECT_EQ(layoutFrame(s, View{}, 4, 20).status, "name  NORMAL  1:1");
}

TEST_F(Layout, TheCommandLineTakesTheStatusLineAndTheCursor) {
  const Session s = pressKeys(at("ab\n", 0), ":w x");
  const Frame f = layoutFrame(s, View{}, 4, 20);
  EXPECT_EQ(f.status, ":w x");
  EXPECT_EQ(f.cursorRow, 3);
  EXPECT_EQ(f.cursorColumn, 4);
}

TEST_F(Layout, ACommandLineWiderThanTheScreenShowsItsEnd) {
  // Five columns of it on a screen six wide, the cursor after them.
  const struct {
    const char* keys;
    const char* status;
  } cases[] = {{":w abcdefgh", "defgh"},
               {":w abcd\tx", "bcd x"},
               {":w \xE4\xB8\xAD"
                "abcd",
                " abcd"}};
  for (const auto& c : cases) {
    const Frame f = layoutFrame(pressKeys(at("ab\n", 0), c.keys), View{}, 4, 6);
    EXPECT_EQ(f.status, c.status) << c.keys;
    EXPECT_EQ(f.cursorColumn, 5) << c.keys;
  }
}

// The reference: a whole line turned into cells from its start, one byte at
// a time, by a state machine that holds a UTF-8 sequence until it is
// complete or broken (no marks, no look-ahead).
struct ReferenceCell {
  std::size_t first;  // the index of its first byte in the line
  std::size_t length;
  int64_t column;
  int64_t width;
  std::string text;
};

std::vector<ReferenceCell> referenceCells(const std::string& line) {
  std::vector<ReferenceCell> cells;
  int64_t column = 0;
  std::string pending;
  std::size_t pendingFirst = 0;
  std::size_t need = 0;
  const auto emit = [&](std::size_t first, std::size_t length, int64_t width, std::string text) {
    cells.push_back(ReferenceCell{first, length, column, width, std::move(text)});
    column += width;
  };
  const auto invalid = [&](std::size_t at, unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    emit(at, 1, 4, std::string{'<', kHex[b >> 4], kHex[b & 15], '>'});
  };
  const auto flush = [&] {
    for (std::size_t k = 0; k < pending.size(); ++k) {
      invalid(pendingFirst + k, static_cast<unsigned char>(pending[k]));
    }
    pending.clear();
    need = 0;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (need > 0) {
      if ((b & 0xC0) == 0x80) {
        pending += static_cast<char>(b);
        if (pending.size() < need) continue;
        const auto* q = reinterpret_cast<const unsigned char*>(pending.data());
        char32_t cp = need == 2 ? (q[0] & 0x1Fu) : need == 3 ? (q[0] & 0x0Fu) : (q[0] & 0x07u);
        for (std::size_t k = 1; k < need; ++k) cp = (cp << 6) | (q[k] & 0x3Fu);
        const bool ok = need == 2 || (need == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                        (need == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
        const int w = ok && cp >= 0xA0 ? ::wcwidth(static_cast<wchar_t>(cp)) : -1;
        if (w < 0) {
          flush();
        } else {
          emit(pendingFirst, need, w, pending);
          pending.clear();
          need = 0;
        }
        continue;
      }
      flush();
    }
    if (b == '\t') {
      emit(i, 1, 8 - column % 8, std::string(static_cast<std::size_t>(8 - column % 8), ' '));
    } else if (b < 0x20 || b == 0x7F) {
      emit(i, 1, 2, std::string{'^', static_cast<char>(b ^ 0x40)});
    } else if (b < 0x80) {
      emit(i, 1, 1, std::string(1, static_cast<char>(b)));
    } else if (b >= 0xC2 && b <= 0xF4) {
      pending.assign(1, static_cast<char>(b));
      pendingFirst = i;
      need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
      invalid(i, b);
    }
  }
  flush();
  return cells;
}

// The row of `line` in the columns [left, left + width); a character of no
// width does not start it.
std::string referenceRow(const std::string& line, int64_t left, int64_t width) {
  std::string row;
  for (const ReferenceCell& cell : referenceCells(line)) {
    if (cell.column >= left + width) break;
    const int64_t end = cell.column + cell.width;
    if (cell.column >= left && end <= left + width) {
      if (cell.width > 0 || !row.empty()) row += cell.text;
    } else {
      for (int64_t x = std::max(cell.column, left); x < std::min(end, left + width); ++x)
        row += ' ';
    }
  }
  return row;
}

// The column of the cell that holds byte i of `line` (i == size: the end).
int64_t referenceColumn(const std::string& line, std::size_t i) {
  int64_t end = 0;
  for (const ReferenceCell& cell : referenceCells(line)) {
    if (i < cell.first + cell.length) return cell.column;
    end = cell.column + cell.width;
  }
  return end;
}

// The width of the cell that holds byte i of `line` (i == size: the end,
// where the cursor takes one column).
int64_t referenceWidth(const std::string& line, std::size_t i) {
  for (const ReferenceCell& cell : referenceCells(line)) {
    if (i < cell.first + cell.length) return cell.width;
  }
  return 1;
}

// The lines of `text` split at "\n" only, with their starts.
std::vector<std::pair<std::size_t, std::string>> linesOf(const std::string& text) {
  std::vector<std::pair<std::size_t, std::string>> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find('\n', from);
    lines.emplace_back(from,
                       text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return lines;
    from = at + 1;
  }
}

// Checks a frame against the reference: the rows from the one the frame
// put the cursor's line on, the cursor's column, the view's left column.
void expectAsReference(const Session& s, const Frame& f, int32_t rows, int32_t width) {
  const std::string text = textOf(currentState(s).buffer);
  const auto c = static_cast<std::size_t>(currentState(s).cursorIdx);
  const auto lines = linesOf(text);
  std::size_t cursorLine = 0;
  while (cursorLine + 1 < lines.size() && lines[cursorLine + 1].first <= c) ++cursorLine;
  const std::string& line = lines[cursorLine].second;
  const int64_t column = referenceColumn(line, c - lines[cursorLine].first);
  const int64_t left = f.view.leftColumn;
  ASSERT_LE(left, column);
  ASSERT_LT(column, left + width);
  // The cursor's cell shows whole where the screen is wide enough for it.
  const int64_t cell = referenceWidth(line, c - lines[cursorLine].first);
  if (cell <= width) {
    ASSERT_LE(column + cell, left + width);
  }
  if (s.mode != Mode::commandLine) {
    EXPECT_EQ(f.cursorColumn, column - left);
  }
  ASSERT_LE(static_cast<std::size_t>(f.view.cursorRow), cursorLine);
  const std::size_t top = cursorLine - static_cast<std::size_t>(f.view.cursorRow);
  for (int32_t r = 0; r < rows; ++r) {
    const std::size_t k = top + static_cast<std::size_t>(r);
    const bool shown = k < lines.size() && (lines[k].first < text.size() || k == cursorLine);
    EXPECT_EQ(f.rows[static_cast<std::size_t>(r)],
              shown ? referenceRow(lines[k].second, left, width) : std::string("~"))
        << "row " << r;
  }
}

// The line ("\n" alone ends one) shown on the frame's top row.
std::size_t topLine(const Session& s, const Frame& f) {
  const std::string text = textOf(currentState(s).buffer);
  const auto c = static_cast<std::size_t>(currentState(s).cursorIdx);
  const auto line = static_cast<std::size_t>(std::count(
      text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(c, text.size())), '\n'));
  return line - std::min(line, static_cast<std::size_t>(f.view.cursorRow));
}

// What lines are made of: plain bytes, tabs, control bytes (a lone "\r"
// among them), UTF-8 characters of one and two columns and of none, and
// bytes of no character.
const std::vector<std::string> kBits = {"a",
                                        "b",
                                        "word ",
                                        " ",
                                        "\t",
                                        "\t",
                                        "\x01",
                                        "\x7f",
                                        "\ra",
                                        "\xC3\xA9",
                                        "\xE4\xB8\xAD",
                                        "\xCC\x81",
                                        "\xC3",
                                        "\xE2\x82",
                                        "\xFF",
                                        "\xED\xA0\x80",
                                        "\xF0\x9F\x98\x80",
                                        "\xC2\x85"};

std::string randomText(std::mt19937& rng) {
  std::string text;
  const int lines = 1 + static_cast<int>(rng() % 6);
  for (int l = 0; l < lines; ++l) {
    // Mostly short lines, some longer than the marks' stride.
    const int bits =
        rng() % 3 == 0 ? 200 + static_cast<int>(rng() % 600) : static_cast<int>(rng() % 25);
    for (int i = 0; i < bits; ++i) text += kBits[rng() % kBits.size()];
    if (rng() % 4 == 0) text += '\r';  // a "\r\n" line end, or a lone "\r" at the end
    if (l + 1 < lines || rng() % 2 == 0) text += '\n';
  }
  return text;
}

// Keys that move along and across lines, jump, and edit: typed bytes, tabs,
// characters of several bytes and parts of them, Enter, deletions (counts
// of x, Backspace over a line's start), undo and redo.
const std::vector<std::string> kKeys = {"l",
                                        "l",
                                        "l",
                                        "h",
                                        "h",
                                        "w",
                                        "b",
                                        "e",
                                        "W",
                                        "j",
                                        "k",
                                        "0",
                                        "$",
                                        "G",
                                        "x",
                                        "3x",
                                        "20l",
                                        "40h",
                                        "9w",
                                        "u",
                                        "\x12",
                                        "i\t\x1b",
                                        "a\xC3\xA9\x1b",
                                        "A z\x1b",
                                        "ia\x7f\x7f"
                                        "b\x1b",
                                        "o\t\xE4\xB8\xAD\x1b",
                                        "Ox\x1b",
                                        "I\xE2\x82\xAC\x1b",
                                        "i\xE2\x1b",
                                        "a\x82\x1b",
                                        "i\r\x1b",
                                        "a\r\x1b",
                                        "i\x7f\x1b",
                                        "A\x7f\x7f\x1b",
                                        "5x",
                                        "99x",
                                        "uu",
                                        "\x12\x12"};

TEST_F(Layout, FramesAgreeWithALayoutFromTheLineStartAfterEveryKey) {
  std::mt19937 rng(1515);
  for (int round = 0; round < 60; ++round) {
    const std::string text = randomText(rng);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (rng() % 40 == 0) cuts.push_back(i);
    }
    Session s = newSession(cutInto(text, cuts), "f");
    int32_t width = 5 + static_cast<int32_t>(rng() % 30);
    int32_t rows = 1 + static_cast<int32_t>(rng() % 5);
    Frame f = layoutFrame(s, View{}, rows + 1, width);
    for (int k = 0; k < 60; ++k) {
      const std::string& keys = kKeys[rng() % kKeys.size()];
      const Session before = s;
      const std::size_t topBefore = topLine(s, f);
      const int32_t rowsBefore = rows;
      s = pressKeys(s, keys);
      if (rng() % 10 == 0) {
        // A resize between two keys.
        width = 5 + static_cast<int32_t>(rng() % 30);
        rows = 1 + static_cast<int32_t>(rng() % 5);
      }
      f = layoutFrame(s, f.view, rows + 1, width);
      SCOPED_TRACE("round " + std::to_string(round) + " key " + std::to_string(k) + " " +
                   testing::PrintToString(keys));
      expectAsReference(s, f, rows, width);
      if (HasFailure()) return;
      if (rows == rowsBefore && s.lastChange.count == before.lastChange.count) {
        // A move scrolls no further than it must to show the cursor's line.
        const std::size_t line = topLine(s, f) + static_cast<std::size_t>(f.view.cursorRow);
        const auto shown = static_cast<std::size_t>(rows);
        const std::size_t top = line < topBefore            ? line
                                : line >= topBefore + shown ? line + 1 - shown
                                                            : topBefore;
        EXPECT_EQ(topLine(s, f), top) << "the cursor's line " << line;
      }
      // A frame without the marks of earlier frames shows the same.
      View fresh;
      fresh.cursorRow = f.view.cursorRow;
      fresh.cursorLine = f.view.cursorLine;
      fresh.leftColumn = f.view.leftColumn;
      const Frame again = layoutFrame(s, fresh, rows + 1, width);
      EXPECT_EQ(again.rows, f.rows);
      EXPECT_EQ(again.cursorColumn, f.cursorColumn);
    }
  }
}

// On lines of megabytes a key reads about what the screen shows plus the
// distance moved, not the line: counted by the bytes each frame reads.
TEST_F(Layout, AKeyOnALongLineReadsAboutAScreenNotTheLine) {
  std::string pattern = "word\tword \xC3\xA9\xE4\xB8\xAD \x01\tx";
  std::string longLine;
  while (longLine.size() < (std::size_t{4} << 20)) longLine += pattern;
  const std::string text = longLine + "\n" + longLine + "\n" + "short\n";
  const auto line = static_cast<int32_t>(longLine.size());
  constexpr int32_t kRows = 9;
  constexpr int32_t kWidth = 40;
  // Ten rows of 40 cells of at most four bytes each, and a few strides of
  // marks: far below the line's four megabytes.
  constexpr int64_t kBound = 16 * 1024;

  Session s = newSession(fromString(text), "f");
  Frame f = layoutFrame(s, View{}, kRows + 1, kWidth);
  EXPECT_LE(f.bytesRead, kBound) << "the first frame";
  // The most a frame read among those of the keys, one frame per key as
  // the program draws them.
  const auto press = [&](std::string_view keys) {
    int64_t most = 0;
    for (const char key : keys) {
      s = pressKey(s, static_cast<unsigned char>(key));
      f = layoutFrame(s, f.view, kRows + 1, kWidth);
      most = std::max(most, f.bytesRead);
    }
    return most;
  };
  const struct {
    const char* keys;
    bool bounded;  // false: a jump, which reads as far as it goes
  } steps[] = {{"l", true},
               {"3l", true},
               {"w", true},
               {"$", false},
               {"h", true},
               {"5h", true},
               {"b", true},
               {"l", true},
               {"ixy\t\x1b", true},
               {"x", true},
               {"u", true},
               {"\x12", true},
               {"a\xC3\xA9\x1b", true},
               {"200h", true},
               {"200l", true},
               {"0", true},
               {"$", false},
               {"j", true},
               {"h", true},
               {"ab\x7f\x1b", true},
               {"k", true},
               {"l", true}};
  for (const auto& step : steps) {
    const int64_t most = press(step.keys);
    if (step.bounded) {
      EXPECT_LE(most, kBound) << "after " << testing::PrintToString(step.keys);
    }
  }
  // Far right on the long lines, and as a layout from the lines' starts.
  EXPECT_GT(f.view.leftColumn, line / 2);
  expectAsReference(s, f, kRows, kWidth);
}

TEST_F(Layout, ATinyScreenStillHasAStatusLine) {
  const Frame f = layoutFrame(at("ab\n", 0), View{}, 1, 1);
  EXPECT_TRUE(f.rows.empty());
  EXPECT_EQ(f.status, "f");
}

}  // namespace
}  // namespace modal
