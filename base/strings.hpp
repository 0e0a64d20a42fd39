// String helpers shared by the framework and the report.
#pragma once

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

/// The strings joined with `separator` between neighbours; raises SizeError
/// when the result would be longer than 2147483647 bytes.
std::string joinWith(const List<std::string>& strings, char separator);

}  // namespace modal
