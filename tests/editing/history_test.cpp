// History: linear undo and redo, groups, and states that share their pieces.
#include "modal/editing/history.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "modal/editing/edit.hpp"
#include "plain_history.hpp"

namespace modal {
namespace {

EditorState stateOf(const std::string& text) {
  return newEditorState(fromString(text), 0);
}

std::string textNow(const History& h) {
  return textOf(h.current().buffer);
}

// The texts undo walks back over from the current state, current first.
std::vector<std::string> undoTrail(History h) {
  std::vector<std::string> out{textNow(h)};
  while (h.canUndo()) {
    h = h.undo();
    out.push_back(textNow(h));
  }
  return out;
}

TEST(History, UndoAndRedoWalkTheSteps) {
  const History h = History(stateOf("a")).record(stateOf("ab")).record(stateOf("abc"));
  EXPECT_EQ(undoTrail(h), (std::vector<std::string>{"abc", "ab", "a"}));
  const History back = h.undo().undo();
  EXPECT_FALSE(back.canUndo());
  EXPECT_TRUE(back.canRedo());
  EXPECT_EQ(textNow(back.undo()), "a");  // nothing more to undo
  EXPECT_EQ(textNow(back.redo()), "ab");
  EXPECT_EQ(textNow(back.redo().redo()), "abc");
  EXPECT_FALSE(back.redo().redo().canRedo());
  EXPECT_EQ(textNow(h.redo()), "abc");  // nothing to redo
  EXPECT_EQ(textNow(h), "abc");         // every history stays as it was
}

TEST(History, RecordAfterUndoDropsTheRedoBranch) {
  const History h = History(stateOf("a")).record(stateOf("ab")).record(stateOf("abc"));
  const History other = h.undo().record(stateOf("abX"));
  EXPECT_FALSE(other.canRedo());
  EXPECT_EQ(undoTrail(other), (std::vector<std::string>{"abX", "ab", "a"}));
  EXPECT_EQ(textNow(h.undo().redo()), "abc");
}

// Recording on a history given up (std::move(h).record) reuses its parts;
// the copies taken before keep their own steps.
TEST(History, RecordOnAHistoryGivenUpLeavesItsCopiesIntact) {
  History h = History(stateOf("a")).record(stateOf("ab"));
  const History copy = h;
  const History branch = copy.undo().record(stateOf("aX"));
  h = std::move(h).record(stateOf("abc"));
  h = std::move(h).record(stateOf("abcd"));
  EXPECT_EQ(undoTrail(h), (std::vector<std::string>{"abcd", "abc", "ab", "a"}));
  EXPECT_EQ(undoTrail(copy), (std::vector<std::string>{"ab", "a"}));
  EXPECT_EQ(undoTrail(copy.record(stateOf("abY"))), (std::vector<std::string>{"abY", "ab", "a"}));
  EXPECT_EQ(undoTrail(branch), (std::vector<std::string>{"aX", "a"}));
  EXPECT_EQ(textNow(h.undo().undo().redo().redo()), "abcd");
}

TEST(History, ReplaceCurrentMakesNoStepAndKeepsRedo) {
  const History h = History(stateOf("a")).record(stateOf("ab")).undo();
  const History moved = h.replaceCurrent(newEditorState(h.current().buffer, 1));
  EXPECT_EQ(moved.current().cursorIdx, 1);
  EXPECT_FALSE(moved.canUndo());
  EXPECT_EQ(textNow(moved.redo()), "ab");
}

TEST(History, AGroupIsOneStep) {
  History h = History(stateOf("")).record(stateOf("x"));
  h = h.beginGroup();
  EXPECT_TRUE(h.inGroup());
  for (const char* text : {"x1", "x12", "x123"}) h = h.record(stateOf(text));
  h = h.beginGroup();  // already open: stays open, same step
  h = h.record(stateOf("x1234"));
  h = h.endGroup();
  EXPECT_FALSE(h.inGroup());
  h = h.record(stateOf("x1234!"));
  EXPECT_EQ(undoTrail(h), (std::vector<std::string>{"x1234!", "x1234", "x", ""}));
  EXPECT_EQ(textNow(h.undo().undo().redo()), "x1234");
}

TEST(History, AnEmptyGroupMakesNoStep) {
  const History h = History(stateOf("a")).record(stateOf("ab")).beginGroup().endGroup();
  EXPECT_EQ(undoTrail(h), (std::vector<std::string>{"ab", "a"}));
}

TEST(History, UndoInsideAGroupEndsItsStep) {
  History h = History(stateOf("a")).beginGroup().record(stateOf("ab")).record(stateOf("abc"));
  h = h.undo();
  EXPECT_EQ(textNow(h), "a");
  h = h.record(stateOf("aX")).record(stateOf("aXY"));  // one new step, group still open
  EXPECT_TRUE(h.inGroup());
  EXPECT_EQ(undoTrail(h.endGroup()), (std::vector<std::string>{"aXY", "a"}));
}

TEST(History, EntriesShareTheirPieces) {
  const EditorState first = stateOf("some text\n");
  const EditorState second = insertText(first, 10, "more");
  const History h = History(first).record(second);
  const History back = h.undo();
  // The same pieces, not copies of them.
  EXPECT_EQ(pieceAfterGap(back.current().buffer), pieceAfterGap(first.buffer));
  EXPECT_EQ(pieceBeforeGap(h.current().buffer), pieceBeforeGap(second.buffer));
}

// kKeys keys typed at the cursor, each recorded: mostly `key`, now and then
// a "\r\n" or a backspace.
constexpr int kKeys = 300;
// `givenUp`: each key through edit on the history given up, as an editor
// records it (typing then grows the current state in place); else each
// state recorded on the history kept.
History typed(History h, char key, bool givenUp) {
  for (int k = 0; k < kKeys; ++k) {
    const int32_t c = h.current().cursorIdx;
    const int32_t erased = k % 50 == 49 ? 1 : 0;
    const std::string text = erased > 0 ? "" : k % 37 == 36 ? "\r\n" : std::string(1, key);
    if (givenUp) {
      h = std::move(h).edit(c - erased, erased, text);
    } else {
      h = h.record(replaceText(h.current(), c - erased, erased, text));
    }
  }
  return h;
}

// Threads type on one shared state, each into a history of its own that
// starts from one shared history: they race for the same room in the typed
// text's storage and in the history's chunk, half of them editing the
// history they give up (which hands its chunk on to the new one, and grows
// its current state in place once that is theirs alone). Each
// keeps exactly its own text and steps, the shared state and history stay
// as they were, and the threads drop what they made in another order than
// they made it.
TEST(History, ThreadsTypingFromOneStateKeepTheirOwnTextsAndSteps) {
  constexpr int kThreads = 6;
  History shared(stateOf("start\n"));
  shared = shared.record(insertText(shared.current(), 6, "ab"));
  const std::string sharedText = textNow(shared);
  const std::vector<std::string> sharedTrail{sharedText, "start\n"};
  std::vector<History> made(kThreads, shared);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, &shared, t] {
      made[static_cast<std::size_t>(t)] = typed(shared, static_cast<char>('a' + t), t % 2 == 1);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    // The same keys on one thread, from a copy of the shared text.
    const History alone = typed(History(newEditorState(fromString(sharedText), 8)),
                                static_cast<char>('a' + t), false);
    const History& h = made[static_cast<std::size_t>(t)];
    EXPECT_EQ(textNow(h), textNow(alone)) << "thread " << t;
    std::vector<std::string> trail = undoTrail(alone);
    trail.push_back("start\n");  // the shared history's first state
    EXPECT_EQ(undoTrail(h), trail) << "thread " << t;
    const TextBuffer& b = h.current().buffer;
    EXPECT_EQ(recordedBreaks(b), computeLineBreaks(textOf(b)).toVector()) << "thread " << t;
  }
  EXPECT_EQ(undoTrail(shared), sharedTrail);
  // Dropped on other threads, newest first.
  for (int t = kThreads - 1; t >= 0; --t) {
    std::thread([&made, t] { made[static_cast<std::size_t>(t)] = History(stateOf("")); }).join();
  }
  EXPECT_EQ(undoTrail(shared), sharedTrail);
}

// The state, or what differs from the one wanted.
::testing::AssertionResult sameAs(const EditorState& got, const EditorState& want) {
  if (sameState(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cursor/gapIdx/gapLine " << got.cursorIdx << "/" << got.buffer.gapIdx << "/"
         << got.buffer.gapLine << " text " << textOf(got.buffer) << ", want " << want.cursorIdx
         << "/" << want.buffer.gapIdx << "/" << want.buffer.gapLine << " text "
         << textOf(want.buffer);
}

// Random sessions, mostly typing (runs of bytes typed where the last one
// ended, which the history keeps as counts), with line breaks typed next to
// each other and next to breaks in the text, backspaces, edits elsewhere,
// undo and redo in the middle of runs, cursor moves that replace the
// current state, groups, and typing after an undo (whose bytes the storage
// cannot take in place). Every state reached equals the plain history's.
TEST(History, EveryStateComesBackAsRecorded) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int32_t n) {
      return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(rng);
    };
    const EditorState start =
        newEditorState(fromString(seed % 2 == 0 ? "one\r\ntwo\n\nthree\r" : ""), 0);
    History h(start);
    PlainHistory plain{{}, start, {}, false, false};
    for (int step = 0; step < 400; ++step) {
      const EditorState now = h.current();
      const int32_t length = textLength(now.buffer);
      const int32_t cursor = std::min(now.cursorIdx, length);
      const int32_t r = pick(100);
      std::string op;
      if (r < 55) {
        const char key = "ab\r\n\n"[pick(5)];
        op = "type";
        EditorState next = insertText(now, cursor, std::string(1, key));
        plain.record(next);
        h = step % 2 == 0 ? std::move(h).record(std::move(next)) : h.record(next);
      } else if (r < 62 && cursor > 0) {
        op = "backspace";
        const EditorState next = eraseText(now, cursor - 1, 1);
        plain.record(next);
        h = h.record(next);
      } else if (r < 68) {
        op = "insert elsewhere";
        const EditorState next = insertText(now, pick(length + 1), step % 3 == 0 ? "\n" : "xy\r");
        plain.record(next);
        h = h.record(next);
      } else if (r < 72 && length > 0) {
        op = "erase elsewhere";
        const int32_t from = pick(length);
        const EditorState next = eraseText(now, from, 1 + pick(std::min(3, length - from)));
        plain.record(next);
        h = h.record(next);
      } else if (r < 84) {
        op = "undo";
        plain.undo();
        h = h.undo();
      } else if (r < 90) {
        op = "redo";
        plain.redo();
        h = h.redo();
      } else if (r < 94) {
        op = "move the cursor";
        const EditorState moved = newEditorState(now.buffer, pick(length + 1));
        plain.current = moved;
        h = h.replaceCurrent(moved);
      } else if (r < 97) {
        op = "begin a group";
        plain.beginGroup();
        h = h.beginGroup();
      } else {
        op = "end a group";
        plain.endGroup();
        h = h.endGroup();
      }
      ASSERT_TRUE(sameAs(h.current(), plain.current))
          << "seed " << seed << " step " << step << " " << op;
      ASSERT_EQ(h.canUndo(), !plain.past.empty()) << "seed " << seed << " step " << step;
      ASSERT_EQ(h.canRedo(), !plain.future.empty()) << "seed " << seed << " step " << step;
    }
    // Back to the start, then forward again, state by state.
    for (int k = 0; h.canUndo(); ++k) {
      plain.undo();
      h = h.undo();
      ASSERT_TRUE(sameAs(h.current(), plain.current)) << "seed " << seed << " undo " << k;
    }
    ASSERT_TRUE(plain.past.empty());
    for (int k = 0; h.canRedo(); ++k) {
      plain.redo();
      h = h.redo();
      ASSERT_TRUE(sameAs(h.current(), plain.current)) << "seed " << seed << " redo " << k;
    }
    ASSERT_TRUE(plain.future.empty());
  }
}

