#include "modal/runner/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

// When `fd` is closed, puts on it the read end of a pipe whose write end is
// closed at once: the next open cannot take the number, and a write to it
// still fails with EBADF, as on a closed descriptor. Nothing is done when no
// pipe can be made.
void holdIfClosed(int fd) noexcept {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int ends[2];
  if (::pipe(ends) != 0) return;
  // The ends take the lowest free numbers, so one of them may already be fd.
  if (ends[0] != fd) {
    ::dup2(ends[0], fd);
    ::close(ends[0]);
  }
  if (ends[1] != fd) ::close(ends[1]);
}

}  // namespace

void setUpStandardOutput() {
  if (stream != nullptr) return;
  holdIfClosed(STDOUT_FILENO);
  holdIfClosed(STDERR_FILENO);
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
