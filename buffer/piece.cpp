#include "modal/buffer/piece.hpp"

#include <limits>
#include <utility>

#include "modal/base/checked.hpp"

namespace modal {

namespace {

constexpr int32_t kJoinLength = 1024;
constexpr int32_t kJoinBreaks = 32;

std::size_t toSize(int32_t n) {
  return static_cast<std::size_t>(n);
}

}  // namespace

// ---- Str ----

Str::Str(std::string text) : length_(lengthOf(text.size())) {
  // The empty string needs no storage; a slice of length 0 never reads it.
  if (length_ > 0) storage_ = Shared<std::string>::make(std::move(text));
}

unsigned char Str::at(int32_t i) const {
  checkIndex(i, length_);
  return static_cast<unsigned char>((*storage_)[toSize(offset_ + i)]);
}

Str Str::prefix(int32_t n) const {
  if (n < 0 || n > length_) throwSubscript();
  Str out = *this;
  out.length_ = n;
  return out;
}

Str Str::suffix(int32_t from) const {
  if (from < 0 || from > length_) throwSubscript();
  Str out = *this;
  // offset_ + length_ is at most the storage's size, so neither sum overflows.
  out.offset_ = offset_ + from;
  out.length_ = length_ - from;
  return out;
}

bool Str::sharesStorageWith(const Str& other) const noexcept {
  return storage_ && storage_ == other.storage_;
}

// ---- LineBreaks ----

LineBreaks::LineBreaks(std::vector<int32_t> positions) : length_(lengthOf(positions.size())) {
  if (length_ > 0) storage_ = Shared<std::vector<int32_t>>::make(std::move(positions));
}

int32_t LineBreaks::operator[](int32_t i) const {
  checkIndex(i, length_);
  return subChecked((*storage_)[toSize(offset_ + i)], bias_);
}

int32_t LineBreaks::last() const {
  return (*this)[length_ - 1];
}

int32_t LineBreaks::indexOfLastAtMost(int32_t x) const {
  // The first index whose element is > x; the one before it is the answer.
  int32_t lo = 0;
  int32_t hi = length_;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if ((*this)[mid] <= x) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo - 1;
}

LineBreaks LineBreaks::prefixBefore(int32_t o) const {
  // Elements < o are those <= o - 1; o = INT32_MIN keeps none.
  const int32_t keep = o == std::numeric_limits<int32_t>::min() ? 0 : indexOfLastAtMost(o - 1) + 1;
  if (keep == 0) return LineBreaks();
  LineBreaks out = *this;
  out.length_ = keep;
  return out;
}

LineBreaks LineBreaks::suffixFrom(int32_t e) const {
  const int32_t drop = e == std::numeric_limits<int32_t>::min() ? 0 : indexOfLastAtMost(e - 1) + 1;
  if (drop == length_) return LineBreaks();
  LineBreaks out = *this;
  out.length_ = length_ - drop;
  out.offset_ = offset_ + drop;
  out.bias_ = addChecked(bias_, e);
  return out;
}

std::vector<int32_t> LineBreaks::toVector() const {
  std::vector<int32_t> out;
  out.reserve(toSize(length_));
  for (int32_t i = 0; i < length_; ++i) out.push_back((*this)[i]);
  return out;
}

bool LineBreaks::sharesStorageWith(const LineBreaks& other) const noexcept {
  return storage_ && storage_ == other.storage_;
}

bool operator==(const LineBreaks& a, const LineBreaks& b) {
  if (a.length_ != b.length_) return false;
  for (int32_t i = 0; i < a.length_; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// ---- pieces ----

LineBreaks computeLineBreaks(std::string_view text) {
  const int32_t n = lengthOf(text.size());
  std::vector<int32_t> positions;
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[toSize(i)];
    if (c == '\n') {
      positions.push_back(i);
    } else if (c == '\r') {
      positions.push_back(i);
      // A CR LF pair is one break, at the CR.
      if (i + 1 < n && text[toSize(i + 1)] == '\n') ++i;
    }
  }
  return LineBreaks(std::move(positions));
}

Piece pieceOf(std::string text) {
  LineBreaks breaks = computeLineBreaks(text);
  return Piece{Str(std::move(text)), std::move(breaks)};
}

bool canJoinPieces(const Piece& a, const Piece& b) {
  if (addChecked(a.text.length(), b.text.length()) > kJoinLength) return false;
  return addChecked(a.breaks.count(), b.breaks.count()) <= kJoinBreaks;
}

Piece joinPieces(const Piece& earlier, const Piece& later) {
  const int32_t shift = earlier.text.length();
  std::string text;
  text.reserve(toSize(addChecked(shift, later.text.length())));
  text.append(earlier.text.view());
  text.append(later.text.view());

  // Both vectors are read straight from their storage: a join runs for every
  // piece a gap move passes.
  std::vector<int32_t> positions(toSize(addChecked(earlier.breaks.count(), later.breaks.count())));
  int32_t* out = positions.data();
  auto appendShifted = [&out](const LineBreaks& b, int32_t by) {
    if (b.length_ == 0) return;
    const int32_t* from = b.storage_->data() + b.offset_;
    for (int32_t i = 0; i < b.length_; ++i) *out++ = addChecked(subChecked(from[i], b.bias_), by);
  };
  appendShifted(earlier.breaks, 0);
  appendShifted(later.breaks, shift);
  return Piece{Str(std::move(text)), LineBreaks(std::move(positions))};
}

}  // namespace modal
