/*
 * Works out what a key does to a text held as one flat string with a sorted list of recorded
 * breaks, giving the tests plain reference results. applyKey turns a key into a motion, repeat
 * applies it through step and pulls each result back with clamp, and the remaining keys are
 * handled in applyKey itself. The motion functions read the byte under the cursor, so they need a
 * cursor inside the text, which repeat ensures. Line ends are taken from the "\n" bytes; the
 * recorded breaks matter only for the column in moveUp and moveDown and are kept in step by
 * deletion. States are not changed in place.
 */
#include "model.hpp"

#include <algorithm>
#include <string_view>

namespace modal::model {
namespace {

int32_t lengthOfText(const ModelState& s) {
  return static_cast<int32_t>(s.text.size());
}

// The checked access throws for an index outside the text. A negative one turns into a huge size_t
// and throws too, so a motion that runs off either end fails loudly.
unsigned char at(const ModelState& s, int32_t i) {
  return static_cast<unsigned char>(s.text.at(static_cast<std::size_t>(i)));
}

bool isLf(const ModelState& s, int32_t i) {
  return at(s, i) == '\n';
}

bool isSpace(unsigned char b) {
  return classByDefinition(b) == CharClass::Space;
}

CharClass cls(const ModelState& s, int32_t i) {
  return classByDefinition(at(s, i));
}

bool blankAt(const ModelState& s, int32_t i) {
  return isSpace(at(s, i));
}

// One past the nearest "\n" before i, or 0.
int32_t start(const ModelState& s, int32_t i) {
  for (int32_t p = i - 1; p >= 0; --p) {
    if (isLf(s, p)) return p + 1;
  }
  return 0;
}

// The column as the recorded breaks give it.
int32_t col(const ModelState& s, int32_t i) {
  // A recorded break has column 0 itself. Otherwise the column counts from the byte after the
  // nearest earlier break: with a break at 2, position 4 gives 4 - 2 - 1 = 1.
  if (std::binary_search(s.breaks.begin(), s.breaks.end(), i)) return 0;
  auto it = std::lower_bound(s.breaks.begin(), s.breaks.end(), i);
  if (it == s.breaks.begin()) return i;
  return i - *(it - 1) - 1;
}

// Crossing a "\n" skips to the last byte of the line above, 6 to 4 in "hello\nworld". If that line
// is empty, its own "\n" is the stop.
int32_t moveLeft(const ModelState& s, int32_t c) {
  if (c == 0) return 0;
  if (!isLf(s, c - 1)) return c - 1;
  if (c >= 2 && !isLf(s, c - 2)) return c - 2;
  return c - 1;
}

int32_t moveRight(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  if (isLf(s, c)) return c + 1;
  if (c + 1 == n) return c;
  // When the skipped "\n" is the last byte this returns n, which clamp then turns into n - 2.
  if (isLf(s, c + 1)) return c + 2;
  return c + 1;
}

int32_t lineStart(const ModelState& s, int32_t c) {
  return isLf(s, c) ? c : start(s, c);
}

int32_t lineEnd(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  // Only the "\n" of an empty line stays put. From the "\n" of a line with text the scan below
  // runs on to the end of the next line, 5 to 10 in "hello\nworld\n".
  if (isLf(s, c) && (c == 0 || isLf(s, c - 1))) return c;
  for (int32_t p = c + 1; p < n; ++p) {
    if (isLf(s, p)) return p - 1;
  }
  return n - 1;
}

int32_t moveDown(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  int32_t k = col(s, c);
  int32_t p = c;
  while (p < n && !isLf(s, p)) ++p;
  if (p == n) return n - 1;
  for (int32_t q = p + 1;; ++q) {
    if (q == n) return n - 1;
    // The line below ended before column k was reached. An empty line leaves only its "\n" to
    // stand on, otherwise the last byte is taken: "abc\nde\nfgh" from 2 gives 5.
    if (isLf(s, q)) return q == p + 1 ? q : q - 1;
    if (q - (p + 1) == k) return q;
  }
}

// On a "\n" the column is not used: a line with text goes to its own start, and an empty line goes
// to the line above. Elsewhere the line above is walked backwards.
int32_t moveUp(const ModelState& s, int32_t c) {
  if (isLf(s, c)) {
    if (c == 0) return 0;
    if (!isLf(s, c - 1)) return start(s, c);
    // Has to come before the next check, which would read index -1.
    if (c == 1) return 0;
    if (isLf(s, c - 2)) return c - 1;
    return start(s, c - 1);
  }
  int32_t k = col(s, c);
  int32_t p = c - 1;
  while (p >= 0 && !isLf(s, p)) --p;
  if (p < 0) return 0;
  if (p == 0) return 0;
  // The counter is the column of q and falls along with it. The walk ends at the first column not
  // beyond k: in "ab\nlonger" from 7, k is 4 and the counter starts at 1, so 1 is the result at
  // once.
  int32_t counter = col(s, p - 1);
  for (int32_t q = p - 1;; --q, --counter) {
    if (q < 0) return 0;
    if (isLf(s, q)) return q + 1;
    if (k >= counter) return q;
  }
}

int32_t nextWordStart(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  for (;;) {
    CharClass k = cls(s, c);
    // A blank last byte gives n and another gives n - 1; clamp makes the same of both.
    if (c + 1 == n) return k == CharClass::Space ? c + 1 : c;
    CharClass k2 = cls(s, c + 1);
    switch (k) {
      case CharClass::Word:
        if (k2 == CharClass::Punct) return c + 1;
        // A word followed by a blank is no stop yet; the Space case finds the start after the
        // blanks.
        break;
      case CharClass::Space:
        if (k2 != CharClass::Space) return c + 1;
        break;
      case CharClass::Punct:
        if (k2 == CharClass::Word) return c + 1;
        break;
    }
    ++c;
  }
}

int32_t nextBigWordStart(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  for (;;) {
    if (c == n) return n - 1;
    if (!blankAt(s, c)) {
      ++c;
      continue;
    }
    if (c + 1 == n) return c + 1;
    if (!blankAt(s, c + 1)) return c + 1;
    ++c;
  }
}

int32_t wordEnd(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  // Stepping first lets a cursor already at a word's end go on to the next one.
  ++c;
  for (;;) {
    if (c >= n) return n - 1;
    if (blankAt(s, c)) {
      ++c;
      continue;
    }
    CharClass k = cls(s, c);
    if (c + 1 == n) return c;
    if (cls(s, c + 1) != k) return c;
    ++c;
  }
}

// Only blanks separate here, so "Expect.isTrue" from 0 gives 12, which clamp makes 11.
int32_t bigWordEnd(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  ++c;
  for (;;) {
    if (c >= n) return n - 1;
    if (blankAt(s, c)) {
      ++c;
      continue;
    }
    if (c + 1 == n) return c;
    if (blankAt(s, c + 1)) return c;
    ++c;
  }
}

int32_t prevWordStart(const ModelState& s, int32_t c) {
  // Stepping back first means that a cursor on a word's start finds the word before it.
  --c;
  for (;;) {
    if (c < 0) return 0;
    if (blankAt(s, c)) {
      --c;
      continue;
    }
    CharClass k = cls(s, c);
    if (c == 0) return 0;
    if (cls(s, c - 1) != k) return c;
    --c;
  }
}

int32_t prevBigWordStart(const ModelState& s, int32_t c) {
  --c;
  for (;;) {
    if (c < 0) return 0;
    if (blankAt(s, c)) {
      --c;
      continue;
    }
    if (c == 0) return 0;
    if (blankAt(s, c - 1)) return c;
    --c;
  }
}

ModelState deleteOne(const ModelState& s) {
  int32_t c = s.cursor;
  if (c >= lengthOfText(s) || isLf(s, c)) return s;
  ModelState out;
  out.text = s.text;
  out.text.erase(static_cast<std::size_t>(c), 1);
  // The vectors are cut, not recomputed: the deleted byte's break goes, the
  // later ones shift down by one.
  for (int32_t b : s.breaks) {
    if (b < c) out.breaks.push_back(b);
    if (b > c) out.breaks.push_back(b - 1);
  }
  out.cursor = c;
  int32_t n = lengthOfText(out);
  // Steps back only if the deletion left the cursor at the end of the text or on a "\n", and the
  // byte before belongs to the same line.
  if ((c == n || isLf(out, c)) && c > 0 && !isLf(out, c - 1)) out.cursor = c - 1;
  return out;
}

}  // namespace

CharClass classByDefinition(unsigned char b) {
  constexpr std::string_view word =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  constexpr unsigned char blanks[] = {9, 10, 11, 12, 13, 32};
  if (word.find(static_cast<char>(b)) != std::string_view::npos) return CharClass::Word;
  if (std::find(std::begin(blanks), std::end(blanks), b) != std::end(blanks)) {
    return CharClass::Space;
  }
  // Everything in neither list ends up here, including 0 and the bytes from 0x80 up.
  return CharClass::Punct;
}

std::optional<MotionKind> motionOfKey(unsigned char key) {
  switch (key) {
    case 'h':
      return MotionKind::moveLeft;
    case 'l':
      return MotionKind::moveRight;
    case 'j':
      return MotionKind::moveDown;
    case 'k':
      return MotionKind::moveUp;
    case '0':
      return MotionKind::lineStart;
    case '$':
      return MotionKind::lineEnd;
    case 'w':
      return MotionKind::nextWordStart;
    case 'W':
      return MotionKind::nextBigWordStart;
    case 'b':
      return MotionKind::prevWordStart;
    case 'B':
      return MotionKind::prevBigWordStart;
    case 'e':
      return MotionKind::wordEnd;
    case 'E':
      return MotionKind::bigWordEnd;
    default:
      return std::nullopt;
  }
}

int32_t step(MotionKind kind, const ModelState& s, int32_t c) {
  switch (kind) {
    case MotionKind::moveLeft:
      return moveLeft(s, c);
    case MotionKind::moveRight:
      return moveRight(s, c);
    case MotionKind::moveDown:
      return moveDown(s, c);
    case MotionKind::moveUp:
      return moveUp(s, c);
    case MotionKind::lineStart:
      return lineStart(s, c);
    case MotionKind::lineEnd:
      return lineEnd(s, c);
    case MotionKind::nextWordStart:
      return nextWordStart(s, c);
    case MotionKind::nextBigWordStart:
      return nextBigWordStart(s, c);
    case MotionKind::prevWordStart:
      return prevWordStart(s, c);
    case MotionKind::prevBigWordStart:
      return prevBigWordStart(s, c);
    case MotionKind::wordEnd:
      return wordEnd(s, c);
    case MotionKind::bigWordEnd:
      return bigWordEnd(s, c);
  }
  return c;
}

// For n = 11, 9 stays and 10 becomes 9. For n = 0 or 1 the result is 0 for any m from 0 up.
int32_t clamp(int32_t m, int32_t n) {
  return m >= n - 1 ? std::max(n - 2, 0) : m;
}

int32_t repeat(MotionKind kind, int32_t count, const ModelState& s) {
  int32_t c = s.cursor;
  if (count <= 0) return c;
  int32_t n = lengthOfText(s);
  for (;;) {
    // No motion can start at or past the end, so landing on n - 2 replaces the step and uses up
    // one count.
    int32_t m = c >= n ? std::max(n - 2, 0) : clamp(step(kind, s, c), n);
    // Each step depends only on the cursor, so once it stays, further steps can't change it and a
    // huge count ends early.
    if (m == c) return c;
    c = m;
    if (--count == 0) return c;
  }
}

int32_t matchBracket(const ModelState& s, int32_t c) {
  if (c >= lengthOfText(s)) return c;
  // The two strings pair up by index, so their order must match.
  constexpr std::string_view opening = "([{<";
  constexpr std::string_view closing = ")]}>";
  unsigned char ch = at(s, c);
  if (auto i = opening.find(static_cast<char>(ch)); i != std::string_view::npos) {
    auto close = static_cast<unsigned char>(closing[i]);
    int32_t opens = 1;
    int32_t closes = 0;
    for (int32_t p = c + 1; p < lengthOfText(s); ++p) {
      if (at(s, p) == ch) {
        ++opens;
      } else if (at(s, p) == close) {
        ++closes;
      }
      // Equal counts mean the starting bracket is closed. In "((a)" from 0 there are 2 opened and
      // 1 closed at the end, so the cursor stays.
      if (closes == opens) return p;
    }
    return c;
  }
  if (auto i = closing.find(static_cast<char>(ch)); i != std::string_view::npos) {
    auto open = static_cast<unsigned char>(opening[i]);
    int32_t closes = 1;
    int32_t opens = 0;
    for (int32_t p = c - 1; p >= 0; --p) {
      if (at(s, p) == open) {
        ++opens;
      } else if (at(s, p) == ch) {
        ++closes;
      }
      if (opens == closes) return p;
    }
    return c;
  }
  return c;
}

int32_t firstNonBlank(const ModelState& s, int32_t c) {
  int32_t n = lengthOfText(s);
  // On a "\n" the search starts there and so runs into the following line.
  int32_t from = (c >= n || isLf(s, c)) ? c : start(s, c);
  if (from >= n) return from;
  for (int32_t p = from; p < n; ++p) {
    if (!blankAt(s, p)) return p;
  }
  // Only blanks were left. This last byte is returned as it is, without clamp.
  return n - 1;
}

ModelState applyKey(const ModelState& s, unsigned char key) {
  ModelState out = s;
  if (auto kind = motionOfKey(key)) {
    out.cursor = repeat(*kind, 1, s);
    return out;
  }
  switch (key) {
    case '^':
      out.cursor = firstNonBlank(s, s.cursor);
      break;
    case '%':
      out.cursor = matchBracket(s, s.cursor);
      break;
    case 'G':
      out.cursor = std::max(lengthOfText(s) - 2, 0);
      break;
    case 'x':
      return deleteOne(s);
    default:
      break;  // "z" and the keys without a meaning keep cursor and text
  }
  return out;
}

}  // namespace modal::model
