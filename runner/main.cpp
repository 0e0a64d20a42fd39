// cursor-tests: runs the cursor operation tests and reports on standard
// output; exits 0 when every test passed and 1 otherwise.
#include "modal/runner/entry.hpp"
#include "modal/suite/cursor_tests.hpp"

int main() {
  modal::runProgram([] { return modal::concat({modal::cursorTests()}); });
}
