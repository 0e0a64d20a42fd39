#include "modal/base/strings.hpp"

#include "modal/base/checked.hpp"

namespace modal {

std::string trim(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && isBlankByte(static_cast<unsigned char>(s[end - 1]))) --end;
  if (end == 0) return {};
  std::size_t begin = 0;
  while (isBlankByte(static_cast<unsigned char>(s[begin]))) ++begin;
  return std::string(s.substr(begin, end - begin));
}

std::string joinWith(const List<std::string>& strings, char separator) {
  // Sum first so that the size limit is checked before anything is copied.
  std::size_t total = 0;
  bool first = true;
  for (const std::string& s : strings) {
    total += s.size() + (first ? 0 : 1);
    first = false;
    lengthOf(total);
  }
  std::string out;
  out.reserve(total);
  first = true;
  for (const std::string& s : strings) {
    if (!first) out.push_back(separator);
    out += s;
    first = false;
  }
  return out;
}

}  // namespace modal
