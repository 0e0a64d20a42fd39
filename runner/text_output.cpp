#include "modal/runner/text_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "modal/base/errors.hpp"

namespace modal {

namespace {

// Waits until `fd` takes more bytes; gives 0, or the errno of a failed poll.
// An error condition on the descriptor also ends the wait: the next write
// then reports it.
int awaitWritable(int fd) noexcept {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int writeAll(int fd, const char* data, std::size_t size, std::size_t& written) noexcept {
  written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor that is full: wait for room as a
        // blocking one would.
        const int err = awaitWritable(fd);
        if (err != 0) return err;
        continue;
      }
      return errno;
    }
    // A write that accepts nothing would make this loop spin forever.
    if (n == 0) return EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

FdOutput::FdOutput(int fd, std::string name, BufferMode mode)
    : fd_(fd), name_(std::move(name)), mode_(mode) {}

void FdOutput::raise(int errnum) const {
  throw IoError("output", name_, SysError::fromErrno(errnum));
}

void FdOutput::flush() {
  if (used_ == 0) return;
  std::size_t written = 0;
  const int err = writeAll(fd_, buffer_.data(), used_, written);
  // Keep what did not go out, so that a later flush neither repeats nor
  // drops bytes.
  std::memmove(buffer_.data(), buffer_.data() + written, used_ - written);
  used_ -= written;
  if (err != 0) raise(err);
}

void FdOutput::write(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > kBufferSize - used_) {
    flush();
    if (text.size() >= kBufferSize) {
      std::size_t written = 0;
      const int err = writeAll(fd_, text.data(), text.size(), written);
      if (err != 0) raise(err);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
  if (mode_ == BufferMode::Line && text.find('\n') != std::string_view::npos) flush();
}

}  // namespace modal
