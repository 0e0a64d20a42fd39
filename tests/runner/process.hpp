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
};

struct ProcessResult {
  std::string out;  // empty unless stdout was captured
  std::string err;
  bool exited = false;
  int exitCode = -1;  // when exited
  int signal = 0;     // when killed by a signal
};

/// Runs `path` with `args` (argv[1..]) and SIGPIPE at its default action.
/// For `Terminal`, reading stops once the captured output ends with
/// `terminalUntil` (or after a long timeout that fails the test).
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         StdoutKind kind, const std::string& terminalUntil = "");

/// A readable account of the result for failure messages.
std::string describe(const ProcessResult& r);

}  // namespace modal::fixtures
