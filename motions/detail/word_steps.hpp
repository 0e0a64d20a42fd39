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
template <class Cursor, class SameRun>
int32_t startOfNext(Cursor& t, SameRun same) {
  ForwardScan s(t);
  int32_t result;
  if (!isSpaceByte(s.get()) && !s.skip(same)) {
    result = subChecked(s.position(), 1);
  } else {
    if (isSpaceByte(s.get())) s.skip(isSpaceByte);
    result = s.position();
  }
  s.settle();
  return result;
}

// From the byte after t's: passes white space, then the run of one class;
// the result is the run's last byte, or n - 1 when the text ends first.
template <class Cursor, class RunOf>
int32_t endOfNext(Cursor& t, RunOf runOf) {
  ForwardScan s(t);
  s.next();
  if (s.position() < 0) throwSubscript();           // the first byte read lies before the text
  if (s.skip(isSpaceByte)) s.skip(runOf(s.get()));  // stops after the run, or at n
  const int32_t result = subChecked(s.position(), 1);
  s.settle();
  return result;
}

// From the byte before t's: passes white space backwards, then the run of
// one class; the result is the run's first byte, or 0 at the start of the
// text.
template <class Cursor, class RunOf>
int32_t startOfPrevious(Cursor& t, RunOf runOf) {
  if (t.position() <= 0) return 0;
  BackwardScan s(t);
  s.prev();
  int32_t result = 0;
  if (s.skip(isSpaceByte) && s.skip(runOf(s.get()))) result = addChecked(s.position(), 1);
  s.settle();
  return result;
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
template <class Cursor>
int32_t nextWordStartFrom(Cursor& t) {
  return startOfNext(t, classRun(t.get()));
}

/// "W": the start of the next run of non-blank bytes.
template <class Cursor>
int32_t nextBigWordStartFrom(Cursor& t) {
  return startOfNext(t, isNonBlank);
}

/// "e": the end of the word after the cursor; always moves at least one.
template <class Cursor>
int32_t wordEndFrom(Cursor& t) {
  return endOfNext(t, classRun);
}

/// "E": as "e" over runs of non-blank bytes.
template <class Cursor>
int32_t bigWordEndFrom(Cursor& t) {
  return endOfNext(t, nonBlankRun);
}

/// "b": the start of the word before the cursor (or of the cursor's word).
template <class Cursor>
int32_t prevWordStartFrom(Cursor& t) {
  return startOfPrevious(t, classRun);
}

/// "B": as "b" over runs of non-blank bytes.
template <class Cursor>
int32_t prevBigWordStartFrom(Cursor& t) {
  return startOfPrevious(t, nonBlankRun);
}

}  // namespace modal::detail
