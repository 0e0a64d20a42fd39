#include "modal/framework/text.hpp"

#include "modal/base/checked.hpp"

namespace modal {

std::string concatText(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view part : parts) {
    // Checked per part so that the running sum can never wrap.
    lengthOf(part.size());
    total += part.size();
    lengthOf(total);
  }
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts) out += part;
  return out;
}

}  // namespace modal
