#include "modal/buffer/piece.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "modal/base/checked.hpp"
#include "modal/base/parallel.hpp"

namespace modal {

namespace {

constexpr int32_t kJoinLength = 1024;
constexpr int32_t kJoinBreaks = 32;

// Texts up to this length have their breaks found byte by byte.
constexpr int32_t kShortText = 128;

// The rule of the scans, for one byte: a CR is a break, and so is an LF that
// does not follow a CR.
bool breaksAt(char c, bool afterCR) {
  return c == '\r' || (c == '\n' && !afterCR);
}

// The block that appendOnly fills; texts longer than a quarter of it get a
// block of their own, so that a block is never left mostly empty by one.
constexpr int32_t kAppendBlock = 4096;
// The same for the break positions of insertions, in elements.
constexpr int32_t kAppendBreaks = 256;

// Claims the n bytes at `at`, the used end a caller saw: true for exactly one
// of the callers that saw that end, false when another claimed it first or
// the room is short.
bool claim(detail::AppendHead& s, int32_t at, int32_t n) {
  if (n > s.capacity - at) return false;
  return s.used.compare_exchange_strong(at, at + n, std::memory_order_acq_rel);
}

// Claims n (at most `size`) elements in `block`, the calling thread's
// current append-only block, and returns where they start; a new block of
// `size` elements replaces it when the room is short. Other threads may
// extend slices of the block too: the claim retries while they win.
template <class Storage>
int32_t claimInBlock(Storage& block, int32_t n, int32_t size) {
  while (true) {
    if (block) {
      detail::AppendHead& head = block.head();
      const int32_t at = head.used.load(std::memory_order_acquire);
      if (claim(head, at, n)) return at;
      if (n <= head.capacity - head.used.load(std::memory_order_acquire)) continue;
    }
    block = Storage::make(static_cast<std::size_t>(size), size, 0);
  }
}

std::size_t toSize(int32_t n) {
  return static_cast<std::size_t>(n);
}

}  // namespace

// ---- Str ----

Str::Str(std::string_view text) : length_(lengthOf(text.size())) {
  // The empty string needs no storage; a slice of length 0 never reads it.
  if (length_ > 0) {
    storage_ = Storage::make(text.size(), length_, length_);
    std::memcpy(storage_.data(), text.data(), text.size());
  }
}

Str Str::appendOnly(std::string_view text) {
  const int32_t n = lengthOf(text.size());
  if (n == 0) return Str();
  if (n > kAppendBlock / 4) return Str(text);
  thread_local Storage block;
  const int32_t at = claimInBlock(block, n, kAppendBlock);
  std::memcpy(block.data() + at, text.data(), text.size());
  Str out(block, n);
  out.offset_ = at;
  return out;
}

bool Str::writeBehind(std::string_view text) const {
  const int32_t n = lengthOf(text.size());
  if (!storage_) return false;
  if (n == 0) return true;
  // offset_ + length_ is at most the capacity, so neither sum overflows.
  const int32_t end = offset_ + length_;
  if (!claim(storage_.head(), end, n)) return false;
  if (n == 1) {
    storage_.data()[end] = text[0];  // a typed byte: no call
  } else {
    std::memcpy(storage_.data() + end, text.data(), text.size());
  }
  return true;
}

std::optional<Str> Str::extended(std::string_view text) const {
  if (!writeBehind(text)) return std::nullopt;
  Str out = *this;
  out.length_ = length_ + static_cast<int32_t>(text.size());
  return out;
}

bool Str::growInPlace(std::string_view text) {
  if (!writeBehind(text)) return false;
  length_ += static_cast<int32_t>(text.size());
  return true;
}

unsigned char Str::at(int32_t i) const {
  checkIndex(i, length_);
  return static_cast<unsigned char>(storage_.data()[offset_ + i]);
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
  if (length_ > 0) {
    storage_ = Storage::make(positions.size(), length_, length_);
    std::copy_n(positions.data(), positions.size(), storage_.data());
  }
}

LineBreaks LineBreaks::appendOnly(const LineBreaks& breaks) {
  return appended(breaks, 0);
}

LineBreaks LineBreaks::appendOnly(const LineBreaks& first, const LineBreaks& more, int32_t shift) {
  return appended(first, more, shift);
}

LineBreaks LineBreaks::appended(const LineBreaks& more, int32_t shift) {
  return appended(LineBreaks(), more, shift);
}

LineBreaks LineBreaks::appended(const LineBreaks& first, const LineBreaks& more, int32_t shift) {
  const int32_t k = first.length_;
  const int32_t n = addChecked(k, more.length_);
  if (n == 0) return LineBreaks();
  if (!more.empty()) addChecked(more.last(), shift);  // the largest element, which must fit
  auto fill = [&](int32_t* room) {
    for (int32_t i = 0; i < k; ++i) room[i] = first[i];
    for (int32_t i = k; i < n; ++i) room[i] = more[i - k] + shift;
  };
  if (n > kAppendBreaks / 4) return written(n, fill);
  thread_local Storage block;
  const int32_t at = claimInBlock(block, n, kAppendBreaks);
  fill(block.data() + at);
  LineBreaks out(block, n);
  out.offset_ = at;
  return out;
}

std::optional<LineBreaks> LineBreaks::extended(const LineBreaks& more, int32_t shift) const {
  const int32_t n = more.length_;
  if (n == 0) return *this;
  // Each shifted element must fit, and so must what is stored for it, the
  // element plus the bias (0 for an empty slice); the extremes decide.
  auto fits = [](int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  };
  const int64_t low = int64_t{more[0]} + shift;
  const int64_t high = int64_t{more.last()} + shift;
  if (!fits(low) || !fits(high) || !fits(low + bias_) || !fits(high + bias_)) return std::nullopt;
  if (length_ == 0) return appended(more, shift);
  // offset_ + length_ is at most the capacity, so the sum does not overflow.
  const int32_t end = offset_ + length_;
  if (!claim(storage_.head(), end, n)) return std::nullopt;
  int32_t* room = storage_.data() + end;
  for (int32_t i = 0; i < n; ++i) room[i] = more[i] + shift + bias_;
  LineBreaks out = *this;
  out.length_ = length_ + n;
  return out;
}

int32_t LineBreaks::operator[](int32_t i) const {
  checkIndex(i, length_);
  return subChecked(storage_.data()[offset_ + i], bias_);
}

int32_t LineBreaks::last() const {
  return (*this)[length_ - 1];
}

int32_t LineBreaks::indexOfLastAtMost(int32_t x) const {
  if (length_ == 0) return -1;
  // The stored elements, compared with x plus the bias: no subtraction per
  // probe, and no overflow in 64 bits.
  const int32_t* e = storage_.data() + offset_;
  const int64_t key = int64_t{x} + bias_;
  if (e[0] > key) return -1;
  int32_t lo = 0;
  int32_t hi = length_ - 1;
  if (e[hi] <= key) return hi;
  // e[lo] <= key < e[hi]. Breaks lie about evenly in most texts, so the
  // first probe goes where key would lie if they did: over a long vector in
  // memory that the caches lost, one or two lines read instead of the
  // binary search's first half dozen. Then a gallop from there, and a
  // binary search in what it brackets.
  const int64_t span = int64_t{e[hi]} - e[lo];
  int32_t at = static_cast<int32_t>((key - e[lo]) * (hi - lo) / span);
  if (e[at] <= key) {
    lo = at;
    // In 64 bits: from a late start the sum passes 2^31 before hi stops it.
    for (int64_t step = 1; lo + step < hi; step *= 2) {
      const auto next = static_cast<int32_t>(lo + step);
      if (e[next] > key) {
        hi = next;
        break;
      }
      lo = next;
    }
  } else {
    hi = at;
    for (int64_t step = 1; hi - step > lo; step *= 2) {
      const auto next = static_cast<int32_t>(hi - step);
      if (e[next] <= key) {
        lo = next;
        break;
      }
      hi = next;
    }
  }
  // e[lo] <= key < e[hi]: the answer is in [lo, hi).
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (e[mid] <= key) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

LineBreaks LineBreaks::prefixBefore(int32_t o) const {
  // Elements < o are those <= o - 1; o = INT32_MIN keeps none.
  const int32_t keep = o == std::numeric_limits<int32_t>::min() ? 0 : indexOfLastAtMost(o - 1) + 1;
  if (keep == 0) return LineBreaks();
  LineBreaks out = *this;
  out.length_ = keep;
  return out;
}

LineBreaks LineBreaks::first(int32_t n) const {
  if (n < 0 || n > length_) throwSubscript();
  if (n == 0) return LineBreaks();
  LineBreaks out = *this;
  out.length_ = n;
  return out;
}

bool LineBreaks::startsSliceOf(const LineBreaks& other) const noexcept {
  if (length_ == 0) return true;
  return storage_ == other.storage_ && offset_ == other.offset_ && bias_ == other.bias_ &&
         length_ <= other.length_;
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

#ifdef __SSE2__

// Appends to `out`, from index `count` on, the breaks of bytes[0 .. n), each
// plus `base`; `afterCR` when the byte before bytes[0] is "\r" (a first "\n"
// is then its pair, no break). `out` grows as needed; the count written is
// returned and the elements behind it are unspecified.
std::size_t appendBreaks(std::vector<int32_t>& out, std::size_t count, const char* bytes, int32_t n,
                         int32_t base, bool afterCR) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // Bit j of a mask stands for byte j of a block of 64.
  auto mask = [](__m128i v, __m128i c) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))));
  };
  uint64_t carry = afterCR ? 1 : 0;
  int32_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t lfs = 0;
    uint64_t crs = 0;
    const char* block = bytes + i;
    for (int q = 0; q < 4; ++q, block += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
      lfs |= mask(v, lf) << (16 * q);
      crs |= mask(v, cr) << (16 * q);
    }
    // Every CR, and every LF that no CR precedes.
    uint64_t hits = crs | (lfs & ~((crs << 1) | carry));
    carry = crs >> 63;
    if (hits == 0) continue;
    if (out.size() < count + 64) out.resize(std::max(out.size() * 2, count + 64));
    int32_t* at = out.data() + count;
    const int32_t first = base + i;
    for (; hits != 0; hits &= hits - 1) *at++ = first + std::countr_zero(hits);
    count = static_cast<std::size_t>(at - out.data());
  }
  bool afterLast = carry != 0;
  for (; i < n; ++i) {
    const char c = bytes[i];
    if (breaksAt(c, afterLast)) {
      if (out.size() == count) out.resize(std::max(out.size() * 2, count + 64));
      out[count++] = base + i;
    }
    afterLast = c == '\r';
  }
  return count;
}

