// Internal to the motions, not installed: the steps of the keys w, W, b, B,
// e and E, which modal/motions/motion_table.hpp lists. They never look at the
// LineBreaks vectors (a line break is white space).
#pragma once

#include <cstdint>

#include "modal/base/checked.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/char_class.hpp"
#include "modal/motions/detail/byte_scan.hpp"

namespace modal::detail {

// Passes the run of bytes of class `same` under t, then the white space
// after it; the result is the first byte after both, n - 1 when the text
// ends inside the run, and n when it ends inside the white space.
template <class SameRun>
int32_t startOfNext(TextCursor& t, SameRun same) {
  if (!isSpaceByte(t.get())) {
    if (!forwardWhile(t, same)) return subChecked(t.position(), 1);
    if (!isSpaceByte(t.get())) return t.position();
  }
  forwardWhile(t, isSpaceByte);
  return t.position();
}

// From the byte after t's: passes white space, then the run of one class;
// the result is the run's last byte, or n - 1 when the text ends first.
template <class RunOf>
int32_t endOfNext(TextCursor& t, RunOf runOf) {
  t.next();
  if (t.position() < 0) throwSubscript();  // the first byte read lies before the text
  if (!forwardWhile(t, isSpaceByte)) return subChecked(t.position(), 1);
  forwardWhile(t, runOf(t.get()));  // stops after the run, or at n
  return subChecked(t.position(), 1);
}

// From the byte before t's: passes white space backwards, then the run of
// one class; the result is the run's first byte, or 0 at the start of the
// text.
template <class RunOf>
int32_t startOfPrevious(TextCursor& t, RunOf runOf) {
  if (t.position() <= 0) return 0;
  t.prev();
  if (!backwardWhile(t, isSpaceByte)) return 0;
  if (!backwardWhile(t, runOf(t.get()))) return 0;
  return addChecked(t.position(), 1);
}

// Runs of one CharClass (Word or Punct).
inline auto classRun(unsigned char first) {
  const CharClass k = kCharClasses[first];
  return [k](unsigned char ch) { return kCharClasses[ch] == k; };
}

// Runs of non-blank bytes.
inline auto nonBlankRun(unsigned char) {
  return isNonBlank;
}

/// "w": the start of the next word (Word and Punct runs are words).
inline int32_t nextWordStartFrom(TextCursor& t) {
  return startOfNext(t, classRun(t.get()));
}

/// "W": the start of the next run of non-blank bytes.
inline int32_t nextBigWordStartFrom(TextCursor& t) {
  return startOfNext(t, isNonBlank);
}

/// "e": the end of the word after the cursor; always moves at least one.
inline int32_t wordEndFrom(TextCursor& t) {
  return endOfNext(t, classRun);
}

/// "E": as "e" over runs of non-blank bytes.
inline int32_t bigWordEndFrom(TextCursor& t) {
  return endOfNext(t, nonBlankRun);
}

/// "b": the start of the word before the cursor (or of the cursor's word).
inline int32_t prevWordStartFrom(TextCursor& t) {
  return startOfPrevious(t, classRun);
}

/// "B": as "b" over runs of non-blank bytes.
inline int32_t prevBigWordStartFrom(TextCursor& t) {
  return startOfPrevious(t, nonBlankRun);
}

}  // namespace modal::detail
