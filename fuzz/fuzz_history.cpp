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
  for (int op = 0; op < kMaxOps && in.more(); ++op) {
    const int32_t b = in.byte();
    const EditorState now = h.current();
    const int32_t n = textLength(now.buffer);
    const int32_t cursor = std::min(std::max(now.cursorIdx, 0), n);
    auto record = [&](const EditorState& next) {
      plain.record(next);
      // Half the records on a history given up, as an editor makes them.
      h = op % 2 == 0 ? std::move(h).record(next) : h.record(next);
    };
    switch (b % 16) {
      case 7:
        if (cursor > 0) record(eraseText(now, cursor - 1, 1));
        break;
      case 8: {
        const int32_t at = in.byte() % (n + 1);
        record(insertText(now, at, kInserts[in.below(4)]));
        break;
      }
      case 9: {
        if (n == 0) break;
        const int32_t from = in.byte() % n;
        const int32_t count = std::min(1 + in.below(4), n - from);
        record(eraseText(now, from, count));
        break;
      }
      case 10:
        h = h.undo();
        plain.undo();
        break;
      case 11:
        h = h.redo();
        plain.redo();
        break;
      case 12: {
        const EditorState moved = newEditorState(now.buffer, in.byte() % (n + 1));
        h = h.replaceCurrent(moved);
        plain.current = moved;
        break;
      }
      case 13:
        h = h.beginGroup();
        plain.beginGroup();
        break;
      case 14:
        h = h.endGroup();
        plain.endGroup();
        break;
      case 15:
        if (copies.size() < kCopies) copies.emplace_back(h, plain);
        break;
      default:
        record(insertText(now, cursor, std::string(1, kKeys[b / 16 % 8])));
        break;
    }
    expectSame(h, plain, op);
    const TextBuffer& buffer = h.current().buffer;
    if (recordedBreaks(buffer) != computeLineBreaks(textOf(buffer)).toVector()) {
      fail("the break vectors differ from the text's breaks", op);
    }
  }
  walk(h, plain, kMaxOps);
  for (const auto& [copy, plainCopy] : copies) walk(copy, plainCopy, kMaxOps + 1);
  return 0;
}
