#include "modal/session/line_bounds.hpp"

#include <cstring>
#include <string_view>

#include "modal/base/checked.hpp"

namespace modal {

int32_t toLineBreak(TextCursor& t) {
  while (t.valid()) {
    const std::string_view v = t.ahead();
    const void* hit = std::memchr(v.data(), '\n', v.size());
    if (hit != nullptr) {
      t.advance(lengthOf(static_cast<std::size_t>(static_cast<const char*>(hit) - v.data())));
      return t.position();
    }
    t.toNextPiece();
  }
  return t.position();
}

int32_t lineBreakAfter(const TextBuffer& buffer, int32_t p) {
  TextCursor t(buffer, p);
  return toLineBreak(t);
}

int32_t lineStartOf(const TextBuffer& buffer, int32_t p) {
  if (p <= 0) return 0;
  TextCursor t(buffer, subChecked(p, 1));
  while (t.valid()) {
    if (t.get() == '\n') return addChecked(t.position(), 1);
    // The bytes of this piece before t, nearest last.
    const std::string_view before = t.behind();
    const std::size_t at = before.rfind('\n');
    if (at != std::string_view::npos) {
      return addChecked(subChecked(t.position(), lengthOf(before.size() - at)), 1);
    }
    t.retreat(lengthOf(before.size()));
    t.prev();
  }
  return 0;
}

}  // namespace modal
