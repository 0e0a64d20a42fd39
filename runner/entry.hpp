// The program's entry sequence, shared by `cursor-tests` and by anything
// else that runs a suite the same way.
#pragma once

#include <functional>

#include "modal/framework/test_tree.hpp"

namespace modal {

/// Sets up buffered standard output, arms the top-level error path, builds
/// the suite with `buildSuite` and runs it with `runTests`. Never returns:
/// the process ends with the report's status, or with status 1 after
/// "unhandled exception: " and the error's message on standard error when
/// an error escapes.
[[noreturn]] void runProgram(const std::function<Test()>& buildSuite);

}  // namespace modal
