/*
 * Answers line, column and break queries on a ModelState by binary search in its sorted breaks or
 * by scanning its bytes. Lines and columns follow the recorded breaks, while
 * modelLineStartAtOrBefore and modelLfAtOrAfter look only at "\n" bytes, so the two can disagree.
 * Every query leaves the state unchanged.
 */
#include "read_model.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace modal::fuzz {

namespace {

char at(const ModelState& s, int32_t i) {
  return s.text[static_cast<std::size_t>(i)];
}

int32_t length(const ModelState& s) {
  return static_cast<int32_t>(s.text.size());
}

bool recorded(const ModelState& s, int32_t p) {
  return std::binary_search(s.breaks.begin(), s.breaks.end(), p);
}

}  // namespace

int32_t modelLineCount(const ModelState& s) {
  return static_cast<int32_t>(s.breaks.size()) + 1;
}

std::string modelLineText(const ModelState& s, int32_t line) {
  const auto k = static_cast<std::size_t>(line);
  const int32_t end = k < s.breaks.size() ? s.breaks[k] : length(s);
  int32_t start = 0;
  if (line > 0) {
    const int32_t b = s.breaks[k - 1];
    start = b + 1;
    if (at(s, b) == '\r' && b + 1 < length(s) && at(s, b + 1) == '\n' && !recorded(s, b + 1)) {
      start = b + 2;
    }
  }
  return s.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

int32_t modelColumn(const ModelState& s, int32_t p) {
  if (recorded(s, p)) return 0;
  const int32_t before = modelLastBreak(s, p);
  // Only the break byte is skipped: in "a\r\nb" with breaks {1}, the "b" at 3 has column 3 - 1 - 1
  // = 1.
  return before < 0 ? p : p - before - 1;
}

int32_t modelLineStartAtOrBefore(const ModelState& s, int32_t p) {
  // The clamp keeps a p past the end indexable; empty text skips the loop.
  for (int32_t i = std::min(p, length(s) - 1); i >= 0; --i) {
    if (at(s, i) == '\n') return i + 1;
  }
  return 0;
}

int32_t modelLfAtOrAfter(const ModelState& s, int32_t p) {
  // A negative p would become a huge unsigned index and find nothing.
  const std::size_t i = s.text.find('\n', static_cast<std::size_t>(std::max(p, 0)));
  return i == std::string::npos ? length(s) : static_cast<int32_t>(i);
}

int32_t modelNextBreak(const ModelState& s, int32_t p) {
  const auto it = std::lower_bound(s.breaks.begin(), s.breaks.end(), p);
  return it == s.breaks.end() ? length(s) : *it;
}

int32_t modelLastBreak(const ModelState& s, int32_t p) {
  const auto it = std::upper_bound(s.breaks.begin(), s.breaks.end(), p);
  return it == s.breaks.begin() ? -1 : *(it - 1);
}

int32_t modelBreaksBefore(const ModelState& s, int32_t p) {
  return static_cast<int32_t>(std::lower_bound(s.breaks.begin(), s.breaks.end(), p) -
                              s.breaks.begin());
}

bool modelRecordsEveryLf(const ModelState& s) {
  for (int32_t i = 0; i < length(s); ++i) {
    if (at(s, i) != '\n' || recorded(s, i)) continue;
    // A recorded "\r" just before accounts for this "\n".
    if (i == 0 || at(s, i - 1) != '\r' || !recorded(s, i - 1)) return false;
  }
  return true;
}

}  // namespace modal::fuzz
