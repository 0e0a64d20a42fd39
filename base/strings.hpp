// String helpers shared by the framework and the report: trimming, and
// building texts within the project's length limit.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "modal/base/list.hpp"

namespace modal {

/// True for the whitespace bytes 9 to 13 and 32; no other byte is whitespace.
constexpr bool isBlankByte(unsigned char c) {
  return c == 32 || (c >= 9 && c <= 13);
}

/// `s` without its leading and trailing whitespace bytes.
std::string trim(std::string_view s);

/// The parts one after the other; raises SizeError when the result would be
/// longer than 2147483647 bytes, before anything is copied.
std::string concatText(std::initializer_list<std::string_view> parts);

/// The strings joined with `separator` between neighbours; raises SizeError
/// when the result would be longer than 2147483647 bytes, before anything is
/// copied.
std::string joinWith(const List<std::string>& strings, char separator);

}  // namespace modal