#else

// One bit (the high one) in each byte of w that is "\n" or "\r". Exact per
// byte: no carry crosses from one byte into the next.
uint64_t breakBytes(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101;
  constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7f;
  auto zeroBytes = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
  return zeroBytes(w ^ (ones * '\n')) | zeroBytes(w ^ (ones * '\r'));
}

// As the vector form above, eight bytes at a time.
std::size_t appendBreaks(std::vector<int32_t>& out, std::size_t count, const char* bytes, int32_t n,
                         int32_t base, bool afterCR) {
  // The "\n" of a CR LF pair is no break of its own; skip names it.
  int32_t skip = afterCR && n > 0 && bytes[0] == '\n' ? 0 : -1;
  auto take = [&](int32_t i) {
    if (i == skip) return;
    if (out.size() == count) out.resize(std::max(out.size() * 2, count + 64));
    out[count++] = base + i;
    if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') skip = i + 1;
  };
  int32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Most words hold no break at all.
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
  return count;
}

#endif

// Texts from this size on are scanned in parallel, in parts of at least this
// size, by at most kScanThreads threads.
constexpr int32_t kParallelPart = 8 << 20;
constexpr unsigned kScanThreads = 8;
// Texts from this size on start with a guess of their break count.
constexpr int32_t kGuessFrom = 64 << 10;
// A copy made on the way is made in runs of this size, each scanned while
// it is still in the cache.
constexpr int32_t kCopyRun = 64 << 10;