// A random session as above, made by record or by History::edit (on the
// history given up, mostly): what the history reads after every operation
// and on the way back and forth to both ends. Runs by edit count the typed
// bytes that grew the current state in place, and keep some states and
// histories on the way, whose texts must stay as they were.
struct SessionRun {
  std::vector<Reading> readings;
  int typedBytes = 0;  // those without a break
  int inPlace = 0;
  bool keptIntact = true;
};

SessionRun editSession(uint32_t seed, bool byEdit) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int32_t n) {
    return n <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(rng);
  };
  SessionRun run;
  History h(newEditorState(fromString(seed % 2 == 0 ? "one\r\ntwo\n" : ""), 0));
  std::vector<std::pair<EditorState, std::string>> keptStates;
  std::vector<std::pair<History, std::string>> keptHistories;
  for (int step = 0; step < 400; ++step) {
    const int32_t length = textLength(h.current().buffer);
    const int32_t cursor = std::min(h.current().cursorIdx, length);
    auto edit = [&](int32_t at, int32_t count, const char* text) {
      if (!byEdit) {
        h = std::move(h).record(replaceText(h.current(), at, count, text));
      } else {
        h = step % 5 == 0 ? h.edit(at, count, text) : std::move(h).edit(at, count, text);
      }
    };
    const int32_t r = pick(100);
    if (r < 60) {
      const Piece* edge = h.current().buffer.leftPieces.edge();
      const char* const keys[] = {"a", "b", "\r", "\n", "\n", "cd"};
      const int32_t key = pick(6);
      edit(cursor, 0, keys[key]);
      // Only a byte with no break may grow in place.
      if (key < 2) {
        ++run.typedBytes;
        if (edge != nullptr && h.current().buffer.leftPieces.edge() == edge) ++run.inPlace;
      }
    } else if (r < 66 && cursor > 0) {
      edit(cursor - 1, 1, "");  // a backspace
    } else if (r < 69) {
      edit(pick(length + 1), 0, "xy\r");
    } else if (r < 72) {
      // At the gap, wherever the cursor is: counted only when it is there.
      edit(h.current().buffer.gapIdx, 0, "q");
    } else if (r < 76 && length > 0) {
      const int32_t from = pick(length);
      edit(from, 1 + pick(std::min(3, length - from)), step % 2 == 0 ? "" : "z");
    } else if (r < 84) {
      h = h.undo();
    } else if (r < 90) {
      h = h.redo();
    } else if (r < 93) {
      h = h.replaceCurrent(newEditorState(h.current().buffer, pick(length + 1)));
    } else if (r < 97) {
      h = h.inGroup() ? h.endGroup() : h.beginGroup();
    } else if (r < 99) {
      keptStates.emplace_back(h.current(), textNow(h));
    } else {
      keptHistories.emplace_back(h, textNow(h));
    }
    run.readings.push_back(readingOf(h));
  }
  for (const auto& [state, text] : keptStates) run.keptIntact &= textOf(state.buffer) == text;
  for (const auto& [history, text] : keptHistories) run.keptIntact &= textNow(history) == text;
  while (h.canUndo()) {
    h = h.undo();
    run.readings.push_back(readingOf(h));
  }
  while (h.canRedo()) {
    h = h.redo();
    run.readings.push_back(readingOf(h));
  }
  return run;
}

// History::edit on a history given up grows its current state in place
// where record would keep no state before the edit. The same sessions by
// record and by edit must read the same at every step; most typed bytes
// without a break must have been made in place, and what was kept on the way stays intact.
TEST(History, EditOnAGivenUpHistoryReadsAsRecord) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const SessionRun recorded = editSession(seed, false);
    const SessionRun edited = editSession(seed, true);
    ASSERT_EQ(edited.readings.size(), recorded.readings.size()) << "seed " << seed;
    for (std::size_t i = 0; i < recorded.readings.size(); ++i) {
      ASSERT_EQ(edited.readings[i], recorded.readings[i]) << "seed " << seed << " step " << i;
    }
    EXPECT_TRUE(edited.keptIntact) << "seed " << seed;
    EXPECT_GT(edited.inPlace, edited.typedBytes / 2) << "seed " << seed;
  }
}

}  // namespace
}  // namespace modal
