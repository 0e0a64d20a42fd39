/*
 * Tests the runner's steps within one process: the wording of results and summary, the exit
 * status, full names, and the way from a test tree to a report. toRunners turns a tree into a flat
 * list of labels and bodies; runAll calls the bodies, writes the lines to a StringOutput and
 * returns the two counts. The helpers here build raw nodes, while describe and concat replace
 * faulty groups by failing tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/runner/run_tests.hpp"
#include "modal/runner/text_output.hpp"

namespace modal {
namespace {

Expectation passBody() {
  return Pass{};
}
Expectation failBody() {
  return Expect::isTrue(false);
}

const std::string kIsTrueDetail = "    Expect.isTrue: The value provided is not true.\n";

TEST(FormatResultLine, PassIsOneLine) {
  EXPECT_EQ(formatResultLine("cursor operations.x", Pass{}), "=== PASS: cursor operations.x\n");
}

TEST(FormatResultLine, FailIsHeaderIndentedDetailAndEmptyLine) {
  EXPECT_EQ(formatResultLine("d.t", Expect::isTrue(false)),
            "=== FAIL: d.t\n" + kIsTrueDetail + "\n");
  // An empty name still leaves the blank after the colon, and the reason follows the description
  // after ": ".
  EXPECT_EQ(formatResultLine("", Fail(Failure{"c", EmptyList{}})),
            "=== FAIL: \n    c: list cannot be empty.\n\n");
}

TEST(FormatResultLine, OnlyTheFirstLineOfADetailIsIndented) {
  EXPECT_EQ(formatResultLine("g", Fail(Failure{"first\nsecond", NoReason{}})),
            "=== FAIL: g\n    first\nsecond\n\n");
}

TEST(FormatSummary, PlainDecimalCounts) {
  EXPECT_EQ(formatSummary(0, 0), "Passed: 0, failed: 0\n");
  EXPECT_EQ(formatSummary(12, 0), "Passed: 12, failed: 0\n");
  EXPECT_EQ(formatSummary(std::numeric_limits<int32_t>::max(), 100),
            "Passed: 2147483647, failed: 100\n");
}

// A count is folded to 0 or 1 and not passed through: a POSIX exit status keeps 8 bits, so 256
// failures would read as success.
TEST(ExitStatusFor, OnlyFailuresCount) {
  const std::vector<std::pair<int32_t, int>> cases = {{std::numeric_limits<int32_t>::min(), 0},
                                                      {-1, 0},
                                                      {0, 0},
                                                      {1, 1},
                                                      {std::numeric_limits<int32_t>::max(), 1}};
  for (const auto& [failed, status] : cases) EXPECT_EQ(exitStatusFor(failed), status) << failed;
}

// A blank label keeps its dot, so three labels give two dots whatever they hold. Blanks inside a
// label stay.
TEST(FullName, TrimsEveryLabelAndJoinsWithDots) {
  EXPECT_EQ(fullName({}), "");
  EXPECT_EQ(fullName({" a ", "b\t"}), "a.b");
  EXPECT_EQ(fullName({"two words", "\n"}), "two words.");
  EXPECT_EQ(fullName({"", "x", ""}), ".x.");
}

// The runners of a tree, each as its labels joined with "|" and the tag its
// body gives (bodies fail with their tag as description).
std::vector<std::string> describeRunners(const List<Runner>& runners) {
  std::vector<std::string> out;
  for (const Runner& r : runners) {
    std::string labels;
    // Brackets keep an empty label visible: one empty label reads "[]", no label reads as nothing.
    for (const std::string& l : r.labels) labels += "[" + l + "]";
    const Expectation e = r.body();
    // std::get throws for a passing body, so this helper suits trees whose leaves come from
    // leaf().
    out.push_back(labels + "=" + std::get<Fail>(e).failure().description);
  }
  return out;
}

Test leaf(const std::string& tag) {
  return failingTest(Failure{tag, NoReason{}});
}
// Builds the node without describe's checks, so a label stays untrimmed and may be blank.
Test named(const std::string& d, Test child) {
  return Test(Named{d, std::move(child)});
}
Test group(List<Test> tests) {
  return Test(Group{std::move(tests)});
}

TEST(ToRunners, DepthFirstLeftToRightWithLabelsFromTheRoot) {
  // Inside a TEST body plain `Test` means the gtest base class, hence the qualified name.
  const modal::Test tree = group({
      named(" outer ",
            group({named("a", leaf("1")), group({}), named("b", named("c", leaf("2")))})),
      leaf("3"),
      group({group({named("", leaf("4"))}), named("d", group({}))}),
      named("e", group({leaf("5"), leaf("6")})),
  });
  // The labels arrive untrimmed, as trimming is left to fullName, and a group adds no label of its
  // own.
  EXPECT_EQ(describeRunners(toRunners(tree)),
            (std::vector<std::string>{"[ outer ][a]=1", "[ outer ][b][c]=2", "=3", "[]=4", "[e]=5",
                                      "[e]=6"}));
}

TEST(ToRunners, TreesWithoutLeavesGiveNoRunner) {
  EXPECT_TRUE(toRunners(group({})).empty());
  EXPECT_TRUE(toRunners(describe("d", {})).empty());
  EXPECT_TRUE(toRunners(group({group({}), named("x", group({}))})).empty());
}

TEST(ToRunners, LongListsAndDeepNestingNeedNoRecursion) {
  constexpr int kCount = 300000;
  ListBuilder<modal::Test> wide;
  for (int i = 0; i < kCount; ++i) wide.push(leaf(std::to_string(i)));
  const List<Runner> runners = toRunners(named("w", group(wide.finish())));
  ASSERT_EQ(runners.size(), kCount);
  EXPECT_EQ(std::get<Fail>(runners.at(kCount - 1).body()).failure().description,
            std::to_string(kCount - 1));

  modal::Test deep = leaf("bottom");
  // Each round adds a group and a name, 2000 levels in all, but groups leave no label, so 1000
  // remain.
  for (int i = 0; i < 1000; ++i) deep = group({named("n", deep)});
  const List<Runner> one = toRunners(deep);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one.head().labels.size(), 1000);
}

TEST(RunAll, WritesNothingUntilEveryBodyHasRun) {
  StringOutput out;
  std::vector<std::size_t> seen;
  const modal::TestBody watching = [&] {
    // Records the size of the output when a body runs. Were lines written as results come in, the
    // second body would see the 14 bytes of "=== PASS: d.a\n" instead of 0.
    seen.push_back(out.text().size());
    return Expectation(Pass{});
  };
  const auto [passed, failed] =
      runAll(toRunners(concat({describe("d", {test("a", watching), test("b", watching)})})), out);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(out.text(), "=== PASS: d.a\n=== PASS: d.b\n");
  EXPECT_EQ(passed, 2);
  EXPECT_EQ(failed, 0);
}

TEST(RunAll, FailuresAppearInRunningPositionAndAreCounted) {
  StringOutput out;
  const modal::Test suite = concat({
      describe(" a ", {test("b\t", passBody), test("mid dle", failBody), test(" ", passBody)}),
      describe("", {test("never", passBody)}),
      describe("g", {test("x", passBody), test("y", passBody), test("x", passBody),
                     test("y", passBody)}),
  });
  // The three tests of " a " give one pass and two failures. The blank `describe` and the repeated
  // names in "g" give one failure each in place of their tests, which makes 1 and 4.
  const auto [passed, failed] = runAll(toRunners(suite), out);
  EXPECT_EQ(out.text(),
            "=== PASS: a.b\n"
            "=== FAIL: a.mid dle\n" +
                kIsTrueDetail +
                "\n"
                "=== FAIL: a\n"
                "    This test has a blank description. Let's give it a useful one!: bad "
                "description.\n"
                "\n"
                "=== FAIL: \n"
                "    This `describe` has a blank description.: bad description.\n"
                "\n"
                "=== FAIL: g\n"
                "    The `describe` 'g' Contains multiple tests named 'y'. Rename them to know "
                "which is which.\n"
                "The `describe` 'g' Contains multiple tests named 'x'. Rename them to know which "
                "is which.\n"
                "\n");
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(failed, 4);
}

// The exception leaves runAll before it writes: the pass of "ok" is lost and "later" does not run.
TEST(RunAll, ARaisingBodyLeavesTheOutputEmpty) {
  StringOutput out;
  int laterRuns = 0;
  const modal::Test suite =
      concat({test("ok", passBody), test("raises", []() -> Expectation { throw SubscriptError(); }),
              test("later", [&laterRuns] {
                ++laterRuns;
                return Expectation(Pass{});
              })});
  EXPECT_THROW(runAll(toRunners(suite), out), SubscriptError);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(laterRuns, 0);
}

TEST(RunAll, NoRunnersWritesNothing) {
  StringOutput out;
  const auto [passed, failed] = runAll({}, out);
  // The summary line is not runAll's to write, so the output is empty here rather than "Passed: 0,
  // failed: 0".
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace modal