// As appendBreaks; when `copy` is set, bytes[0 .. n) are also copied there,
// a run at a time, and the breaks are read from the copy.
std::size_t appendBreaksCopying(std::vector<int32_t>& out, std::size_t count, const char* bytes,
                                int32_t n, int32_t base, bool afterCR, char* copy) {
  if (copy == nullptr) return appendBreaks(out, count, bytes, n, base, afterCR);
  for (int32_t at = 0; at < n; at += kCopyRun) {
    const int32_t run = std::min(kCopyRun, n - at);
    std::memcpy(copy + at, bytes + at, toSize(run));
    count = appendBreaks(out, count, copy + at, run, base + at,
                         at == 0 ? afterCR : copy[at - 1] == '\r');
  }
  return count;
}

// The breaks of `text` (see computeLineBreaks); when `copy` is set, the text
// is also copied there, in the same pass.
LineBreaks breaksOf(std::string_view text, bool followsCR, char* copy) {
  const int32_t n = lengthOf(text.size());
  const char* bytes = text.data();
  if (n <= kShortText) {
    // What an edit mostly inserts: byte by byte, counted first, so that the
    // positions go straight into their storage.
    if (copy != nullptr && n > 0) std::memcpy(copy, bytes, toSize(n));
    const auto isBreak = [&](int32_t i) {
      return breaksAt(bytes[i], i > 0 ? bytes[i - 1] == '\r' : followsCR);
    };
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) count += isBreak(i) ? 1 : 0;
    if (count == 0) return LineBreaks();
    return LineBreaks::written(count, [&](int32_t* room) {
      for (int32_t i = 0; i < n; ++i) {
        if (isBreak(i)) *room++ = i;
      }
    });
  }
  const std::size_t parts = parallelParts(n, kParallelPart, kScanThreads);
  if (parts == 1) {
    // A long text starts from a guess of one line per 64 bytes; it grows
    // past that.
    std::vector<int32_t> positions;
    if (n >= kGuessFrom) positions.resize(toSize(n / 64 + 64));
    positions.resize(appendBreaksCopying(positions, 0, bytes, n, 0, followsCR, copy));
    return LineBreaks(std::move(positions));
  }
  // Each part knows from the byte before it whether its first "\n" pairs
  // with a "\r", so the parts' breaks simply follow each other.
  std::vector<int32_t> start(parts + 1);
  for (std::size_t k = 0; k <= parts; ++k) start[k] = partStart(n, parts, k);
  std::vector<std::vector<int32_t>> found(parts);
  std::vector<std::size_t> counts(parts);
  auto scan = [&](std::size_t k) {
    const int32_t from = start[k];
    const int32_t length = start[k + 1] - from;
    found[k].resize(toSize(length / 64 + 64));
    counts[k] = appendBreaksCopying(found[k], 0, bytes + from, length, from,
                                    k == 0 ? followsCR : bytes[from - 1] == '\r',
                                    copy ? copy + from : nullptr);
  };
  runParts(parts, scan);
  std::vector<std::size_t> at(parts + 1, 0);
  for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + counts[k];
  return LineBreaks::written(lengthOf(at[parts]), [&](int32_t* room) {
    runParts(parts, [&](std::size_t k) {
      std::copy_n(found[k].data(), counts[k], room + at[k]);
      std::vector<int32_t>().swap(found[k]);
    });
  });
}

}  // namespace

