#include "modal/runner/standard_output.hpp"

#include <unistd.h>

#include <cstdlib>

namespace modal {

namespace {

// Never destroyed: the exit-time flush may run from an atexit handler after
// static destructors have begun.
FdOutput* stream = nullptr;
bool exitFlushDone = false;

void exitFlushHandler() {
  flushStandardOutputAtExit();
}

}  // namespace

void setUpStandardOutput() {
  if (stream != nullptr) return;
  const BufferMode mode = ::isatty(STDOUT_FILENO) == 1 ? BufferMode::Line : BufferMode::Block;
  stream = new FdOutput(STDOUT_FILENO, "<stdout>", mode);
  std::atexit(exitFlushHandler);
}

FdOutput& standardOutput() {
  setUpStandardOutput();
  return *stream;
}

void flushStandardOutputAtExit() noexcept {
  if (exitFlushDone) return;
  exitFlushDone = true;
  if (stream == nullptr) return;
  try {
    stream->flush();
  } catch (...) {
    // The process is ending; there is no one left to report to.
  }
}

void exitProcess(int status) noexcept {
  flushStandardOutputAtExit();
  std::_Exit(status);
}

}  // namespace modal
