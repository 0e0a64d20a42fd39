// The classes of bytes that the word motions tell apart.
#pragma once

#include <array>
#include <cstddef>

#include "modal/base/strings.hpp"

namespace modal {

/// Word: ASCII letters, digits and "_"; Space: bytes 9 to 13 and 32; Punct:
/// every other byte (other printable ASCII, other control bytes, 128..255).
enum class CharClass { Word, Space, Punct };

/// The class of byte c.
constexpr CharClass classOf(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
    return CharClass::Word;
  }
  if (isBlankByte(c)) return CharClass::Space;
  return CharClass::Punct;
}

/// classOf as a table. The scans test every byte they pass, and a lookup
/// costs the same for every byte, where the comparisons of classOf branch
/// differently for letters, digits and "_" and so mispredict on ordinary
/// words.
inline constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = classOf(static_cast<unsigned char>(c));
  return table;
}();

// Function objects rather than functions, so that the scans that take them
// as predicates call them inline instead of through a pointer.

/// True for the bytes of class Space.
inline constexpr auto isSpaceByte = [](unsigned char c) {
  return kCharClasses[c] == CharClass::Space;
};

/// True for every byte that is not of class Space.
inline constexpr auto isNonBlank = [](unsigned char c) {
  return kCharClasses[c] != CharClass::Space;
};

}  // namespace modal
