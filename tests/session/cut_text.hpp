// A text cut into pieces at given places, for the tests of the layers above
// the buffer that read texts piece by piece.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modal/buffer/piece.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// The text cut at `cuts` (ascending, inside the text), each piece with the
/// breaks its text has where it stands (a "\r\n" cut apart is one break).
inline TextBuffer cutInto(const std::string& text, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> pieces;
  std::vector<LineBreaks> breaks;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
    pieces.push_back(text.substr(from, to - from));
    breaks.push_back(computeLineBreaks(pieces.back(), from > 0 && text[from - 1] == '\r'));
    from = to;
  }
  return fromPieces(pieces, breaks);
}

}  // namespace modal
