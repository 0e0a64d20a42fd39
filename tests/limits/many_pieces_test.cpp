// Ten million pieces, worked on in a thread whose stack is only 256 KiB:
// building the buffer, moving the gap to the end and back, deleting in the
// middle, a few keys and dropping every buffer all have to run in loops. Any
// recursion over the list would overflow that stack long before the end.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal {
namespace {

constexpr std::size_t kStack = 256 * 1024;

// Runs `work` on a new thread with a stack of kStack bytes and waits for
// it; an exception thrown there is thrown here again.
void onSmallStack(const std::function<void()>& work) {
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr error;
  } job{&work, nullptr};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
          (*j->work)();
        } catch (...) {
          j->error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  if (job.error) std::rethrow_exception(job.error);
}

// The byte at i of the text, or '?' outside it.
char at(const TextBuffer& b, int32_t i) {
  TextCursor t(b, i);
  return t.valid() ? static_cast<char>(t.get()) : '?';
}

std::string window(const TextBuffer& b, int32_t from, int32_t to) {
  std::string out;
  for (int32_t i = from; i < to; ++i) out += at(b, i);
  return out;
}

int64_t breakCount(const TextBuffer& b) {
  int64_t n = b.gapLine;
  for (const Piece& p : b.rightPieces) n += p.breaks.count();
  return n;
}

TEST(ManyPieces, TenMillionPiecesOnASmallStack) {
  // Every piece is "a\n" seventeen times: 34 bytes with 17 breaks, so no
  // two of them may be joined and every walk passes all ten million.
  constexpr int32_t kPieces = 10'000'000;
  std::string unit;
  std::vector<int32_t> unitBreaks;
  for (int i = 0; i < 17; ++i) {
    unit += "a\n";
    unitBreaks.push_back(2 * i + 1);
  }
  constexpr int32_t kUnit = 34;
  constexpr int32_t n = kPieces * kUnit;
  constexpr int64_t lines = int64_t{kPieces} * 17;

  onSmallStack([&] {
    const Piece piece{Str(unit), LineBreaks(unitBreaks)};
    List<Piece> pieces;
    for (int32_t i = 0; i < kPieces; ++i) pieces = cons(piece, std::move(pieces));
    TextBuffer b = fromPieces(std::move(pieces));
    ASSERT_EQ(textLength(b), n);

    b = moveGapToEnd(b);  // the first buffer's ten million nodes go here
    EXPECT_EQ(b.gapIdx, n);
    EXPECT_EQ(b.gapLine, lines);
    EXPECT_TRUE(b.rightPieces.empty());
    EXPECT_EQ(pieceCount(b), kPieces);

    b = moveGapToIdx(b, -1);
    EXPECT_EQ(b.gapIdx, 0);
    EXPECT_TRUE(b.leftPieces.empty());
    EXPECT_EQ(pieceCount(b), kPieces);

    // Delete 104 bytes from the middle: three whole pieces and the first
    // two bytes of the next, so the text keeps its pattern.
    const int32_t mid = n / 2;
    b = moveGapToIdx(b, mid);
    EXPECT_LE(b.gapIdx, mid);
    EXPECT_LE(mid, b.gapIdx + b.rightPieces.head().text.length());
    b = deleteRange(b, 104, mid);
    const int32_t n1 = n - 104;
    EXPECT_EQ(textLength(b), n1);
    EXPECT_EQ(breakCount(b), lines - 52);
    EXPECT_EQ(pieceCount(b), kPieces - 3);
    EXPECT_EQ(window(b, mid - 4, mid + 4), "a\na\na\na\n");
    EXPECT_NO_THROW(checkInvariants(b));

    // Keys around the cut, then two that walk the whole text.
    EditorState s = newEditorState(b, mid);
    s = handleKey('l', s);
    EXPECT_EQ(s.cursorIdx, mid + 2);
    s = handleKey('j', s);
    EXPECT_EQ(s.cursorIdx, mid + 4);
    s = handleKey('b', s);
    EXPECT_EQ(s.cursorIdx, mid + 2);
    s = handleKey('x', s);  // the "a" of a line of its own: the cursor stays
    EXPECT_EQ(s.cursorIdx, mid + 2);
    EXPECT_EQ(window(s.buffer, mid, mid + 4), "a\n\na");
    s = handleKey('k', handleKey('k', s));
    EXPECT_EQ(s.cursorIdx, mid - 2);
    s = handleKey('G', s);
    EXPECT_EQ(s.cursorIdx, n1 - 3);
    s = handleKey('^', handleKey('h', s));
    EXPECT_EQ(s.cursorIdx, n1 - 5);
    s = handleKey('z', newEditorState(s.buffer, 0));
    EXPECT_EQ(s.buffer.gapIdx, 0);
    EXPECT_EQ(textLength(s.buffer), n1 - 1);
    EXPECT_EQ(window(s.buffer, mid, mid + 4), "a\n\na");
    b = TextBuffer{};
    s = EditorState{};  // the last buffers are dropped here, on the small stack
  });
}

}  // namespace
}  // namespace modal
