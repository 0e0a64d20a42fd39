// Fuzz target for the undo history. The input decides a text and then a run
// of operations on a History, which are applied as well to a plain history
// that keeps every step as a whole state (tests/editing/plain_history.hpp,
// the definition of what undo and redo give back). After every operation:
//   - the history's current state is the plain one's: the same cursor, gap
//     and line, and each side the same pieces as the same slices;
//   - its break vectors record what a fresh read of its text records;
//   - canUndo and canRedo agree with the plain history's.
// Some operations keep a copy of the history (and of the plain one) as it
// is; at the end each copy, and the history itself, is undone to its first
// state and then redone to its last, state by state against its plain one,
// so the operations after a copy was taken must have left it intact.
//
// The same operations are then made again on a second history through
// History::edit, mostly on the history given up, as an editor makes them
// (typing then grows its current state in place), with copies taken at the
// same points: it must read as the first (text, breaks, cursor, gap, undo
// and redo) after every operation and on every walk. (It runs after the
// first, not beside it: two histories typing in turn would take each
// other's room in the typed bytes' storage, and neither would grow.)
//
// Typing comes first among the operations: bytes typed where the last one
// ended make the runs that the history keeps as counts, broken by line
// breaks typed next to breaks of the text, backspaces, edits elsewhere,
// undo and redo in the middle of a run, cursor moves and groups.
//
// Input layout (ByteReader; every read past the end gives 0):
//   text: a byte picking one of kTexts;
//   operations: until the input ends (at most kMaxOps), a byte b:
//     b % 16 in 0 .. 6: type kKeys[b / 16 % 8] at the cursor;
//     7: backspace before the cursor; 8: insert kInserts[next byte % 4] at
//     next byte % (n + 1); 9: erase 1 + next % 4 bytes (as many as there
//     are) from next byte % n; 10: undo; 11: redo; 12: replace the current
//     state by the same text with the cursor at next byte % (n + 1);
//     13: begin a group; 14: end it; 15: keep a copy (at most kCopies).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/editing/edit.hpp"
#include "modal/editing/history.hpp"
#include "tests/editing/plain_history.hpp"

