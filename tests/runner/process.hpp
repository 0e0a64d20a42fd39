// Runs a program as a child process with a chosen standard output and
// captures what it writes and how it ends.
#pragma once

#include <string>
#include <vector>

namespace modal::fixtures {

enum class StdoutKind {
  Pipe,             // captured through a pipe
  DevFull,          // /dev/full: every write fails with ENOSPC
  Closed,           // fd 1 closed
  PipeClosedEarly,  // a pipe whose reader closes before reading anything
  Terminal,         // the slave side of a pseudo-terminal, captured from its master
  SmallFile,        // a regular file the program may grow to 1 KiB only (ulimit -f 1)
  NonBlockingPipe,  // an O_NONBLOCK pipe, read only once the program has filled it
};

enum class StderrKind {
  Pipe,    // captured through a pipe
  Closed,  // fd 2 closed
};

struct ProcessResult {
  std::string out;  // empty unless stdout was captured
  std::string err;
  bool exited = false;
  int exitCode = -1;  // when exited
  int signal = 0;     // when killed by a signal
};

/// Runs `path` with `args` (argv[1..]) and SIGPIPE and SIGXFSZ at their
/// default actions. For `Terminal`, reading stops once the captured output
/// ends with `terminalUntil` (or after a long timeout that fails the test).
/// For `SmallFile`, `out` is what reached the file.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         StdoutKind kind, const std::string& terminalUntil = "",
                         StderrKind errKind = StderrKind::Pipe);

/// The bytes of the file at `path`; empty when it cannot be read.
std::string fileContent(const std::string& path);

/// A readable account of the result for failure messages.
std::string describe(const ProcessResult& r);

}  // namespace modal::fixtures
