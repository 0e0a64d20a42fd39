// Building report and message texts within the project's length limit.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace modal {

/// The parts one after the other; raises SizeError when the result would be
/// longer than 2147483647 bytes, before anything is copied.
std::string concatText(std::initializer_list<std::string_view> parts);

}  // namespace modal
