/*
 * Works out what a key does to a text, its recorded breaks and its cursor by indexing one byte at
 * a time. modelKey copies the state, reads the old one through Text and hands motion keys to
 * motionStep, whose raw result may be n - 1 or n and is then pulled back to max(n - 2, 0). Line
 * ends are found from the "\n" bytes, but j and k take columns from the breaks, which need not
 * agree with those bytes. modelCursorRange bounds the cursor for that case, using the extreme
 * columns for j and the extent of the previous line for k.
 */
#include "key_model.hpp"

#include <algorithm>

namespace modal::fuzz {

namespace {

enum class Cls { Word, Space, Punct };

Cls cls(unsigned char b) {
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_') {
    return Cls::Word;
  }
  if (b == 32 || (b >= 9 && b <= 13)) return Cls::Space;
  return Cls::Punct;
}

// "\n" is byte 10 and so counts as blank: the word motions and "^" run over line ends as they do
// over spaces.
bool blank(unsigned char b) {
  return cls(b) == Cls::Space;
}

// Where the columns come from: the recorded breaks, or the least (0) or the
// greatest (the position itself) column any vector can give.
enum class Columns { Recorded, Least, Greatest };

// The text as the motions read it: T[i] for 0 <= i < n.
struct Text {
  const std::string& s;
  const std::vector<int32_t>& breaks;
  Columns columns = Columns::Recorded;
  int n() const { return static_cast<int>(s.size()); }
  // A position outside the text raises std::out_of_range; a negative i does too, since it converts
  // to a huge size_t.
  unsigned char at(int i) const {
    return static_cast<unsigned char>(s.at(static_cast<std::size_t>(i)));
  }
  bool nl(int i) const { return at(i) == '\n'; }

  // One past the nearest "\n" at a position < i, or 0.
  int start(int i) const {
    for (int p = i - 1; p >= 0; --p) {
      if (nl(p)) return p + 1;
    }
    return 0;
  }

