// The frame layout: what each row shows, where the cursor is, how the view
// scrolls, and the status line.
#include "modal/terminal/screen_layout.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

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
        RowCase{"a cell cut by the left edge shows blank",
                "\tx\n0123456789ab\n",
                1,
                4,
                {"   x", "5678", "~"},
                3}));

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

TEST_F(Layout, TheCommandLineTakesTheStatusLineAndTheCursor) {
  const Session s = pressKeys(at("ab\n", 0), ":w x");
  const Frame f = layoutFrame(s, View{}, 4, 20);
  EXPECT_EQ(f.status, ":w x");
  EXPECT_EQ(f.cursorRow, 3);
  EXPECT_EQ(f.cursorColumn, 4);
}

TEST_F(Layout, ATinyScreenStillHasAStatusLine) {
  const Frame f = layoutFrame(at("ab\n", 0), View{}, 1, 1);
  EXPECT_TRUE(f.rows.empty());
  EXPECT_EQ(f.status, "f");
}

}  // namespace
}  // namespace modal
