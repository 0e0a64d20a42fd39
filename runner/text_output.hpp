// Text streams the report is written to: the abstract `TextOutput`, an
// in-memory `StringOutput`, and `FdOutput`, a buffered stream over a file
// descriptor written with write(2).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace modal {

/// A text stream: bytes go in with `write` and are pushed on with `flush`.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  /// Appends `text`; may raise the stream's error.
  virtual void write(std::string_view text) = 0;
  /// Sends out whatever is buffered; may raise the stream's error.
  virtual void flush() = 0;
};

/// Collects everything written in one string.
class StringOutput final : public TextOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  /// Everything written so far.
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

/// When a buffered stream sends its buffer out besides on `flush`.
enum class BufferMode {
  /// On a write that contains "\n" or does not fit into the free space.
  Line,
  /// Only on a write that does not fit into the free space.
  Block,
};

/// A stream over a file descriptor with a buffer of `kBufferSize` bytes.
/// A failed write raises IoError("output", name, the SysError of errno);
/// the buffered bytes not yet written stay buffered (a text of kBufferSize
/// bytes or more goes straight to the descriptor and is not kept). The
/// descriptor is not owned,
/// and nothing is flushed on destruction.
class FdOutput final : public TextOutput {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  FdOutput(int fd, std::string name, BufferMode mode);

  void write(std::string_view text) override;
  void flush() override;

  /// The number of bytes waiting in the buffer.
  std::size_t buffered() const noexcept { return used_; }

 private:
  [[noreturn]] void raise(int errnum) const;

  int fd_;
  std::string name_;
  BufferMode mode_;
  std::size_t used_ = 0;
  std::array<char, kBufferSize> buffer_{};
};

/// Writes all of [data, data + size) to `fd`, retrying on EINTR and after
/// partial writes, and waiting for room (poll) when a non-blocking `fd` is
/// full. Gives 0, or the errno of the write that failed; `written`
/// is the number of bytes that went out either way.
int writeAll(int fd, const char* data, std::size_t size, std::size_t& written) noexcept;

}  // namespace modal
