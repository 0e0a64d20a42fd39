// Writes through the process's standard output stream, then marks the end
// of its output with a raw write(2) and kills itself, so that only what the
// stream had already sent out arrives: "first line\n" on a terminal (line
// buffered), nothing on a pipe (block buffered).
#include <unistd.h>

#include <csignal>

#include "modal/runner/standard_output.hpp"

int main() {
  modal::setUpStandardOutput();
  modal::FdOutput& out = modal::standardOutput();
  out.write("first line\n");
  out.write("still buffered");
  const char marker[] = "|end\n";
  if (::write(STDOUT_FILENO, marker, sizeof marker - 1) < 0) return 2;
  std::raise(SIGKILL);
  return 3;
}
