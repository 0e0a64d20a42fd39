// The suite driver: flattens a `Test` tree into runners, runs every body,
// then writes one result text per runner and the summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "modal/base/list.hpp"
#include "modal/framework/test_tree.hpp"
#include "modal/runner/text_output.hpp"

namespace modal {

/// One test taken out of the tree.
struct Runner {
  /// The descriptions of the `Named` nodes above the test, outermost first,
  /// as the nodes hold them.
  List<std::string> labels;
  TestBody body;
};

/// The outcome of one runner.
struct RunRecord {
  bool passed;
  /// The finished result text (`formatResultLine`).
  std::string line;
};

/// The runners of `test`, depth first and left to right.
List<Runner> toRunners(const Test& test);

/// The trimmed labels joined with "."; empty for no labels.
std::string fullName(const List<std::string>& labels);

/// Runs every body in order, then writes the result texts to `out` in the
/// same order; gives (passed, failed). Nothing is written before the last
/// body has run. Raises OverflowError when a count passes 2147483647.
std::pair<int32_t, int32_t> runAll(const List<Runner>& runners, TextOutput& out);

/// "=== PASS: " + name + "\n", or for a failure "=== FAIL: " + name, then
/// "\n    ", the rendered failure and "\n\n".
std::string formatResultLine(std::string_view fullName, const Expectation& expectation);

/// "Passed: " + passed + ", failed: " + failed + "\n", in plain decimal.
std::string formatSummary(int32_t passed, int32_t failed);

/// 0 when `failed` is 0 or less, else 1.
int exitStatusFor(int32_t failed) noexcept;

/// Runs `test` with its report on standard output, flushes it (raising
/// IoError when that fails) and ends the process with `exitStatusFor`.
[[noreturn]] void runTests(const Test& test);

}  // namespace modal
