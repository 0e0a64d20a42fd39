/*
 * Applies an insertion or an erasure to a plain string and its list of recorded line breaks. Both
 * edits rebuild the list from shifted old positions and then correct at most one entry, that of a
 * "\n" directly after the edited place, because the byte before it may have changed. The
 * neighbouring bytes are therefore read before the text is altered.
 */
#include "edit_model.hpp"

#include <algorithm>
#include <vector>

namespace modal::fuzz {

namespace {

constexpr int kNone = -1;

int byteAt(const std::string& s, int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(s.size())) return kNone;
  return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

// A "\n" after this byte is a break of its own.
bool lfIsBreak(int before) {
  return before != '\r';
}

// Records a break at p or not.
void setBreak(std::vector<int32_t>& breaks, int32_t p, bool on) {
  // The binary search relies on ascending positions.
  const auto it = std::lower_bound(breaks.begin(), breaks.end(), p);
  const bool there = it != breaks.end() && *it == p;
  if (on && !there) breaks.insert(it, p);
  if (!on && there) breaks.erase(it);
}

}  // namespace

void modelInsert(ModelState& s, int32_t idx, const std::string& text) {
  if (text.empty()) return;
  const auto n = static_cast<int32_t>(text.size());
  const int before = byteAt(s.text, idx - 1);
  const int after = byteAt(s.text, idx);
  std::vector<int32_t> breaks;
  for (int32_t b : s.breaks) {
    if (b < idx) breaks.push_back(b);
  }
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    const int previous =
        i == 0 ? before : static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]);
    if (c == '\r' || (c == '\n' && lfIsBreak(previous))) breaks.push_back(idx + i);
  }
  for (int32_t b : s.breaks) {
    if (b >= idx) breaks.push_back(b + n);
  }
  const bool now = lfIsBreak(static_cast<unsigned char>(text.back()));
  // Inserting "\r" at 1 in "a\nb" with breaks [1] gives [1, 2] so far; the "\n" now at 2 belongs
  // to the "\r", so 2 is removed.
  if (after == '\n' && lfIsBreak(before) != now) setBreak(breaks, idx + n, now);
  s.breaks = std::move(breaks);
  s.text.insert(static_cast<std::size_t>(idx), text);
}

void modelErase(ModelState& s, int32_t start, int32_t count) {
  const int32_t end = start + count;
  const int lastErased = byteAt(s.text, end - 1);
  const int before = byteAt(s.text, start - 1);
  const int after = byteAt(s.text, end);
  std::vector<int32_t> breaks;
  for (int32_t b : s.breaks) {
    if (b < start) breaks.push_back(b);
    if (b >= end) breaks.push_back(b - count);
  }
  const bool now = lfIsBreak(before);
  // Erasing the "x" of "\rx\n" with breaks [0, 2] shifts 2 down to 1; the "\n" there now follows
  // "\r", so only [0] remains.
  if (after == '\n' && lfIsBreak(lastErased) != now) setBreak(breaks, start, now);
  s.breaks = std::move(breaks);
  s.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

}  // namespace modal::fuzz
