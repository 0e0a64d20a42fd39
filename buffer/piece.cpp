#include "modal/buffer/piece.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "modal/base/checked.hpp"

namespace modal {

namespace {

constexpr int32_t kJoinLength = 1024;
constexpr int32_t kJoinBreaks = 32;

// The block that appendOnly fills; texts longer than a quarter of it get a
// block of their own, so that a block is never left mostly empty by one.
constexpr int32_t kAppendBlock = 4096;

// Claims the n bytes at `at`, the used end a caller saw: true for exactly one
// of the callers that saw that end, false when another claimed it first or
// the room is short.
bool claim(const detail::StrStorage& s, int32_t at, int32_t n) {
  if (n > s.capacity - at) return false;
  return s.used.compare_exchange_strong(at, at + n, std::memory_order_acq_rel);
}

std::size_t toSize(int32_t n) {
  return static_cast<std::size_t>(n);
}

}  // namespace

// ---- Str ----

detail::StrStorage::StrStorage(std::string text)
    : owned(std::move(text)),
      bytes(owned.data()),
      capacity(lengthOf(owned.size())),
      used(capacity) {}

detail::StrStorage::StrStorage(std::unique_ptr<char[]> room, int32_t size, int32_t filled)
    : block(std::move(room)), bytes(block.get()), capacity(size), used(filled) {}

Str::Str(std::string text) : length_(lengthOf(text.size())) {
  // The empty string needs no storage; a slice of length 0 never reads it.
  if (length_ > 0) storage_ = Shared<detail::StrStorage>::make(std::move(text));
}

Str Str::appendOnly(std::string_view text) {
  const int32_t n = lengthOf(text.size());
  if (n == 0) return Str();
  if (n > kAppendBlock / 4) {
    return written(n, [text](char* room, int32_t) {
      std::memcpy(room, text.data(), text.size());
      return static_cast<int32_t>(text.size());
    });
  }
  // Other threads may extend slices of this block too: claim, retrying while
  // they win, and start a new block when the room is short.
  thread_local Shared<detail::StrStorage> block;
  int32_t at = 0;
  while (true) {
    if (block) {
      at = block->used.load(std::memory_order_acquire);
      if (claim(*block, at, n)) break;
      if (n <= block->capacity - block->used.load(std::memory_order_acquire)) continue;
    }
    block = Shared<detail::StrStorage>::make(std::unique_ptr<char[]>(new char[kAppendBlock]),
                                             kAppendBlock, 0);
  }
  std::memcpy(block->bytes + at, text.data(), text.size());
  Str out(block, n);
  out.offset_ = at;
  return out;
}

std::optional<Str> Str::extended(std::string_view text) const {
  const int32_t n = lengthOf(text.size());
  if (!storage_) return std::nullopt;
  if (n == 0) return *this;
  // offset_ + length_ is at most the capacity, so neither sum overflows.
  const int32_t end = offset_ + length_;
  if (!claim(*storage_, end, n)) return std::nullopt;
  std::memcpy(storage_->bytes + end, text.data(), text.size());
  Str out = *this;
  out.length_ = length_ + n;
  return out;
}

unsigned char Str::at(int32_t i) const {
  checkIndex(i, length_);
  return static_cast<unsigned char>(storage_->bytes[offset_ + i]);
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

namespace {

// One bit (the high one) in each byte of w that is "\n" or "\r". Exact per
// byte: no carry crosses from one byte into the next.
uint64_t breakBytes(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101;
  constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7f;
  auto zeroBytes = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
  return zeroBytes(w ^ (ones * '\n')) | zeroBytes(w ^ (ones * '\r'));
}

}  // namespace

LineBreaks computeLineBreaks(std::string_view text) {
  return computeLineBreaks(text, false);
}

LineBreaks computeLineBreaks(std::string_view text, bool followsCR) {
  const int32_t n = lengthOf(text.size());
  const char* bytes = text.data();
  std::vector<int32_t> positions;
  // The "\n" of a CR LF pair is no break of its own; skip names it.
  int32_t skip = followsCR && n > 0 && bytes[0] == '\n' ? 0 : -1;
  auto take = [&](int32_t i) {
    if (i == skip) return;
    positions.push_back(i);
    if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') skip = i + 1;
  };
  int32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; most words hold no break at all.
    for (; n - i >= 8; i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes + i, 8);
      for (uint64_t hits = breakBytes(w); hits != 0; hits &= hits - 1) {
        take(i + std::countr_zero(hits) / 8);
      }
    }
  }
  for (; i < n; ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\r') take(i);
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
