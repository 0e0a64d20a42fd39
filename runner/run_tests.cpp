/*
 * Carries a test tree to an exit status in separate passes. `runTests` drives them: `toRunners`
 * flattens the tree, then `runAll` executes the bodies in that order and keeps the finished texts
 * in memory until the counts are known. The summary follows on the same stream, and the failed
 * count alone decides the status, so an empty tree exits with 0.
 */
#include "modal/runner/run_tests.hpp"

#include <vector>

#include "modal/base/checked.hpp"
#include "modal/base/strings.hpp"
#include "modal/runner/standard_output.hpp"

namespace modal {

List<Runner> toRunners(const Test& test) {
  // An explicit stack in place of recursion; `path` holds the labels above
  // a node innermost first, so that descending is one cons.
  struct Pending {
    Test test;
    List<std::string> path;
  };
  std::vector<Pending> stack{{test, {}}};
  std::vector<Test> children;
  ListBuilder<Runner> out;
  while (!stack.empty()) {
    // Moved out before the pop because `node` below refers into `top`; a reference into `stack`
    // would dangle once a push reallocates it.
    Pending top = std::move(stack.back());
    stack.pop_back();
    const Test::Node& node = top.test.node();
    if (const auto* single = std::get_if<Single>(&node)) {
      // Reversing puts the outermost label first: "a" above "b" gives the path (b, a), the labels
      // (a, b) and the name "a.b".
      out.push(Runner{top.path.reverse(), single->body});
    } else if (const auto* named = std::get_if<Named>(&node)) {
      stack.push_back({named->child, cons(named->description, top.path)});
    } else {
      // Pushed last to first so that the first element is taken next.
      children.assign(std::get<Group>(node).tests.begin(), std::get<Group>(node).tests.end());
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        stack.push_back({std::move(*it), top.path});
      }
    }
  }
  return out.finish();
}

std::string fullName(const List<std::string>& labels) {
  ListBuilder<std::string> trimmed;
  for (const std::string& label : labels) trimmed.push(trim(label));
  return joinWith(trimmed.finish(), '.');
}

std::pair<int32_t, int32_t> runAll(const List<Runner>& runners, TextOutput& out) {
  std::vector<RunRecord> records;
  for (const Runner& runner : runners) {
    const std::string name = fullName(runner.labels);
    // An error thrown by a body is not caught here, so it leaves before any result text is
    // written.
    const Expectation expectation = runner.body();
    records.push_back(RunRecord{isPass(expectation), formatResultLine(name, expectation)});
  }
  int32_t passed = 0;
  int32_t failed = 0;
  for (const RunRecord& record : records) {
    if (record.passed) {
      passed = addChecked(passed, 1);
    } else {
      failed = addChecked(failed, 1);
    }
  }
  for (const RunRecord& record : records) out.write(record.line);
  return {passed, failed};
}

std::string formatResultLine(std::string_view fullName, const Expectation& expectation) {
  if (const auto* fail = std::get_if<Fail>(&expectation)) {
    return concatText({"=== FAIL: ", fullName, "\n    ", renderFailure(fail->failure()), "\n\n"});
  }
  return concatText({"=== PASS: ", fullName, "\n"});
}

std::string formatSummary(int32_t passed, int32_t failed) {
  return concatText(
      {"Passed: ", std::to_string(passed), ", failed: ", std::to_string(failed), "\n"});
}

int exitStatusFor(int32_t failed) noexcept {
  return failed <= 0 ? 0 : 1;
}

void runTests(const Test& test) {
  FdOutput& out = standardOutput();
  const List<Runner> runners = toRunners(test);
  const auto [passed, failed] = runAll(runners, out);
  out.write(formatSummary(passed, failed));
  // Flushed here because the flush inside `exitProcess` swallows errors; this one lets a failed
  // write raise.
  out.flush();
  exitProcess(exitStatusFor(failed));
}

}  // namespace modal