namespace modal::fuzz {
namespace {

constexpr int kMaxOps = 2000;
constexpr std::size_t kCopies = 4;
const char* const kTexts[] = {"", "one\r\ntwo\n\nthree\r", "\n\r\r\n\n", "a\rb\nc\r\nd"};
constexpr const char kKeys[] = "ab\r\n\n \r\t";
const char* const kInserts[] = {"\n", "xy\r", "\r\n", "long insertion without a break"};

[[noreturn]] void fail(const char* what, int op) {
  std::fprintf(stderr, "fuzz-history: %s (operation %d)\n", what, op);
  std::abort();
}

void expectSame(const History& h, const PlainHistory& plain, int op) {
  const EditorState& got = h.current();
  const EditorState& want = plain.current;
  if (!sameState(got, want)) fail("the state differs from the plain history's", op);
  if (h.canUndo() != !plain.past.empty() || h.canRedo() != !plain.future.empty()) {
    fail("canUndo or canRedo differ from the plain history's", op);
  }
}

// Undone to the first state, then redone to the last, against `plain`.
void walk(History h, PlainHistory plain, int op) {
  while (h.canUndo()) {
    h = h.undo();
    plain.undo();
    expectSame(h, plain, op);
  }
  if (!plain.past.empty()) fail("undo stopped before the first state", op);
  while (h.canRedo()) {
    h = h.redo();
    plain.redo();
    expectSame(h, plain, op);
  }
  if (!plain.future.empty()) fail("redo stopped before the last state", op);
}

// What h reads undone to its first state, then redone to its last.
std::vector<Reading> walkReadings(History h) {
  std::vector<Reading> out{readingOf(h)};
  while (h.canUndo()) out.push_back(readingOf(h = h.undo()));
  while (h.canRedo()) out.push_back(readingOf(h = h.redo()));
  return out;
}

// One operation as the first run resolved it, to be made again.
struct Op {
  enum Kind { edit, undo, redo, move, beginGroup, endGroup, copy } kind;
  int32_t at = 0;
  int32_t count = 0;
  std::string text;
};

// What the first run made and read, for the second.
struct FirstRun {
  std::vector<Op> ops;
  std::vector<Reading> readings;            // after each operation
  std::vector<std::vector<Reading>> walks;  // the history's, then each copy's
};

// The operations again on a history made by edit, against the first run.
void editAgain(const EditorState& start, const FirstRun& first) {
  History g(start);
  std::vector<History> copies;
  for (std::size_t i = 0; i < first.ops.size(); ++i) {
    const Op& op = first.ops[i];
    const int n = static_cast<int>(i);
    switch (op.kind) {
      case Op::edit:
        g = n % 4 == 1 ? g.edit(op.at, op.count, op.text)
                       : std::move(g).edit(op.at, op.count, op.text);
        break;
      case Op::undo:
        g = g.undo();
        break;
      case Op::redo:
        g = g.redo();
        break;
      case Op::move:
        g = g.replaceCurrent(newEditorState(g.current().buffer, op.at));
        break;
      case Op::beginGroup:
        g = g.beginGroup();
        break;
      case Op::endGroup:
        g = g.endGroup();
        break;
      case Op::copy:
        copies.push_back(g);
        break;
    }
    if (!(readingOf(g) == first.readings[i])) {
      fail("the history made by edit reads otherwise than the one made by record", n);
    }
  }
  if (walkReadings(g) != first.walks[0]) fail("a walk of the history made by edit differs", -1);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    if (walkReadings(copies[k]) != first.walks[k + 1]) {
      fail("a walk of a copy of the history made by edit differs", -2);
    }
  }
}

}  // namespace
}  // namespace modal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace modal;
  using namespace modal::fuzz;
  ByteReader in(data, size);
  const EditorState start = newEditorState(fromString(kTexts[in.below(4)]), 0);
  History h(start);
  PlainHistory plain{{}, start, {}, false, false};
  std::vector<std::pair<History, PlainHistory>> copies;
  FirstRun first;
  for (int op = 0; op < kMaxOps && in.more(); ++op) {
    const int32_t b = in.byte();
    const EditorState now = h.current();
    const int32_t n = textLength(now.buffer);
    const int32_t cursor = std::min(std::max(now.cursorIdx, 0), n);
    Op made{Op::edit, 0, 0, {}};
    // The edit as replaceText makes it (an insertion or an erasure when it
    // only inserts or only erases).
    auto edit = [&](int32_t at, int32_t count, std::string_view text) {
      const EditorState next = replaceText(now, at, count, text);
      plain.record(next);
      // Half the records on a history given up, as an editor makes them.
      h = op % 2 == 0 ? std::move(h).record(next) : h.record(next);
      made = Op{Op::edit, at, count, std::string(text)};
    };
    switch (b % 16) {
      case 7:
        if (cursor > 0) {
          edit(cursor - 1, 1, "");
        } else {
          continue;
        }
        break;
      case 8: {
        const int32_t at = in.byte() % (n + 1);
        edit(at, 0, kInserts[in.below(4)]);
        break;
      }
      case 9: {
        if (n == 0) continue;
        const int32_t from = in.byte() % n;
        const int32_t count = std::min(1 + in.below(4), n - from);
        edit(from, count, "");
        break;
      }
      case 10:
        h = h.undo();
        plain.undo();
        made.kind = Op::undo;
        break;
      case 11:
        h = h.redo();
        plain.redo();
        made.kind = Op::redo;
        break;
      case 12: {
        const EditorState moved = newEditorState(now.buffer, in.byte() % (n + 1));
        h = h.replaceCurrent(moved);
        plain.current = moved;
        made = Op{Op::move, moved.cursorIdx, 0, {}};
        break;
      }
      case 13:
        h = h.beginGroup();
        plain.beginGroup();
        made.kind = Op::beginGroup;
        break;
      case 14:
        h = h.endGroup();
        plain.endGroup();
        made.kind = Op::endGroup;
        break;
      case 15:
        if (copies.size() >= kCopies) continue;
        copies.emplace_back(h, plain);
        made.kind = Op::copy;
        break;
      default:
        edit(cursor, 0, std::string(1, kKeys[b / 16 % 8]));
        break;
    }
    expectSame(h, plain, op);
    const TextBuffer& buffer = h.current().buffer;
    if (recordedBreaks(buffer) != computeLineBreaks(textOf(buffer)).toVector()) {
      fail("the break vectors differ from the text's breaks", op);
    }
    first.ops.push_back(std::move(made));
    first.readings.push_back(readingOf(h));
  }
  walk(h, plain, kMaxOps);
  first.walks.push_back(walkReadings(h));
  for (const auto& [copy, plainCopy] : copies) {
    walk(copy, plainCopy, kMaxOps + 1);
    first.walks.push_back(walkReadings(copy));
  }
  editAgain(start, first);
  return 0;
}
