#include "modal/runner/entry.hpp"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "modal/base/errors.hpp"
#include "modal/base/strings.hpp"
#include "modal/runner/run_tests.hpp"
#include "modal/runner/standard_output.hpp"
#include "modal/runner/text_output.hpp"

namespace modal {

namespace {

// Standard error is written straight to fd 2, unbuffered; a failure there
// has nowhere to be reported.
void writeToStandardError(std::string_view text) noexcept {
  std::size_t written = 0;
  writeAll(STDERR_FILENO, text.data(), text.size(), written);
}

constexpr std::string_view kUnknownError = "unhandled exception: unknown error\n";

// Writes the message for the exception being handled. Raises only when
// forming the message does.
void reportCurrentException() {
  try {
    throw;
  } catch (const Error& e) {
    writeToStandardError(concatText({"unhandled exception: ", e.message(), "\n"}));
  } catch (const std::bad_alloc&) {
    // A fixed text: reporting this must not need memory.
    writeToStandardError("unhandled exception: out of memory\n");
  } catch (const std::exception& e) {
    const char* what = e.what();
    if (what == nullptr) {
      writeToStandardError(kUnknownError);
    } else {
      writeToStandardError(concatText({"unhandled exception: ", what, "\n"}));
    }
  } catch (...) {
    writeToStandardError(kUnknownError);
  }
}

// The top-level error path; called only from inside a handler.
[[noreturn]] void exitOnUnhandledException() noexcept {
  try {
    reportCurrentException();
  } catch (...) {
    writeToStandardError("Top-level handler raised exception.\n");
  }
  exitProcess(1);
}

}  // namespace

void runProgram(const std::function<Test()>& buildSuite) {
  try {
    setUpStandardOutput();
    // A reader that goes away, or a file-size limit, must surface as a
    // failed write (EPIPE, EFBIG) on the top-level path, not as a silent
    // death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const Test suite = buildSuite();
    runTests(suite);
  } catch (...) {
    exitOnUnhandledException();
  }
}

}  // namespace modal
