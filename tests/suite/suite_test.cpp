#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "modal/runner/run_tests.hpp"
#include "modal/suite/cursor_tests.hpp"
#include "runner/process.hpp"  // tests/runner: runs a program and captures its output

namespace modal {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole process: exactly the committed report, nothing on stderr, status 0.
TEST(CursorTestsProgram, PrintsTheTwelvePassLinesAndTheSummary) {
  const fixtures::ProcessResult r =
      fixtures::runProcess(CURSOR_TESTS, {}, fixtures::StdoutKind::Pipe);
  ASSERT_TRUE(r.exited) << fixtures::describe(r);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const std::string golden = readFile(GOLDEN);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(r.out, golden);
}

// The tree is the describe over twelve Named tests in table order, each over
// a Single: no description or name rule replaced any of them.
TEST(CursorTestsSuite, HoldsTwelveNamedTestsWithTheirDescriptionsInOrder) {
  const modal::Test suite = cursorTests();
  const auto* outer = std::get_if<Named>(&suite.node());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->description, "cursor operations");
  const auto* group = std::get_if<Group>(&outer->child.node());
  ASSERT_NE(group, nullptr);
  std::vector<std::size_t> lengths;
  std::vector<std::string> endings;
  for (const modal::Test& t : group->tests) {
    const auto* named = std::get_if<Named>(&t.node());
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(std::holds_alternative<Single>(named->child.node())) << named->description;
    lengths.push_back(named->description.size());
    endings.push_back(named->description.substr(named->description.size() - 2));
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{43, 68, 63, 69, 64, 74, 69, 61, 71, 66, 59, 54}));
  // Four descriptions end in a backslash and the letter n, not in a line break.
  for (std::size_t i : {3u, 4u, 8u, 9u}) EXPECT_EQ(endings[i], "\\n") << i;
}

// Every body passes when run through the driver's own code.
TEST(CursorTestsSuite, EveryBodyPassesThroughTheDriver) {
  StringOutput out;
  const auto [passed, failed] = runAll(toRunners(concat({cursorTests()})), out);
  EXPECT_EQ(passed, 12);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace modal
