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

namespace {

// The one size-checked builder: sums the sizes first, so that the length
// limit is checked before anything is copied, then reserves once.
template <class Parts>
std::string joinChecked(const Parts& parts, std::string_view separator) {
  std::size_t total = 0;
  bool first = true;
  for (std::string_view part : parts) {
    // Checked per part so that the running sum can never wrap.
    lengthOf(part.size());
    total += part.size() + (first ? 0 : separator.size());
    first = false;
    lengthOf(total);
  }
  std::string out;
  out.reserve(total);
  first = true;
  for (std::string_view part : parts) {
    if (!first) out += separator;
    out += part;
    first = false;
  }
  return out;
}

}  // namespace

std::string concatText(std::initializer_list<std::string_view> parts) {
  return joinChecked(parts, {});
}

std::string joinWith(const List<std::string>& strings, char separator) {
  return joinChecked(strings, std::string_view(&separator, 1));
}

}  // namespace modal