  // The column by the recorded breaks: 0 on a recorded break, else the
  // distance from the nearest recorded break before i, else i itself.
  int col(int i) const {
    if (columns == Columns::Least) return 0;
    if (columns == Columns::Greatest) return i;
    int last = -1;
    // The breaks ascend, so the last one below i is the nearest. With breaks 3 and 6, i = 5 gives
    // 1, i = 6 gives 0 and i = 2 gives 2.
    for (int32_t b : breaks) {
      if (b == i) return 0;
      if (b < i) last = b;
    }
    return last < 0 ? i : i - last - 1;
  }
};

int moveLeft(const Text& t, int c) {
  if (c == 0) return 0;
  if (!t.nl(c - 1)) return c - 1;
  // In "ab\ncd" a step from 3 skips the "\n" at 2 and lands on 1. If the byte before the "\n" is
  // another "\n", the line between is empty and the cursor stops on its "\n".
  if (c >= 2 && !t.nl(c - 2)) return c - 2;
  return c - 1;
}

int moveRight(const Text& t, int c) {
  if (t.nl(c)) return c + 1;
  if (c + 1 == t.n()) return c;
  // This is n when that "\n" is the last byte; modelKey pulls the result back.
  if (t.nl(c + 1)) return c + 2;
  return c + 1;
}

int lineStart(const Text& t, int c) {
  return t.nl(c) ? c : t.start(c);
}

int lineEnd(const Text& t, int c) {
  if (t.nl(c) && (c == 0 || t.nl(c - 1))) return c;
  // Starting after c lets a "\n" that ends a non-empty line reach the end of the next one: in
  // "ab\ncd\n", 2 gives 4.
  for (int p = c + 1; p < t.n(); ++p) {
    if (t.nl(p)) return p - 1;
  }
  return t.n() - 1;
}

int moveDown(const Text& t, int c) {
  // In "abc\nde\nf" with breaks 3 and 6, c = 2 has column 2; the next line ends at 6 before
  // reaching that column, so the result is 5.
  const int k = t.col(c);
  int p = c;
  while (p < t.n() && !t.nl(p)) ++p;
  if (p == t.n()) return t.n() - 1;
  for (int q = p + 1;; ++q) {
    if (q == t.n()) return t.n() - 1;
    if (t.nl(q)) return q == p + 1 ? q : q - 1;
    if (q - (p + 1) == k) return q;
  }
}

int moveUp(const Text& t, int c) {
  // This branch uses no column, so the result from a "\n" does not depend on the breaks.
  if (t.nl(c)) {
    if (c == 0) return 0;
    if (!t.nl(c - 1)) return t.start(c);
    if (c == 1) return 0;
    if (t.nl(c - 2)) return c - 1;
    // Here c is an empty line and c - 1 ends a non-empty one; searching before c - 1 finds the
    // start of that previous line.
    return t.start(c - 1);
  }
  const int k = t.col(c);
  int p = c - 1;
  while (p >= 0 && !t.nl(p)) --p;
  if (p < 0) return 0;
  if (p == 0) return 0;
  // The counter is the column of the previous line's last byte and falls with q. In "abcd\nef"
  // with break 4, c = 6 has k = 1; the counter goes 3, 2, 1 and stops at position 1.
  int counter = t.col(p - 1);
  for (int q = p - 1;; --q, --counter) {
    if (q < 0) return 0;
    // The line's start ends the walk even if the counter is still above k. For an empty line this
    // happens at once and gives its "\n".
    if (t.nl(q)) return q + 1;
    if (k >= counter) return q;
  }
}

int nextWordStart(const Text& t, int c) {
  while (true) {
    const Cls k = cls(t.at(c));
    // A text ending in white space gives n, otherwise n - 1; modelKey brings both to the same
    // cursor.
    if (c + 1 == t.n()) return k == Cls::Space ? c + 1 : c;
    const Cls k2 = cls(t.at(c + 1));
    switch (k) {
      case Cls::Word:
        if (k2 == Cls::Punct) return c + 1;
        break;
      case Cls::Space:
        if (k2 != Cls::Space) return c + 1;
        break;
      case Cls::Punct:
        if (k2 == Cls::Word) return c + 1;
        break;
    }
    ++c;
  }
}

int nextBigWordStart(const Text& t, int c) {
  while (true) {
    // Stepping past a non-blank last byte brings c to n, so this test has to come before the byte
    // is read.
    if (c == t.n()) return t.n() - 1;
    if (!blank(t.at(c))) {
      ++c;
      continue;
    }
    if (c + 1 == t.n()) return c + 1;
    if (!blank(t.at(c + 1))) return c + 1;
    ++c;
  }
}

// "e" and "E": `same` tells whether two non-blank bytes are of one run.
template <class Same>
int endOfNext(const Text& t, int c, Same same) {
  // Leaving c first lets a cursor already at the end of a word go on to the next: in "ab cd", 1
  // gives 4.
  ++c;
  while (true) {
    if (c >= t.n()) return t.n() - 1;
    if (blank(t.at(c))) {
      ++c;
      continue;
    }
    if (c + 1 == t.n()) return c;
    if (!same(t.at(c), t.at(c + 1))) return c;
    ++c;
  }
}

// "b" and "B".
template <class Same>
int startOfPrevious(const Text& t, int c, Same same) {
  --c;
  while (true) {
    if (c < 0) return 0;
    if (blank(t.at(c))) {
      --c;
      continue;
    }
    if (c == 0) return 0;
    if (!same(t.at(c), t.at(c - 1))) return c;
    --c;
  }
}

bool sameClass(unsigned char a, unsigned char b) {
  return cls(a) == cls(b);
}
// The first byte needs no test, because both callers skip blanks before they compare.
bool bothNonBlank(unsigned char, unsigned char b) {
  return !blank(b);
}

// One motion step from c (0 <= c < n); false for keys that are no motion.
bool motionStep(unsigned char key, const Text& t, int c, int& m) {
  switch (key) {
    case 'h':
      m = moveLeft(t, c);
      return true;
    case 'l':
      m = moveRight(t, c);
      return true;
    case 'j':
      m = moveDown(t, c);
      return true;
    case 'k':
      m = moveUp(t, c);
      return true;
    case '0':
      m = lineStart(t, c);
      return true;
    case '$':
      m = lineEnd(t, c);
      return true;
    case 'w':
      m = nextWordStart(t, c);
      return true;
    case 'W':
      m = nextBigWordStart(t, c);
      return true;
    case 'b':
      m = startOfPrevious(t, c, sameClass);
      return true;
    case 'B':
      m = startOfPrevious(t, c, bothNonBlank);
      return true;
    case 'e':
      m = endOfNext(t, c, sameClass);
      return true;
    case 'E':
      m = endOfNext(t, c, bothNonBlank);
      return true;
    default:
      return false;
  }
}

bool isMotionKey(unsigned char key) {
  // This must list the same keys as motionStep; a key found only here would leave modelKey's m at
  // its starting value.
  const std::string keys = "hljk0$wWbBeE";
  return keys.find(static_cast<char>(key)) != std::string::npos;
}

int matchBracket(const Text& t, int c) {
  if (c >= t.n()) return c;
  const std::string open = "([{<";
  const std::string close = ")]}>";
  const char ch = static_cast<char>(t.at(c));
  if (auto i = open.find(ch); i != std::string::npos) {
    int opens = 1;
    int closes = 0;
    for (int p = c + 1; p < t.n(); ++p) {
      if (t.at(p) == static_cast<unsigned char>(ch)) {
        ++opens;
      } else if (t.at(p) == static_cast<unsigned char>(close[i])) {
        ++closes;
      }
      // For "(a(b)c)" from 0, opens reaches 2 at position 2, and closes reaches 1 at 4 and 2 at 6,
      // so 6 is the match.
      if (closes == opens) return p;
    }
    return c;
  }
  if (auto i = close.find(ch); i != std::string::npos) {
    int closes = 1;
    int opens = 0;
    for (int p = c - 1; p >= 0; --p) {
      if (t.at(p) == static_cast<unsigned char>(open[i])) {
        ++opens;
      } else if (t.at(p) == static_cast<unsigned char>(ch)) {
        ++closes;
      }
      if (opens == closes) return p;
    }
    return c;
  }
  return c;
}

int firstNonBlank(const Text& t, int c) {
  const int s = (c >= t.n() || t.nl(c)) ? c : t.start(c);
  if (s >= t.n()) return s;
  // The scan does not stop at the line's end, so from a blank line it goes on to the first
  // non-blank byte of a later one.
  for (int p = s; p < t.n(); ++p) {
    if (!blank(t.at(p))) return p;
  }
  return t.n() - 1;
}

}  // namespace

