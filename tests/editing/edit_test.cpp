// insertText and eraseText on hand-picked buffers: the text, the recorded
// breaks against those computed from the whole text (above all where a "\r"
// and a "\n" meet or part), the gap, the errors, and typing in place.
#include "modal/editing/edit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"
#include "edit_test_support.hpp"
#include "modal/base/errors.hpp"
#include "modal/editing/history.hpp"

namespace modal {
namespace {

using buffertest::bufferOf;
using buffertest::escaped;
using buffertest::lined;
using buffertest::sameBuffer;

std::string joined(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  for (const std::string& t : a) out += t;
  for (const std::string& t : b) out += t;
  return out;
}

// The buffer's text and breaks agree with `expected` and its computed breaks.
void expectExact(const TextBuffer& b, const std::string& expected) {
  // Checks the structure first, then the text, then the recorded breaks against a fresh scan of
  // the expected text, so a break that is missing, doubled or left at an old offset shows up even
  // when the text is right.
  EXPECT_NO_THROW(checkInvariants(b));
  EXPECT_EQ(textOf(b), expected) << escaped(textOf(b));
  EXPECT_EQ(recordedBreaks(b), computeLineBreaks(expected).toVector()) << escaped(expected);
}

// An insertion of `text` at `at`, or an erasure of `count` bytes from `at`
// when text is empty, on the pieces `left` and `right` (text order, the gap
// between them, breaks describing the text).
struct EditCase {
  const char* label;
  std::vector<std::string> left;
  std::vector<std::string> right;
  // A byte index into left and right joined, not into one piece.
  int32_t at;
  std::string text;
  int32_t count = 0;
};

EditCase erase(const char* label, std::vector<std::string> left, std::vector<std::string> right,
               int32_t start, int32_t count) {
  // The empty text is what marks the case as an erasure.
  return EditCase{label, std::move(left), std::move(right), start, "", count};
}

class EditTest : public ::testing::TestWithParam<EditCase> {};

// Applies the same edit to the buffer and to a plain string, then compares the two. The starting
// pieces get exact breaks from exactBuffer, so a wrong break afterwards comes from the edit.
TEST_P(EditTest, TextBreaksAndGap) {
  const EditCase& c = GetParam();
  const TextBuffer before = edittest::exactBuffer(c.left, c.right);
  const std::string old = joined(c.left, c.right);
  std::string expected = old;
  // An insertion of nothing cannot be written as an EditCase, since it would run as an erasure;
  // EditNothing covers it.
  const bool inserting = !c.text.empty();
  const TextBuffer after =
      inserting ? insertText(before, c.at, c.text) : eraseText(before, c.at, c.count);
  if (inserting) {
    expected.insert(static_cast<std::size_t>(c.at), c.text);
  } else {
    expected.erase(static_cast<std::size_t>(c.at), static_cast<std::size_t>(c.count));
  }
  expectExact(after, expected);
  // Inserted bytes end at the gap, so typing on needs no gap move; an
  // erasure leaves the gap where the run was.
  EXPECT_EQ(after.gapIdx, c.at + static_cast<int32_t>(c.text.size()));
  if (inserting) {
    // Must stop the test on failure, because the next line dereferences the pointer.
    ASSERT_NE(pieceBeforeGap(after), nullptr);
    EXPECT_TRUE(pieceBeforeGap(after)->text.view().ends_with(c.text.back()));
  }
  expectExact(before, old);  // the old value is untouched
}

// Many cases change how "\r" and "\n" pair. SplitsCrLf turns "a\r\nb", with one break at 1, into
// "a\rx\nb", with breaks at 1 and 3; EraseBringsCrAndLfTogether goes the other way. In
// EraseLeavesAnLfAfterCrOfAnotherPair, "\r\r\n" has two breaks and loses its middle byte, and the
// "\n" then joins the first "\r", leaving one. The same edits appear within one piece and across
// pieces, where the two bytes of a pair lie in different break vectors.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditTest,
    ::testing::Values(EditCase{"IntoEmpty", {}, {""}, 0, "ab\ncd"},
                      EditCase{"AtStart", {}, {"xy\nz"}, 0, "a\n"},
                      EditCase{"AtEnd", {"xy\nz"}, {}, 4, "\nq"},
                      EditCase{"InsideAPieceRightOfTheGap", {"ab"}, {"cd\nef", "g"}, 4, "XY"},
                      EditCase{"InsideAPieceLeftOfTheGap", {"ab\ncd", "ef"}, {"g"}, 1, "\r\n"},
                      EditCase{"AtAPieceBoundary", {"ab"}, {"cd"}, 2, "\r"},
                      EditCase{"SplitsCrLf", {"a\r"}, {"\nb"}, 2, "x"},
                      EditCase{"SplitsCrLfInOnePiece", {}, {"a\r\nb"}, 2, "x"},
                      EditCase{"LfAfterCrJoinsIt", {"a\r"}, {"b"}, 2, "\n"},
                      EditCase{"LfAfterCrInOnePiece", {}, {"a\rb"}, 2, "\nc"},
                      EditCase{"CrBeforeLfJoinsIt", {"a"}, {"\nb"}, 1, "x\r"},
                      EditCase{"CrBetweenCrAndLf", {}, {"a\r\nb"}, 2, "\r"},
                      EditCase{"LfBetweenCrAndLf", {}, {"a\r\nb"}, 2, "\n"},
                      EditCase{"CrLfBetweenCrAndLf", {}, {"a\r\nb"}, 2, "\r\n"},
                      EditCase{"CrLfBeforeLf", {"a"}, {"\n"}, 1, "\r\n"},
                      EditCase{"PastEmptyPieces", {"a\r", ""}, {"", "", "\nb"}, 2, "y"},
                      erase("EraseEverything", {"ab\n"}, {"cd"}, 0, 5),
                      erase("EraseInsideOnePiece", {}, {"ab\ncd\nef"}, 1, 3),
                      erase("EraseAcrossPieces", {"ab", "c\nd"}, {"e\r", "\nf"}, 1, 5),
                      erase("EraseAtTheEnd", {"ab\ncd"}, {}, 3, 2),
                      erase("EraseBackFromTheGap", {"ab\r", "c\nd"}, {"\nx"}, 4, 2),
                      erase("EraseBringsCrAndLfTogether", {}, {"a\rx\nb"}, 2, 1),
                      erase("EraseBringsThemTogetherAcrossPieces", {"a\r"}, {"xy", "\nb"}, 2, 2),
                      erase("EraseBackBringsThemTogether", {"a\rxy"}, {"\nb"}, 2, 2),
                      erase("EraseTheCrOfAPair", {}, {"a\r\nb"}, 1, 1),
                      erase("EraseTheCrOfAPairAcrossPieces", {"a"}, {"\r", "\nb"}, 1, 1),
                      erase("EraseTheCrOfAPairBackFromTheGap", {"a\r"}, {"\nb"}, 1, 1),
                      erase("EraseCrLfBeforeAnLf", {}, {"a\r\n\nb"}, 1, 2),
                      erase("EraseBetweenTwoPairs", {}, {"\r\nx\r\n"}, 1, 2),
                      erase("EraseLeavesAnLfAfterCrOfAnotherPair", {}, {"\r\r\n"}, 1, 1)),
    [](const auto& info) { return std::string(info.param.label); });

// The two gap-edge replacements that editing adds to the buffer's
// primitives: one change where a drop and pushes would make several.
TEST(GapEdgeReplacements, ReplaceThePieceAtTheGap) {
  const TextBuffer b = edittest::exactBuffer({"ab", "c\nd"}, {"ef\ng", "h"});
  // Replaces "c\nd" by "XY\n". The gap index is 2 + 3 = 5, as before only because both pieces have
  // three bytes. The break offset 2 is relative to the new piece.
  const TextBuffer before = replaceBeforeGap(b, Piece{Str("XY\n"), LineBreaks{2}});
  expectExact(before, "abXY\nef\ngh");
  EXPECT_EQ(before.gapIdx, 5);
  EXPECT_EQ(before.gapLine, 1);
  EXPECT_EQ(pieceBeforeGap(before)->text.view(), "XY\n");

  const std::vector<Piece> cut{Piece{Str("e"), {}}, Piece{Str("f\n"), LineBreaks{1}},
                               Piece{Str("g"), {}}};
  // Replaces "ef\ng" by the three pieces and puts the gap after the first two of them: the index
  // goes from 5 to 5 + 1 + 2 = 8, and the line from 1 to 2 for the break in "f\n".
  const TextBuffer after = replaceAfterGap(b, cut, 2);
  expectExact(after, "abc\ndef\ngh");
  EXPECT_EQ(after.gapIdx, 8);
  EXPECT_EQ(after.gapLine, 2);
  EXPECT_EQ(pieceAfterGap(after)->text.view(), "g");
  // With no new pieces the replacement is a plain drop of the piece after the gap.
  expectExact(replaceAfterGap(b, {}, 0), "abc\ndh");

  // The last argument counts how many new pieces go left of the gap, so it must lie in 0 .. 3
  // here.
  EXPECT_THROW(replaceAfterGap(b, cut, 4), SubscriptError);
  EXPECT_THROW(replaceAfterGap(b, cut, -1), SubscriptError);
  EXPECT_THROW(replaceBeforeGap(fromString("x"), Piece{}), SubscriptError);
  // With the gap at the end there is no piece after it to replace.
  EXPECT_THROW(replaceAfterGap(moveGapToEnd(b), cut, 0), SubscriptError);
  expectExact(b, "abc\ndef\ngh");
}

TEST(EditErrors, BadPositionsAndCountsRaiseSubscript) {
  const TextBuffer b = bufferOf({lined("ab")}, {lined("c\nd")});  // 5 bytes
  const int32_t max = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(insertText(b, -1, "x"), SubscriptError);
  EXPECT_THROW(insertText(b, 6, "x"), SubscriptError);
  EXPECT_THROW(insertText(b, 6, ""), SubscriptError);
  EXPECT_THROW(eraseText(b, -1, 1), SubscriptError);
  EXPECT_THROW(eraseText(b, 0, -1), SubscriptError);
  EXPECT_THROW(eraseText(b, 3, 3), SubscriptError);
  EXPECT_THROW(eraseText(b, 6, 0), SubscriptError);
  EXPECT_THROW(eraseText(b, 1, max), SubscriptError);
  EXPECT_THROW(eraseText(b, max, max), SubscriptError);
  EXPECT_THROW(replaceText(b, -1, 1, "x"), SubscriptError);
  EXPECT_THROW(replaceText(b, 0, -1, "x"), SubscriptError);
  EXPECT_THROW(replaceText(b, 3, 3, "x"), SubscriptError);
  EXPECT_THROW(replaceText(b, 6, 0, "x"), SubscriptError);
  EXPECT_THROW(replaceText(b, 1, max, "x"), SubscriptError);
  EXPECT_THROW(replaceText(b, max, max, ""), SubscriptError);
}

// A text three bytes short of the 32-bit range, in slices of one storage of
// 256 MiB: insertions away from the gap and typing at it fill the range,
// and one byte more raises SizeError, with edges at the gap or without.
TEST(EditErrors, InsertionsUpToTheRangeFitAndOneMoreRaisesSize) {
  constexpr int32_t pieceLength = 1 << 28;
  const int32_t max = std::numeric_limits<int32_t>::max();
  const Str shared(std::string(static_cast<std::size_t>(pieceLength), 'a'));
  std::vector<Piece> pieces(7, Piece{shared, LineBreaks{}});
  pieces.push_back(Piece{shared.prefix(pieceLength - 4), LineBreaks{}});
  const TextBuffer b = fromPieces(PieceSeq(pieces));
  ASSERT_EQ(textLength(b), max - 3);

  const TextBuffer away = insertText(b, 5, "x");
  EXPECT_EQ(textLength(away), max - 2);
  EXPECT_THROW(insertText(b, 5, "xyzw"), SizeError);
  const TextBuffer typed = insertText(away, 6, "y");
  EXPECT_EQ(textLength(typed), max - 1);
  EXPECT_THROW(insertText(typed, 7, "zw"), SizeError);
  EXPECT_THROW(insertText(typed, max - 1, "zw"), SizeError);
  const TextBuffer full = insertText(typed, 7, "z");
  EXPECT_EQ(textLength(full), max);
  EXPECT_EQ(full.gapIdx, 8);
  EXPECT_THROW(insertText(full, 8, "w"), SizeError);
  EXPECT_THROW(insertText(full, max, "w"), SizeError);
  EXPECT_THROW(insertText(full, 3, "w"), SizeError);
  EXPECT_EQ(textOf(eraseText(full, 8, max - 8)), "aaaaaxyz");
  EXPECT_EQ(textLength(eraseText(full, max - 1, 1)), max - 1);
  // A replacement counts what it erases: at the full range it may swap a
  // byte for a byte, not for two.
  EXPECT_EQ(textLength(replaceText(full, 3, 1, "w")), max);
  EXPECT_EQ(textLength(replaceText(full, 3, 2, "vw")), max);
  EXPECT_THROW(replaceText(full, 3, 1, "vw"), SizeError);
  // Near the start, where the edits find their bounds at the gap: the
  // range is filled to the byte, and one byte more raises.
  const TextBuffer nearStart = insertText(b, 1, "x");
  ASSERT_EQ(textLength(nearStart), max - 2);
  EXPECT_EQ(textLength(insertText(nearStart, 2, "zw")), max);
  EXPECT_THROW(insertText(nearStart, 2, "zwv"), SizeError);
  EXPECT_EQ(textLength(replaceText(nearStart, 1, 1, "zwv")), max);
  EXPECT_THROW(replaceText(nearStart, 1, 1, "zwvu"), SizeError);
}

// A buffer put together by hand whose gapIdx is not its left side's length
// breaks the buffer's rule; an edit of it may give any text or raise one of
// the project's errors, but must not read or write outside its pieces (the
// address sanitizer's builds catch that). The cases that did: an insertion
// left of a gap claimed past an empty left side (a piece taken from an empty
// slot), a deletion whose run the claim put before its start (a splice of
// pieces [a, b) with b < a), and a break fixed after the gap where no piece
// followed it.
TEST(EditErrors, AGapIdxThatDisagreesWithTheLeftSideStaysWithinThePieces) {
  const TextBuffer plain = fromString("hello\r\nworld\r");
  const TextBuffer edged = eraseText(
      moveGapToIdx(fromPieces({"ab\r", "\ncd", "efg", "\nhi", "jk\r"}, std::vector<LineBreaks>(5)),
                   7),
      8, 1);
  for (const TextBuffer* base : {&plain, &edged}) {
    const int32_t n = textLength(*base);
    for (const int32_t off : {-3, -1, 1, 2, 5, 40}) {
      const TextBuffer b{base->gapLine, base->gapIdx + off, base->rightPieces, base->leftPieces};
      for (int32_t at = -1; at <= n + 1; ++at) {
        for (const int32_t count : {0, 1, 3}) {
          for (const char* text : {"", "q", "\n", "z\r"}) {
            SCOPED_TRACE("off " + std::to_string(off) + " at " + std::to_string(at) + " count " +
                         std::to_string(count) + " text " + escaped(text));
            try {
              const TextBuffer r = count == 0   ? insertText(b, at, text)
                                   : *text == 0 ? eraseText(b, at, count)
                                                : replaceText(b, at, count, text);
              EXPECT_LE(textOf(r).size(), textOf(b).size() + 2);
            } catch (const Error&) {
              // One of the project's errors is a fine answer here.
            }
          }
        }
      }
    }
  }
}

// The same with gapIdx at the low limit behind an empty piece, whose byte
// before the gap a cursor then reads: no position sum may overflow there.
TEST(EditErrors, AGapIdxAtTheLowLimitBehindAnEmptyPieceStaysWithinThePieces) {
  const int32_t min = std::numeric_limits<int32_t>::min();
  const TextBuffer b{0, min, PieceSeq({Piece{"\nb", LineBreaks{0}}}), PieceSeq({Piece{}})};
  for (const char* text : {"q", "\r", "z\r"}) {
    SCOPED_TRACE(escaped(text));
    try {
      const TextBuffer r = insertText(b, min, text);
      EXPECT_EQ(r.gapIdx, min + static_cast<int32_t>(std::string_view(text).size()));
      EXPECT_EQ(pieceBeforeGap(r)->text.view(), text);
    } catch (const Error&) {
      // One of the project's errors is a fine answer here.
    }
  }
}

TEST(EditNothing, ReturnsTheBufferAsItIs) {
  const TextBuffer b = bufferOf({lined("ab")}, {lined("c\nd")});
  EXPECT_TRUE(sameBuffer(insertText(b, 1, ""), b));
  EXPECT_TRUE(sameBuffer(insertText(b, 5, ""), b));
  EXPECT_TRUE(sameBuffer(eraseText(b, 4, 0), b));
  EXPECT_TRUE(sameBuffer(replaceText(b, 4, 0, ""), b));
  EXPECT_TRUE(sameBuffer(eraseText(b, 5, 0), b));
}

TEST(Typing, ExtendsOnePieceInPlaceBreaksIncludedAndKeepsEveryState) {
  const std::string keys = "typed text\nwith\r\nbreaks\rof\n\nevery kind";
  // A piece before the gap that cannot grow in place is copied into the
  // typed piece when both hold at most 64 bytes; a longer one stays.
  const std::string shortStart = "start\n";
  const std::string longStart = std::string(60, 'a') + "\r";
  for (const std::string& start : {shortStart, longStart}) {
    SCOPED_TRACE("start " + std::to_string(start.size()) + " bytes");
    const bool copied = start.size() + 1 <= 64;
    std::vector<TextBuffer> states{fromString(start)};
    std::string typed = start;
    for (char k : keys) {
      states.push_back(insertText(states.back(), static_cast<int32_t>(typed.size()), {&k, 1}));
      typed += k;
    }
    const TextBuffer& last = states.back();
    expectExact(last, typed);
    // One piece for what was typed, whatever its length.
    EXPECT_EQ(pieceCount(last), copied ? 1 : 2);
    EXPECT_EQ(pieceBeforeGap(last)->text.view(), copied ? typed : keys);
    // Each old state keeps its text and its breaks: the breaks appended for
    // later keys lie beyond its slice.
    for (std::size_t i = 0; i < states.size(); ++i) {
      SCOPED_TRACE("state " + std::to_string(i));
      expectExact(states[i], typed.substr(0, start.size() + i));
    }
  }
}

// After a backspace the piece before the gap ends before its storage's
// used end and cannot grow; typing on copies it (it is short) into one
// piece again, and the state before the backspace keeps its bytes.
TEST(Typing, TypingAfterABackspaceKeepsOnePiece) {
  const TextBuffer typed = insertText(fromString(""), 0, "ab\r");
  const TextBuffer back = eraseText(typed, 2, 1);
  const TextBuffer again = insertText(insertText(back, 2, "\n"), 3, "c");
  expectExact(again, "ab\nc");
  EXPECT_EQ(pieceCount(again), pieceCount(typed));
  expectExact(typed, "ab\r");
  expectExact(back, "ab");
}

TEST(Typing, TwoStatesExtendingOneStateNeverOverwriteEachOther) {
  const TextBuffer base = insertText(fromString("x"), 1, "ab");
  const TextBuffer one = insertText(base, 3, "1");
  // Both states append after the same "ab". Once "1" has been added there, "2" must not take its
  // place in the storage that one still reads.
  const TextBuffer two = insertText(base, 3, "2");
  // Each branch is then extended again, so a clash that only a second append would cause is seen
  // as well.
  const TextBuffer oneMore = insertText(one, 4, "\n1");
  const TextBuffer twoMore = insertText(two, 4, "22");
  expectExact(base, "xab");
  expectExact(one, "xab1");
  expectExact(two, "xab2");
  expectExact(oneMore, "xab1\n1");
  expectExact(twoMore, "xab222");
}

TEST(Typing, BreaksTypedOneByOneAreExact) {
  // "\r" then "\n": the second key must not add a break of its own.
  TextBuffer b = fromString("a");
  std::string model = "a";
  // Seven keys, six of them break bytes, make five breaks, as the first "\r\n" is one. The final
  // text "a\r\n\r\rb\n\r" has them at 1, 3, 4, 6 and 7. Checking after each key also covers the
  // moment when a "\r" stands last and its "\n" may still follow.
  for (char k : std::string("\r\n\r\rb\n\r")) {
    b = insertText(b, static_cast<int32_t>(model.size()), {&k, 1});
    model += k;
    expectExact(b, model);
  }
}

// insertText on a state given up: typed after `typed` (inserted at the
// start of `right`, so the piece before the gap is the typed one, the left
// edge), `text` goes in at `at` (-1: the gap). In place only where that
// gives what the copy gives; either way the result reads as the copy's.
struct GivenUpCase {
  const char* label;
  std::string typed;
  std::string right;
  std::string text;
  bool inPlace;
  int32_t at = -1;
  bool backspace = false;  // one byte erased back from the gap first
};

class GivenUpTest : public ::testing::TestWithParam<GivenUpCase> {};

TEST_P(GivenUpTest, GrowsInPlaceOnlyWhereTheCopyGivesTheSame) {
  const GivenUpCase& c = GetParam();
  auto startState = [&c] {
    EditorState s = insertText(newEditorState(fromString(c.right), 0), 0, c.typed);
    return c.backspace ? eraseText(s, s.cursorIdx - 1, 1) : s;
  };
  // Each made and edited before the other is made, so that both grow
  // their storage where they can.
  const EditorState copied = [&] {
    const EditorState s = startState();
    return insertText(s, c.at < 0 ? s.buffer.gapIdx : c.at, c.text);
  }();
  EditorState given = startState();
  const int32_t at = c.at < 0 ? given.buffer.gapIdx : c.at;
  const Piece* edge = given.buffer.leftPieces.edge();
  const EditorState got = insertText(std::move(given), at, c.text);
  EXPECT_EQ(got.buffer.leftPieces.edge() == edge, c.inPlace);
  std::string expected = c.typed.substr(0, c.typed.size() - (c.backspace ? 1 : 0)) + c.right;
  expected.insert(static_cast<std::size_t>(at), c.text);
  expectExact(got.buffer, expected);
  EXPECT_EQ(got.cursorIdx, copied.cursorIdx);
  EXPECT_EQ(got.buffer.gapIdx, copied.buffer.gapIdx);
  EXPECT_EQ(got.buffer.gapLine, copied.buffer.gapLine);
  EXPECT_EQ(pieceCount(got.buffer), pieceCount(copied.buffer));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, GivenUpTest,
    ::testing::Values(GivenUpCase{"OneByte", "ab\n", "tail\n", "c", true},
                      GivenUpCase{"SeveralBytes", "ab", "tail", "cde", true},
                      GivenUpCase{"AfterACrWithoutAnLf", "a\r", "b", "x", true},
                      GivenUpCase{"ALineBreakIsCopied", "ab", "tail", "c\nd", false},
                      GivenUpCase{"ACrIsCopied", "ab", "\ntail", "\r", false},
                      GivenUpCase{"AfterACrBeforeAnLfIsCopied", "a\r", "\nb", "x", false},
                      GivenUpCase{"AfterABackspaceIsCopied", "abc", "tail", "x", false, -1, true},
                      GivenUpCase{"AwayFromTheGapIsCopied", "ab", "tail", "x", false, 1},
                      GivenUpCase{"WithNoPieceBeforeTheGap", "", "tail", "x", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A state given up whose piece before the gap another value holds: the
// other value keeps its text.
TEST(Typing, AGivenUpStateSharedWithAnotherIsCopied) {
  const EditorState typed = insertText(newEditorState(fromString("tail"), 0), 0, "ab");
  EditorState given = typed;
  const EditorState got = insertText(std::move(given), 2, "c");
  expectExact(got.buffer, "abctail");
  expectExact(typed.buffer, "abtail");
  EXPECT_NE(got.buffer.leftPieces.edge(), typed.buffer.leftPieces.edge());
}

// A state given up that was put together by hand, its piece before the gap
// a left edge that can grow, with gap numbers near the limits: the state
// and the history given up give what the copy gives, the same state or the
// same error (and then the history reads as before).
TEST(Typing, AGivenUpHandMadeStateGivesWhatTheCopyGives) {
  constexpr int32_t min = std::numeric_limits<int32_t>::min();
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* label;
    int32_t gapIdx;
    int32_t gapLine;
  };
  const Case cases[] = {{"GapLineAtTheLowLimit", 3, min},
                        {"GapLineJustAboveIt", 3, min + 1},
                        {"GapIdxAtTheHighLimit", max, 1},
                        {"GapIdxShortOfTheEdge", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // "a\nb" before the gap, nothing after it; each state is made just
    // before its edit, so that its edge can grow.
    auto made = [&c] {
      Piece edge{Str::appendOnly("a\nb"), LineBreaks{1}};
      return EditorState{
          c.gapIdx, TextBuffer{c.gapLine, c.gapIdx, PieceSeq(),
                               PieceSeq(static_cast<const detail::TreeNode*>(nullptr), 0, 0, false,
                                        std::move(edge), false)}};
    };
    auto read = [](const EditorState& s) {
      return std::to_string(s.cursorIdx) + " " + std::to_string(s.buffer.gapIdx) + " " +
             std::to_string(s.buffer.gapLine) + " " + textOf(s.buffer);
    };
    auto outcome = [&read](auto edit) -> std::string {
      try {
        return read(edit());
      } catch (const Error& e) {
        return std::string("raises ") + e.what();
      }
    };
    const std::string copied = outcome([&] {
      const EditorState s = made();
      return insertText(s, c.gapIdx, "x");
    });
    EXPECT_EQ(outcome([&] { return insertText(made(), c.gapIdx, "x"); }), copied);
    const std::string recorded = outcome([&] {
      const History kept(made());
      return kept.edit(c.gapIdx, 0, "x").current();
    });
    EXPECT_EQ(recorded, copied);
    History h(made());
    const std::string before = read(h.current());
    EXPECT_EQ(outcome([&] {
                h = std::move(h).edit(c.gapIdx, 0, "x");
                return h.current();
              }),
              recorded);
    if (recorded.starts_with("raises")) {
      EXPECT_EQ(read(h.current()), before);
    }
  }
}

struct StateCase {
  const char* label;
  char edit;  // 'i'nsert, 'e'rase or 'r'eplace
  int32_t at;
  int32_t count;  // erase count
  std::string text;
  std::string expected;
  int32_t cursor;
};

class EditorStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(EditorStateTest, CursorWhereAnEditorExpectsIt) {
  const StateCase& c = GetParam();
  const EditorState s = newEditorState(fromString("hello\nworld"), 3);
  const EditorState next = c.edit == 'i'   ? insertText(s, c.at, c.text)
                           : c.edit == 'e' ? eraseText(s, c.at, c.count)
                                           : replaceText(s, c.at, c.count, c.text);
  EXPECT_EQ(textOf(next.buffer), c.expected);
  EXPECT_EQ(next.cursorIdx, c.cursor);
  EXPECT_EQ(s.cursorIdx, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditorStateTest,
    ::testing::Values(StateCase{"InsertPutsItAfter", 'i', 6, 0, "big ", "hello\nbig world", 10},
                      StateCase{"InsertAtTheEnd", 'i', 11, 0, "!", "hello\nworld!", 12},
                      StateCase{"EraseAtTheStart", 'e', 2, 3, "", "he\nworld", 2},
                      StateCase{"EraseToTheEnd", 'e', 5, 6, "", "hello", 5},
                      StateCase{"ReplacePutsItAfter", 'r', 6, 5, "there", "hello\nthere", 11},
                      StateCase{"ReplaceByNothingErases", 'r', 1, 4, "", "h\nworld", 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace modal
