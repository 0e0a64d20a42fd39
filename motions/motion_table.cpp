#include "modal/motions/motion_table.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>

#include "modal/motions/detail/char_steps.hpp"
#include "modal/motions/detail/piece_cursor.hpp"
#include "modal/motions/detail/word_steps.hpp"
#include "modal/motions/steps.hpp"

namespace modal {

namespace {

// A row's step on the bytes of one piece (see Motion::stepInPiece).
template <int32_t (*Step)(detail::PieceCursor&)>
bool inPiece(std::string_view piece, int32_t start, int32_t& c) {
  detail::PieceCursor t(piece, start, c);
  const int32_t m = Step(t);
  if (t.left()) return false;
  c = m;
  return true;
}

// The step of "w" (or "W" when Big) on the bytes of one piece, read straight
// from them: what inPiece gives for that row's step (startOfNext in
// word_steps.hpp), whose cursor costs more than the few bytes a word takes.
// A start outside the bytes is the cursor's to read.
template <bool Big>
bool nextWordStartInPiece(std::string_view piece, int32_t start, int32_t& c) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const auto size = static_cast<int64_t>(piece.size());
  int64_t i = int64_t{c} - start;
  if (i < 0 || i >= size) {
    return Big ? inPiece<detail::nextBigWordStartFrom>(piece, start, c)
               : inPiece<detail::nextWordStartFrom>(piece, start, c);
  }
  if (!isSpaceByte(bytes[i])) {
    // The run of the cursor's byte: of its class, or of non-blank bytes.
    const CharClass run = kCharClasses[bytes[i]];
    while (i < size && (Big ? isNonBlank(bytes[i]) : kCharClasses[bytes[i]] == run)) ++i;
  }
  while (i < size && isSpaceByte(bytes[i])) ++i;
  // A run that reaches the end of the bytes may go on after them.
  if (i == size) return false;
  c = static_cast<int32_t>(start + i);
  return true;
}

constexpr auto kMotions = std::to_array<Motion>({
    {'h', MotionKind::moveLeft, detail::moveLeftFrom, inPiece<detail::moveLeftFrom>},
    {'l', MotionKind::moveRight, detail::moveRightFrom, inPiece<detail::moveRightFrom>},
    {'j', MotionKind::moveDown, detail::moveDownFrom, nullptr},
    {'k', MotionKind::moveUp, detail::moveUpFrom, nullptr},
    {'0', MotionKind::lineStart, detail::lineStartFrom, nullptr},
    {'$', MotionKind::lineEnd, detail::lineEndFrom, nullptr},
    {'w', MotionKind::nextWordStart, detail::nextWordStartFrom, nextWordStartInPiece<false>},
    {'W', MotionKind::nextBigWordStart, detail::nextBigWordStartFrom, nextWordStartInPiece<true>},
    {'b', MotionKind::prevWordStart, detail::prevWordStartFrom, inPiece<detail::prevWordStartFrom>},
    {'B', MotionKind::prevBigWordStart, detail::prevBigWordStartFrom,
     inPiece<detail::prevBigWordStartFrom>},
    {'e', MotionKind::wordEnd, detail::wordEndFrom, inPiece<detail::wordEndFrom>},
    {'E', MotionKind::bigWordEnd, detail::bigWordEndFrom, inPiece<detail::bigWordEndFrom>},
});

// The row of each byte, -1 for the bytes that run no motion.
constexpr std::array<int, 256> kRowOfKey = [] {
  std::array<int, 256> rows{};
  // Row 0 is 'h', so entries left at zero would make every unlisted byte move left.
  rows.fill(-1);
  // A key listed twice keeps its later row, so the earlier one fails the check below.
  for (std::size_t i = 0; i < kMotions.size(); ++i) rows[kMotions[i].key] = static_cast<int>(i);
  return rows;
}();

// Row i has kind i, so that motionOf is one index, and no key has two rows.
static_assert(
    [] {
      for (std::size_t i = 0; i < kMotions.size(); ++i) {
        if (static_cast<std::size_t>(kMotions[i].kind) != i) return false;
        if (kRowOfKey[kMotions[i].key] != static_cast<int>(i)) return false;
      }
      return true;
    }(),
    "kMotions: row i must have kind i, and each key one row");

}  // namespace

std::span<const Motion> motionTable() noexcept {
  return kMotions;
}

const Motion& motionOf(MotionKind kind) noexcept {
  // A negative kind becomes a huge size_t, so the one comparison below catches both ends.
  const auto row = static_cast<std::size_t>(kind);
  if (row >= kMotions.size()) std::abort();
  return kMotions[row];
}

int32_t stepFrom(MotionKind kind, const TextBuffer& buffer, int32_t c) {
  // The cursor ends with this call; only the step's result outlives it.
  TextCursor t(buffer, c);
  return motionOf(kind).step(t);
}

const Motion* motionOfKey(unsigned char key) noexcept {
  const int row = kRowOfKey[key];
  return row < 0 ? nullptr : &kMotions[static_cast<std::size_t>(row)];
}

}  // namespace modal