void modelDelete(ModelState& s, int32_t count, int32_t start) {
  if (count <= 0) return;
  const auto n = static_cast<int32_t>(s.text.size());
  if (start >= n) return;
  const int32_t end = std::min(start + count, n);
  s.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  std::vector<int32_t> kept;
  // Deleting 3 bytes from 2 turns breaks 1, 3 and 7 into 1 and 4; the order stays ascending.
  for (int32_t b : s.breaks) {
    if (b < start) {
      kept.push_back(b);
    } else if (b >= end) {
      kept.push_back(b - (end - start));
    }
  }
  s.breaks = std::move(kept);
}

std::pair<int32_t, int32_t> modelCursorRange(const ModelState& s, unsigned char key) {
  const int32_t exact = modelKey(s, key).cursor;
  const Text t{s.text, s.breaks};
  const int n = t.n();
  const int c = s.cursor;
  // In these cases modelKey reads no column, so the exact cursor is the whole range.
  if ((key != 'j' && key != 'k') || c >= n || (key == 'k' && t.nl(c))) return {exact, exact};
  int lo = 0;
  int hi = 0;
  if (key == 'j') {
    // The step grows with the column.
    lo = moveDown(Text{s.text, s.breaks, Columns::Least}, c);
    hi = moveDown(Text{s.text, s.breaks, Columns::Greatest}, c);
  } else {
    // Anywhere from the start of the previous line to its last byte (to its
    // "\n" when it is empty); 0 when there is none.
    int p = c - 1;
    while (p >= 0 && !t.nl(p)) --p;
    if (p > 0) {
      lo = t.start(p);
      // An empty previous line has lo == p, and max keeps hi from falling below it.
      hi = std::max(lo, p - 1);
    }
  }
  // The same limit as in modelKey; it never reverses the order of two positions, so lo stays at or
  // below hi.
  const auto rule = [n](int m) { return m >= n - 1 ? std::max(n - 2, 0) : m; };
  return {rule(lo), rule(hi)};
}

bool modelKeyActs(unsigned char key) {
  return isMotionKey(key) || key == '^' || key == '%' || key == 'G' || key == 'x';
}

ModelState modelKey(const ModelState& s, unsigned char key) {
  ModelState out = s;
  const Text t{s.text, s.breaks};
  const int n = t.n();
  const int c = s.cursor;
  const int lastAllowed = std::max(n - 2, 0);
  if (isMotionKey(key)) {
    // A cursor at n has no byte to start from, so every motion key takes it straight to the limit.
    int m = lastAllowed;
    if (c < n) {
      motionStep(key, t, c, m);
      if (m >= n - 1) m = lastAllowed;
    }
    out.cursor = m;
  } else if (key == '%') {
    out.cursor = matchBracket(t, c);
  } else if (key == '^') {
    out.cursor = firstNonBlank(t, c);
  } else if (key == 'G') {
    out.cursor = lastAllowed;
  } else if (key == 'x') {
    // t still refers to the state passed in, so this reads the byte before the deletion, which
    // changes only out.
    if (c < n && !t.nl(c)) {
      modelDelete(out, 1, c);
      // The deleted byte ended its line: the cursor goes back onto the new
      // last byte of the line, if there is one.
      const int n2 = n - 1;
      // The comparison with n2 comes first, so that out.text is not indexed at its end.
      const bool endOfLine = c == n2 || out.text[static_cast<std::size_t>(c)] == '\n';
      // In "abc\n", x at 2 leaves "ab\n" and the cursor goes to 1. If the line became empty, the
      // cursor stays at c, which may then equal the new length.
      if (c > 0 && endOfLine && out.text[static_cast<std::size_t>(c - 1)] != '\n')
        out.cursor = c - 1;
    }
  }
  return out;
}

}  // namespace modal::fuzz
