// The one family of errors the project raises. Every error carries the
// message that the top-level handler prints after "unhandled exception: ".
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace modal {

/// Base of every error the project raises; `message()` is the printed text.
class Error : public std::exception {
 public:
  explicit Error(std::string message);
  /// The error's message, e.g. "Overflow" or "Fail: bad input".
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

/// A signed 32-bit sum, difference or product overflowed: "Overflow".
class OverflowError : public Error {
 public:
  OverflowError();
};

/// An index outside a string, vector or list: "Subscript".
class SubscriptError : public Error {
 public:
  SubscriptError();
};

/// A string or sequence longer than 2147483647 elements: "Size".
class SizeError : public Error {
 public:
  SizeError();
};

/// Division by zero: "Div".
class DivError : public Error {
 public:
  DivError();
};

/// A failure carrying a text: "Fail: " + text.
class FailError : public Error {
 public:
  explicit FailError(std::string_view text);
};

/// A system error: "SysErr: " + text, then " [name]" when it carries an errno.
class SysError : public Error {
 public:
  explicit SysError(std::string_view text);
  SysError(std::string_view text, int errnum);
  /// The error for errno value `errnum`, with the system's text for it.
  static SysError fromErrno(int errnum);
};

/// A failed write or flush of a stream:
/// "Io: " + operation + " \"" + stream + "\" failed with " + cause's message.
class IoError : public Error {
 public:
  IoError(std::string_view operation, std::string_view stream, const Error& cause);
};

/// The POSIX name of an errno value in lower case without its leading E
/// ("badf" for EBADF), or "<UNKNOWN>" for a number without a name.
std::string errnoName(int errnum);

}  // namespace modal
