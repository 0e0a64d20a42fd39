// The keys a session reads: the bytes typed, and a few keys that a terminal
// reports as escape sequences, decoded before they reach the session.
#pragma once

#include <cstdint>

namespace modal {

/// A key: a byte typed (0 .. 255), or one of the named keys above 255.
using Key = int32_t;

/// Esc: leaves insert mode and the command line, drops a pending count.
inline constexpr Key kEscape = 27;
/// Enter as the terminal sends it in raw mode (CR); LF is taken alike.
inline constexpr Key kEnter = 13;
/// Backspace as most terminals send it (DEL); BS (8) is taken alike.
inline constexpr Key kBackspace = 127;
/// Ctrl-R: redo.
inline constexpr Key kCtrlR = 18;
/// The arrow keys; in normal mode they act as h j k l.
inline constexpr Key kKeyLeft = 0x100;
inline constexpr Key kKeyDown = 0x101;
inline constexpr Key kKeyUp = 0x102;
inline constexpr Key kKeyRight = 0x103;

}  // namespace modal
