// Checked signed 32-bit arithmetic and bounds-checked reads. Every index,
// length and count of the project is an int32_t that goes through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace modal {

[[noreturn]] void throwOverflow();
[[noreturn]] void throwSubscript();
[[noreturn]] void throwSize();
[[noreturn]] void throwDiv();

/// a + b; raises OverflowError when the sum leaves the int32_t range.
inline int32_t addChecked(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throwOverflow();
  return r;
}

/// a - b; raises OverflowError when the difference leaves the int32_t range.
inline int32_t subChecked(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throwOverflow();
  return r;
}

/// a * b; raises OverflowError when the product leaves the int32_t range.
inline int32_t mulChecked(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throwOverflow();
  return r;
}

/// a / b truncated; raises DivError for b = 0 and OverflowError for INT32_MIN / -1.
inline int32_t divChecked(int32_t a, int32_t b) {
  if (b == 0) throwDiv();
  if (a == std::numeric_limits<int32_t>::min() && b == -1) throwOverflow();
  return a / b;
}

/// A size as a length; raises SizeError above 2147483647.
inline int32_t lengthOf(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) throwSize();
  return static_cast<int32_t>(size);
}

/// Raises SubscriptError unless 0 <= i < size.
inline void checkIndex(int32_t i, int32_t size) {
  if (i < 0 || i >= size) throwSubscript();
}

/// c[i] with i checked against c.size(); raises SubscriptError outside it.
template <class Container>
decltype(auto) checkedAt(Container& c, int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= c.size()) throwSubscript();
  return c[static_cast<std::size_t>(i)];
}

}  // namespace modal