LineBreaks computeLineBreaks(std::string_view text) {
  return breaksOf(text, false, nullptr);
}

LineBreaks computeLineBreaks(std::string_view text, bool followsCR) {
  return breaksOf(text, followsCR, nullptr);
}

Piece pieceOf(std::string text) {
  // The copy into the piece's own storage is made in the pass that finds
  // the breaks.
  LineBreaks breaks;
  Str bytes = Str::written(lengthOf(text.size()), [&](char* room, int32_t capacity) {
    breaks = breaksOf(text, false, room);
    return capacity;
  });
  return Piece{std::move(bytes), std::move(breaks)};
}

bool canJoinPieces(const Piece& a, const Piece& b) {
  if (addChecked(a.text.length(), b.text.length()) > kJoinLength) return false;
  return addChecked(a.breaks.count(), b.breaks.count()) <= kJoinBreaks;
}

PlacedText placeText(const Piece* before, std::string_view text, const LineBreaks& breaks) {
  if (before != nullptr) {
    if (std::optional<Str> longer = before->text.extended(text)) {
      if (std::optional<LineBreaks> grown =
              before->breaks.extended(breaks, before->text.length())) {
        return PlacedText{Piece{std::move(*longer), std::move(*grown)}, true};
      }
      return PlacedText{
          Piece{longer->suffix(before->text.length()), LineBreaks::appendOnly(breaks)}, false};
    }
    // A short piece that cannot grow in place (typing after a backspace,
    // or where a cut or an erasure left the gap) is copied with the text
    // into new room that later typing can grow: one piece instead of two,
    // and none of the splices that a second piece before the gap costs.
    constexpr std::size_t kCopied = 64;
    const std::string_view was = before->text.view();
    if (!was.empty() && was.size() <= kCopied && text.size() <= kCopied - was.size()) {
      char bytes[kCopied];
      std::memcpy(bytes, was.data(), was.size());
      std::memcpy(bytes + was.size(), text.data(), text.size());
      return PlacedText{
          Piece{Str::appendOnly(std::string_view(bytes, was.size() + text.size())),
                LineBreaks::appendOnly(before->breaks, breaks, before->text.length())},
          true};
    }
  }
  return PlacedText{Piece{Str::appendOnly(text), LineBreaks::appendOnly(breaks)}, false};
}

