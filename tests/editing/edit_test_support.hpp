// Buffers whose vectors describe their text, for the editing tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buffer_test_support.hpp"

namespace modal::edittest {

/// The pieces `texts` (text order) with the breaks of their whole text, each
/// piece holding those that fall in it: a "\r" ending one piece and a "\n"
/// starting the next make one break, recorded in the first.
inline std::vector<buffertest::P> exactPieces(const std::vector<std::string>& texts) {
  std::string whole;
  for (const std::string& t : texts) whole += t;
  const std::vector<int32_t> breaks = computeLineBreaks(whole).toVector();
  std::vector<buffertest::P> out;
  int32_t start = 0;
  std::size_t next = 0;
  for (const std::string& t : texts) {
    buffertest::P p{t, {}};
    const int32_t end = start + static_cast<int32_t>(t.size());
    for (; next < breaks.size() && breaks[next] < end; ++next)
      p.breaks.push_back(breaks[next] - start);
    out.push_back(std::move(p));
    start = end;
  }
  return out;
}

/// A buffer of the pieces `left` then `right`, the gap between them, its
/// vectors describing its text.
inline TextBuffer exactBuffer(const std::vector<std::string>& left,
                              const std::vector<std::string>& right) {
  std::vector<std::string> all = left;
  all.insert(all.end(), right.begin(), right.end());
  std::vector<buffertest::P> pieces = exactPieces(all);
  const auto cut = static_cast<std::ptrdiff_t>(left.size());
  return buffertest::bufferOf({pieces.begin(), pieces.begin() + cut},
                              {pieces.begin() + cut, pieces.end()});
}

}  // namespace modal::edittest
