// Hand-picked keys on short texts, each run on the text as one piece and on
// the same text cut into pieces in every way that matters (two pieces at
// each offset, one-byte pieces with empty pieces between, the gap moved
// around), plus the byte classes and the end-of-text rule.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/motions/char_class.hpp"
#include "modal/normal/handle_key.hpp"
#include "model.hpp"
#include "support.hpp"

namespace modal {
namespace {

using test::escape;

// One row of the tables below: `key` is pressed once with the cursor at `cursor`, and `want` is
// the cursor afterwards. Both count bytes from the start of the text. A row may start at or beyond
// the end, as "(a)" at 7 does.
struct KeyExample {
  std::string text;
  int32_t cursor;
  char key;
  int32_t want;
  // Left out, the row demands the text back unchanged, so the motion rows also check that moving
  // loses no byte.
  std::optional<std::string> wantText = std::nullopt;  // for "x"
};

// GoogleTest finds this through argument-dependent lookup when it prints the parameter of a
// failing row. The text is escaped so that its newlines don't break up the message.
std::ostream& operator<<(std::ostream& os, const KeyExample& e) {
  return os << "'" << e.key << "' on \"" << escape(e.text) << "\" at " << e.cursor;
}

// The same text in every shape a buffer can take, each labelled. All vectors
// describe their pieces, so columns agree between the shapes.
std::vector<std::pair<std::string, TextBuffer>> shapesOf(const std::string& text) {
  const auto n = static_cast<int32_t>(text.size());
  std::vector<std::pair<std::string, TextBuffer>> out;
  out.emplace_back("fromString", fromString(text));
  // The index asked for is n + 1, one more than the text has bytes, so this shape also covers a
  // request beyond the end.
  out.emplace_back("fromString, gap at the end", moveGapToIdx(fromString(text), n + 1));
  // Cuts run from 1 to n - 1, so neither piece is empty here, and a one-byte text gets no cut at
  // all. A text of 3 bytes gives 2 whole shapes, 2 * 2 cut ones and 3 of single bytes, 9 in total.
  for (int32_t k = 1; k < n; ++k) {
    std::string a = text.substr(0, static_cast<std::size_t>(k));
    std::string b = text.substr(static_cast<std::size_t>(k));
    // Each vector is computed from its own piece, so its positions count from the start of that
    // piece and not from the start of the text.
    TextBuffer two = fromPieces({a, b}, {computeLineBreaks(a), computeLineBreaks(b)});
    out.emplace_back("two pieces cut at " + std::to_string(k), two);
    out.emplace_back("two pieces cut at " + std::to_string(k) + ", gap at " + std::to_string(k),
                     moveGapToIdx(two, k));
  }
  // Listing an offset twice puts two cuts in the same place, which leaves an empty piece there.
  // For "ab" the cuts are 0, 0, 1, 1, 2, 2.
  std::vector<int32_t> everyByteTwice;
  for (int32_t k = 0; k <= n; ++k) {
    everyByteTwice.push_back(k);
    everyByteTwice.push_back(k);
  }
  test::Layout bytes = test::cutLayout(text, everyByteTwice);
  // On a one-byte text n / 2 is 0, so the first two gaps are the same shape and only the last one
  // differs.
  for (int32_t gap : {0, n / 2, n}) {
    bytes.gap = gap;
    out.emplace_back("one-byte pieces between empty ones, gap at " + std::to_string(gap),
                     test::build(bytes));
  }
  return out;
}

// The fixture has no state; the row comes from GetParam. The plain TESTs further down share the
// suite name but derive from testing::Test, and GoogleTest reports the parameterised ones under
// their instantiation prefix.
class KeyExamples : public ::testing::TestWithParam<KeyExample> {};

// Presses the row's key once on a fresh state for each shape. The expectations are the same for
// the whole list, so a result that depends on where the pieces or the gap lie fails under the name
// of that shape.
TEST_P(KeyExamples, GiveTheCursorOnEveryShapeOfTheText) {
  const KeyExample& e = GetParam();
  const std::string wantText = e.wantText.value_or(e.text);
  for (const auto& [shape, buffer] : shapesOf(e.text)) {
    SCOPED_TRACE(shape);
    // Where char is signed, '\xc8' is -56; the cast hands it over as byte 200.
    EditorState got =
        handleKey(static_cast<unsigned char>(e.key), newEditorState(buffer, e.cursor));
    EXPECT_EQ(got.cursorIdx, e.want);
    EXPECT_EQ(escape(textOf(got.buffer)), escape(wantText));
    EXPECT_NO_THROW(checkInvariants(got.buffer));
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// Other keys are written as their byte value ('$' gives 36) and other text bytes as '_'. The index
// at the end is needed because "ab\x80cd" and "ab\xff" followed by "cd" would otherwise get the
// same name. A negative cursor would put a '-' into the name, so rows must not use one.
std::string labelOf(const ::testing::TestParamInfo<KeyExample>& info) {
  const KeyExample& e = info.param;
  // std::isalnum is undefined for negative values other than EOF, so bytes from 0x80 up have to be
  // cast first.
  std::string key = std::isalnum(static_cast<unsigned char>(e.key))
                        ? std::string(1, e.key)
                        : std::to_string(static_cast<unsigned char>(e.key));
  std::string text;
  for (char ch : e.text) text += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return "key_" + key + "_on_" + text + "_at_" + std::to_string(e.cursor) + "_" +
         std::to_string(info.index);
}

// Two rules explain the less obvious rows. Sideways moves skip the "\n" of a line that has text
// but stop on that of an empty line: 'h' goes from 6 to 4 in "hello\nworld", yet from 4 to 3 in
// "ab\n\ncd". And a result on the last byte is pulled back by one: in "hello world", with 11
// bytes, '$' ends at 9 and not at 10. On a shorter line 'j' and 'k' stop at its last byte, as in
// "abc\nde\nfgh" from 2 to 5.
INSTANTIATE_TEST_SUITE_P(
    CharacterAndLineMotions, KeyExamples,
    ::testing::Values(
        KeyExample{"hello\nworld", 6, 'h', 4}, KeyExample{"hello\nworld", 1, 'h', 0},
        KeyExample{"hello\nworld", 0, 'h', 0}, KeyExample{"ab\n\ncd", 4, 'h', 3},
        KeyExample{"\nab", 1, 'h', 0}, KeyExample{"hello world\n", 10, 'h', 9},
        KeyExample{"hello\nworld\n", 4, 'l', 6}, KeyExample{"hello\nworld\n", 5, 'l', 6},
        KeyExample{"hello world", 9, 'l', 9}, KeyExample{"hello world", 0, 'l', 1},
        KeyExample{"hello world", 8, 'l', 9}, KeyExample{"hello world", 11, 'l', 9},
        KeyExample{"hello world\n", 10, 'l', 10}, KeyExample{"hello\nworld", 8, '0', 6},
        KeyExample{"hello\nworld", 3, '0', 0}, KeyExample{"hello\nworld", 5, '0', 5},
        KeyExample{"hello\nworld\n", 0, '$', 4}, KeyExample{"hello\nworld\n", 6, '$', 10},
        KeyExample{"hello\nworld\n", 5, '$', 10}, KeyExample{"a\n\nb\n", 2, '$', 2},
        KeyExample{"hello world", 0, '$', 9}, KeyExample{"hello world", 5, '$', 9},
        KeyExample{"hello world", 10, '$', 9}, KeyExample{"hello\nworld\n", 2, 'j', 8},
        KeyExample{"hello\nworld\n", 5, 'j', 6}, KeyExample{"hello\nworld\n", 8, 'j', 10},
        KeyExample{"abc\nde\nfgh", 2, 'j', 5}, KeyExample{"abc\n\nfgh", 2, 'j', 4},
        KeyExample{"hello\nworld\n", 8, 'k', 2}, KeyExample{"hello\nworld\n", 2, 'k', 0},
        KeyExample{"hello\nworld\n", 11, 'k', 6}, KeyExample{"ab\nlonger", 7, 'k', 1},
        KeyExample{"ab\n\ncd", 4, 'k', 3}, KeyExample{"ab\n\ncd", 3, 'k', 0}),
    labelOf);

// A newline is an ordinary blank for these keys, so 'w' passes over the empty lines of "a\n\n\nb
// c" and lands on 4. The rows with odd bytes tell the classes apart: a punctuation byte at 2 is
// itself a stop, while the blank \x0b is passed and gives 3. Their literals are split because a
// hex escape takes in all hex digits that follow, and "c" and "d" are such digits.
INSTANTIATE_TEST_SUITE_P(
    WordMotions, KeyExamples,
    ::testing::Values(
        KeyExample{"hello world", 0, 'w', 6}, KeyExample{"hello world", 6, 'w', 9},
        KeyExample{"hello world\n", 6, 'w', 10}, KeyExample{"hello\nworld\n", 0, 'w', 6},
        KeyExample{"hello\nworld\n", 4, 'w', 6}, KeyExample{"a\n\n\nb c", 0, 'w', 4},
        KeyExample{"Expect.isTrue", 0, 'w', 6}, KeyExample{"Expect.isTrue", 6, 'w', 7},
        KeyExample{"Expect.isTrue", 0, 'W', 11}, KeyExample{"Expect.isTrue", 0, 'e', 5},
        KeyExample{"Expect.isTrue", 0, 'E', 11}, KeyExample{"Expect.isTrue", 7, 'b', 6},
        KeyExample{"Expect.isTrue", 7, 'B', 0}, KeyExample{"=== PASS: ", 0, 'w', 4},
        KeyExample{"=== PASS: ", 0, 'W', 4}, KeyExample{"=== PASS: ", 0, 'e', 2},
        KeyExample{"=== PASS: ", 4, 'b', 0}, KeyExample{"=== PASS: ", 8, 'B', 4},
        KeyExample{"=== PASS: ", 4, 'E', 8}, KeyExample{"hello world", 6, 'b', 0},
        KeyExample{"hello world", 8, 'b', 6}, KeyExample{"hello world", 0, 'b', 0},
        KeyExample{"hello world", 0, 'e', 4}, KeyExample{"hello world", 4, 'e', 9},
        KeyExample{"ab\x80"
                   "cd",
                   0, 'w', 2},
        KeyExample{"ab\xff"
                   "cd",
                   0, 'w', 2},
        KeyExample{"ab\x01"
                   "cd",
                   0, 'w', 2},
        KeyExample{"ab\x1f"
                   "cd",
                   0, 'w', 2},
        KeyExample{"ab\x7f"
                   "cd",
                   0, 'w', 2},
        KeyExample{"ab\x0b"
                   "cd",
                   0, 'w', 3},
        KeyExample{"ab\r\ncd", 0, 'w', 4}),
    labelOf);

// '%' counts only the bracket kind under the cursor, so in "([)]" it goes from 0 to 2 across the
// "[", and without a partner, as in "((a)" at 0, it stays. '^' on a "\n" searches on into the next
// line, which is why 4 gives 7. Neither key pulls its result back from the last byte: '^' gives 5
// in the six bytes of " \t\n  x". Past the end both stay put, whereas 'G' goes to n - 2.
INSTANTIATE_TEST_SUITE_P(
    BracketFirstNonBlankAndEnd, KeyExamples,
    ::testing::Values(
        KeyExample{"(a)", 0, '%', 2}, KeyExample{"(a)", 2, '%', 0}, KeyExample{"(a)", 1, '%', 1},
        KeyExample{"((a)", 0, '%', 0}, KeyExample{"((a)", 1, '%', 3}, KeyExample{"(a)", 3, '%', 3},
        KeyExample{"(a)", 7, '%', 7}, KeyExample{"([)]", 0, '%', 2}, KeyExample{"([)]", 3, '%', 1},
        KeyExample{"<<>>", 3, '%', 0}, KeyExample{"{\n[\n}", 0, '%', 4},
        KeyExample{"  ab\n  ab\n", 0, '^', 2}, KeyExample{"  ab\n  ab\n", 1, '^', 2},
        KeyExample{"  ab\n  ab\n", 2, '^', 2}, KeyExample{"  ab\n  ab\n", 3, '^', 2},
        KeyExample{"  ab\n  ab\n", 4, '^', 7}, KeyExample{"  ab\n  ab\n", 8, '^', 7},
        KeyExample{"  ab\n  ab\n", 9, '^', 9}, KeyExample{"  ab\n  ab\n", 10, '^', 10},
        KeyExample{"  ab\n  ab\n", 12, '^', 12}, KeyExample{" \t\n  x", 1, '^', 5},
        KeyExample{"hello\nworld\n", 0, 'G', 10}, KeyExample{"hello\nworld\n", 7, 'G', 10},
        KeyExample{"hello\nworld\n", 12, 'G', 10}, KeyExample{"hello world", 3, 'G', 9},
        KeyExample{"a", 0, 'G', 0}),
    labelOf);

// 'x' never removes a "\n". When it takes the last byte of a line the cursor steps back onto the
// byte before, unless the line is now empty: "\na\n" at 1 becomes "\n\n" with the cursor still at
// 1. The remaining keys have no visible effect, and they leave even a cursor at 11, past the last
// byte, where it is.
INSTANTIATE_TEST_SUITE_P(
    DeletionAndNoOps, KeyExamples,
    ::testing::Values(KeyExample{"hello world", 10, 'x', 9, "hello worl"},
                      KeyExample{"hello world", 3, 'x', 3, "helo world"},
                      KeyExample{"hello world", 0, 'x', 0, "ello world"},
                      KeyExample{"hello\nworld", 5, 'x', 5, "hello\nworld"},
                      KeyExample{"hello world", 11, 'x', 11, "hello world"},
                      KeyExample{"ab\ncd", 1, 'x', 0, "a\ncd"},
                      KeyExample{"a\nb", 0, 'x', 0, "\nb"}, KeyExample{"\na\n", 1, 'x', 1, "\n\n"},
                      KeyExample{"a", 0, 'x', 0, ""}, KeyExample{"hello world", 4, 'z', 4},
                      KeyExample{"hello world", 11, 'z', 11}, KeyExample{"hello world", 4, 'd', 4},
                      KeyExample{"hello world", 4, '3', 4}, KeyExample{"hello world", 4, 'q', 4},
                      KeyExample{"hello world", 4, '?', 4}, KeyExample{"hello world", 4, '\x07', 4},
                      KeyExample{"hello world", 4, '\xc8', 4}),
    labelOf);

// With no bytes, n - 2 is negative and there is no byte under the cursor to read, so a key that
// skips its length check would show up here.
TEST(KeyExamples, EveryKeyOnTheEmptyTextLeavesTheCursorAtZero) {
  std::vector<std::pair<std::string, TextBuffer>> shapes = {
      {"fromString(\"\")", fromString("")},
      {"no pieces at all", fromPieces(std::vector<std::string>{}, std::vector<LineBreaks>{})},
      {"two empty pieces", fromPieces({"", ""}, {LineBreaks{}, LineBreaks{}})},
  };
  for (const auto& [shape, buffer] : shapes) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int key = 0; key < 256; ++key) {
      SCOPED_TRACE(shape + ", key " + test::describeKey(static_cast<unsigned char>(key)));
      EditorState got = handleKey(static_cast<unsigned char>(key), newEditorState(buffer, 0));
      EXPECT_EQ(got.cursorIdx, 0);
      EXPECT_EQ(textOf(got.buffer), "");
    }
  }
}

TEST(KeyExamples, NewEditorStateKeepsBufferAndCursor) {
  EditorState s = newEditorState(fromString("hello world"), 0);
  EXPECT_EQ(s.cursorIdx, 0);
  EXPECT_EQ(textOf(s.buffer), "hello world");
  EXPECT_EQ(newEditorState(fromString("hello world"), 7).cursorIdx, 7);
}

// The cursor is on the first byte of the second piece, so 'h' has to look across the cut. It gets
// by without recorded breaks, since this move depends on the bytes.
TEST(KeyExamples, LeftOnPiecesWithEmptyVectorsKeepsTheText) {
  EditorState s = newEditorState(fromPieces({"hello", " world"}, {LineBreaks{}, LineBreaks{}}), 5);
  EditorState got = handleKey('h', s);
  EXPECT_EQ(got.cursorIdx, 4);
  EXPECT_EQ(textOf(got.buffer), "hello world");
  // The state passed in keeps its cursor; the move shows only in the returned one.
  EXPECT_EQ(s.cursorIdx, 5);
}

// Columns come from the vectors, line ends from the bytes: with empty vectors
// every column is the position itself.
TEST(KeyExamples, UpAndDownTakeTheColumnFromTheVectors) {
  // Both numbers are for the same text, cursor and key; only the recorded breaks differ.
  struct Case {
    std::string text;
    int32_t cursor;
    char key;
    int32_t withComputedVector;
    int32_t withEmptyVector;
  };
  // In the first case position 3 has column 0 with the break at 2 recorded, so 'k' gives 0.
  // Without it the column is 3, more than "ab" has, and 'k' stops at 1. In the second, column 3
  // below leads to 6 + 3 = 9, the last of 10 bytes, which is pulled back to 8.
  for (const Case& c :
       {Case{"ab\ncdefgh", 3, 'k', 0, 1}, Case{"ab\ncd\nefgh", 3, 'j', 6, 8},
        Case{"ab\ncd\nefgh", 4, 'j', 7, 8}, Case{"abcdef\nxy\nabcdef", 8, 'k', 1, 5}}) {
    SCOPED_TRACE(escape(c.text) + " at " + std::to_string(c.cursor) + " key " + c.key);
    auto key = static_cast<unsigned char>(c.key);
    EXPECT_EQ(handleKey(key, newEditorState(fromString(c.text), c.cursor)).cursorIdx,
              c.withComputedVector);
    EXPECT_EQ(
        handleKey(key, newEditorState(fromPieces({c.text}, {LineBreaks{}}), c.cursor)).cursorIdx,
        c.withEmptyVector);
  }
}

// A "\r" is a line break for the vectors only; deleting it cuts the vector
// instead of recomputing it, so the "\n" left behind stays unrecorded.
TEST(KeyExamples, DeletingACarriageReturnDropsItsRecordedBreak) {
  EditorState s = newEditorState(fromString("a\r\nb\rc"), 1);
  // "\r\n" is recorded once, at its "\r", and the lone "\r" at 4 has its own entry. The later
  // expectations build on these two, hence ASSERT.
  ASSERT_EQ(recordedBreaks(s.buffer), (std::vector<int32_t>{1, 4}));
  EditorState got = handleKey('x', s);
  EXPECT_EQ(textOf(got.buffer), "a\nb\rc");
  // The entry at 1 went with its byte, and the one at 4 moved down to 3.
  EXPECT_EQ(recordedBreaks(got.buffer), (std::vector<int32_t>{3}));
  EXPECT_EQ(got.cursorIdx, 0);  // the "\n" now under the cursor ends the line "a"
  // Position 3 is the remaining "\r". It is no "\n", so 'x' may delete it, and the last recorded
  // break goes too.
  EditorState again = handleKey('x', newEditorState(got.buffer, 3));
  EXPECT_EQ(textOf(again.buffer), "a\nbc");
  EXPECT_EQ(recordedBreaks(again.buffer), (std::vector<int32_t>{}));
}

// 'G' runs here on a buffer that earlier keys have already worked on, not on a freshly built one.
TEST(KeyExamples, EndOfTextAfterAnEarlierKeyKeepsTheWholeText) {
  for (const std::string& text : {std::string("hello\nworld\n"), std::string("hello world")}) {
    SCOPED_TRACE(escape(text));
    auto n = static_cast<int32_t>(text.size());
    EditorState start = newEditorState(test::build(test::cutLayout(text, {3, 7})), 0);
    EditorState moved = handleKey('w', handleKey('w', start));
    // If the two 'w' presses had left the gap at index 0, the test would no longer cover a gap
    // inside the text, so it stops here.
    ASSERT_NE(moved.buffer.gapIdx, 0);
    EditorState got = handleKey('G', moved);
    EXPECT_EQ(got.cursorIdx, n - 2);
    EXPECT_EQ(textOf(got.buffer), text);
    // Pressing 'G' must leave the earlier state readable as well.
    EXPECT_EQ(textOf(moved.buffer), text);
  }
}

// The cursors cover the start, the inside of a piece, both cuts (6 and 9) and the end. 10 and 11
// come back unchanged, so 'z' doesn't pull the cursor back as the motions do. The expected gap
// comes from moveGapToIdx, so the test doesn't depend on how gapIdx is counted.
TEST(KeyExamples, GapKeyMovesTheGapToTheCursorOnly) {
  TextBuffer pieces = fromPieces({"hello ", "wor", "ld"},
                                 {computeLineBreaks("hello "), LineBreaks{}, LineBreaks{}});
  for (int32_t c : {0, 3, 6, 7, 9, 10, 11}) {
    SCOPED_TRACE(c);
    EditorState got = handleKey('z', newEditorState(pieces, c));
    EXPECT_EQ(got.cursorIdx, c);
    EXPECT_EQ(textOf(got.buffer), "hello world");
    EXPECT_EQ(got.buffer.gapIdx, moveGapToIdx(pieces, c).gapIdx);
  }
}

TEST(RepeatMotion, CountsBelowOneLeaveTheStateAlone) {
  EditorState s = newEditorState(fromString("hello world foo"), 3);
  // The smallest int32_t is included because counting down from it before checking would overflow.
  for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
    for (MotionKind kind :
         {MotionKind::moveRight, MotionKind::nextWordStart, MotionKind::moveLeft}) {
      EditorState got = repeatMotion(kind, count, s);
      EXPECT_EQ(got.cursorIdx, 3) << count;
      EXPECT_EQ(textOf(got.buffer), "hello world foo");
    }
  }
}

TEST(RepeatMotion, RepeatsAndStopsWhenAStepDoesNotMove) {
  EditorState s =
      newEditorState(fromPieces({"one tw", "o three four"}, {LineBreaks{}, LineBreaks{}}), 0);
  EXPECT_EQ(repeatMotion(MotionKind::nextWordStart, 1, s).cursorIdx, 4);
  EXPECT_EQ(repeatMotion(MotionKind::nextWordStart, 2, s).cursorIdx, 8);
  EXPECT_EQ(repeatMotion(MotionKind::nextWordStart, 3, s).cursorIdx, 14);
  // The fourth step reaches 17, the last of 18 bytes, and is pulled back to 16. A further step
  // gives 16 again.
  EXPECT_EQ(repeatMotion(MotionKind::nextWordStart, 4, s).cursorIdx, 16);
  // The early stop makes a huge count finish as soon as the cursor stays.
  EXPECT_EQ(
      repeatMotion(MotionKind::nextWordStart, std::numeric_limits<int32_t>::max(), s).cursorIdx,
      16);
  EXPECT_EQ(repeatMotion(MotionKind::moveLeft, std::numeric_limits<int32_t>::max(),
                         newEditorState(s.buffer, 12))
                .cursorIdx,
            0);
  // A cursor beyond the end first lands on max(n - 2, 0), then steps on.
  EXPECT_EQ(repeatMotion(MotionKind::moveLeft, 1, newEditorState(s.buffer, 40)).cursorIdx, 16);
  // The landing on 16 uses up one of the three steps, leaving 15 and 14.
  EXPECT_EQ(repeatMotion(MotionKind::moveLeft, 3, newEditorState(s.buffer, 40)).cursorIdx, 14);
}

// The cursor is on a deletable byte, so a count wrongly raised to one would shorten the text.
TEST(DeleteChars, CountsBelowOneLeaveTheStateAlone) {
  EditorState s = newEditorState(fromString("hello"), 2);
  for (int32_t count : {0, -1}) {
    EditorState got = deleteChars(count, s);
    EXPECT_EQ(got.cursorIdx, 2);
    EXPECT_EQ(textOf(got.buffer), "hello");
  }
}

// Compares the class of all 256 byte values with the model's written-out lists, then checks those
// lists by hand, since an error in them would otherwise go unseen.
TEST(CharClass, EveryByteFallsInItsClass) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    CharClass want = model::classByDefinition(byte);
    EXPECT_EQ(classOf(byte), want) << "byte " << b;
    EXPECT_EQ(isNonBlank(byte), want != CharClass::Space) << "byte " << b;
  }
  // Spot checks of the definition itself.
  EXPECT_EQ(model::classByDefinition('_'), CharClass::Word);
  EXPECT_EQ(model::classByDefinition('Z'), CharClass::Word);
  EXPECT_EQ(model::classByDefinition('9'), CharClass::Word);
  EXPECT_EQ(model::classByDefinition(0), CharClass::Punct);
  EXPECT_EQ(model::classByDefinition(11), CharClass::Space);
  // 14 is the first byte after the blank run 9 to 13.
  EXPECT_EQ(model::classByDefinition(14), CharClass::Punct);
  EXPECT_EQ(model::classByDefinition(0xaa), CharClass::Punct);  // a letter in Latin-1, not here
  int words = 0;
  int blanks = 0;
  for (int b = 0; b < 256; ++b) {
    words += model::classByDefinition(static_cast<unsigned char>(b)) == CharClass::Word;
    blanks += model::classByDefinition(static_cast<unsigned char>(b)) == CharClass::Space;
  }
  // 26 capitals, 26 small letters, 10 digits and the underscore.
  EXPECT_EQ(words, 63);
  // The bytes 9 to 13 and the space, 32.
  EXPECT_EQ(blanks, 6);
}

// A result m in a text of n bytes stays as it is below n - 1 and otherwise becomes n - 2, but not
// less than 0. With n = 11, 9 stays and 10 becomes 9. With n = 0 even -1 is not below n - 1, so it
// gives 0. The kMax rows would catch a comparison written as m + 1 >= n, which overflows.
TEST(ClampToText, ResultsAtOrPastTheLastByteBecomeTheOneBefore) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t m, n, want;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{5, 0, 0}, Case{-1, 0, 0}, Case{0, 1, 0}, Case{1, 1, 0}, Case{0, 2, 0},
        Case{1, 2, 0}, Case{8, 11, 8}, Case{9, 11, 9}, Case{10, 11, 9}, Case{11, 11, 9},
        Case{kMax, 11, 9}, Case{kMax, kMax, kMax - 2}, Case{kMax - 2, kMax, kMax - 2}}) {
    EXPECT_EQ(clampToText(c.m, c.n), c.want) << c.m << " in " << c.n;
  }
}

}  // namespace
}  // namespace modal