void prefetchCut(const Piece& piece, int32_t o) noexcept {
  const int32_t length = piece.text.length();
  if (o < 0 || o >= length) return;
  __builtin_prefetch(piece.text.view().data() + o);
  const LineBreaks& b = piece.breaks;
  if (b.length_ == 0) return;
  const int32_t* e = b.storage_.data() + b.offset_;
  const int64_t guess = int64_t{o} * b.length_ / length;
  __builtin_prefetch(e);
  __builtin_prefetch(e + guess);
  __builtin_prefetch(e + b.length_ - 1);
}

Piece joinPieces(const Piece& earlier, const Piece& later) {
  const int32_t shift = earlier.text.length();
  const std::string_view first = earlier.text.view();
  const std::string_view second = later.text.view();
  Str text =
      Str::written(addChecked(shift, later.text.length()), [&](char* room, int32_t capacity) {
        std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), room));
        return capacity;
      });

  // Both arrays are read straight from their storage: a join runs for every
  // piece a gap move passes.
  const int32_t count = addChecked(earlier.breaks.count(), later.breaks.count());
  LineBreaks breaks = LineBreaks::written(count, [&](int32_t* room) {
    auto appendShifted = [&room](const LineBreaks& b, int32_t by) {
      if (b.length_ == 0) return;
      const int32_t* from = b.storage_.data() + b.offset_;
      for (int32_t i = 0; i < b.length_; ++i)
        *room++ = addChecked(subChecked(from[i], b.bias_), by);
    };
    appendShifted(earlier.breaks, 0);
    appendShifted(later.breaks, shift);
  });
  return Piece{std::move(text), std::move(breaks)};
}

}  // namespace modal
