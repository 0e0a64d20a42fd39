// The process's standard output: one `FdOutput` over fd 1 named "<stdout>",
// line-buffered on a terminal and block-buffered otherwise, and the way the
// process ends so that it is flushed exactly once.
#pragma once

#include "modal/runner/text_output.hpp"

namespace modal {

/// Makes the standard output stream (choosing its buffering by isatty(1))
/// and registers the exit-time flush with std::atexit. A closed fd 1 or 2
/// is first held by a descriptor that refuses writes, so that a file the
/// program opens later cannot take its number and receive the report or
/// the error messages; writing to it still fails with EBADF. Later calls do
/// nothing.
void setUpStandardOutput();

/// The standard output stream, set up on first use.
FdOutput& standardOutput();

/// The exit-time flush: flushes standard output if it was set up, ignoring
/// any error. Only its first call does anything.
void flushStandardOutputAtExit() noexcept;

/// Runs the exit-time flush and ends the process with `status` at once,
/// without atexit handlers or static destructors.
[[noreturn]] void exitProcess(int status) noexcept;

}  // namespace modal
