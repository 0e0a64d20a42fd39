// The classes of bytes that the word motions tell apart.
#pragma once

namespace modal {

/// Word: ASCII letters, digits and "_"; Space: bytes 9 to 13 and 32; Punct:
/// every other byte (other printable ASCII, other control bytes, 128..255).
enum class CharClass { Word, Space, Punct };

/// The class of byte c.
constexpr CharClass classOf(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
    return CharClass::Word;
  }
  if (c == ' ' || (c >= 9 && c <= 13)) return CharClass::Space;
  return CharClass::Punct;
}

/// True for every byte that is not of class Space.
constexpr bool isNonBlank(unsigned char c) {
  return classOf(c) != CharClass::Space;
}

}  // namespace modal
