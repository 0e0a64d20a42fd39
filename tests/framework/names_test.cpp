/*
 * Checks which names a test tree shows to its surroundings and how a list of tests is searched for
 * repeated names. The first tests build small trees and compare the output of testNames, copied
 * into a vector, with the expected names. The table then feeds lists of named tests to
 * checkUniqueNames and looks at both the chosen alternative, Unique or Duplicates, and the order
 * of the names it carries.
 */
#include "modal/framework/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_shape.hpp"

namespace modal {
namespace {

using fixtures::passBody;

std::vector<std::string> toVector(const List<std::string>& names) {
  return {names.begin(), names.end()};
}

// Builds the Named nodes directly instead of calling test(), because test("") gives a nameless
// failing leaf and the row with two empty names would then have nothing to clash.
List<Test> testsNamed(const std::vector<std::string>& names) {
  ListBuilder<Test> out;
  for (const std::string& n : names) out.push(Test(Named{n, Test(Single{passBody})}));
  return out.finish();
}

TEST(TestNames, NamedGivesItsOwnNameAndHidesItsChild) {
  EXPECT_EQ(toVector(testNames(test(" a ", passBody))), std::vector<std::string>{" a "});
  EXPECT_EQ(toVector(testNames(describe(" x ", {test("inner", passBody)}))),
            std::vector<std::string>{"x"});
}

TEST(TestNames, GroupsAreTransparentAtAnyDepth) {
  // Names come out left to right as if the inner groups were flattened; the empty group and the
  // bare Single add none.
  const modal::Test nested = modal::Test(
      Group{{test("a", passBody), modal::Test(Group{{test("b", passBody), modal::Test(Group{})}}),
             modal::Test(Single{passBody}), test("c", passBody)}});
  EXPECT_EQ(toVector(testNames(nested)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TestNames, LeavesContributeNothing) {
  EXPECT_TRUE(testNames(test("", passBody)).empty());
  EXPECT_TRUE(testNames(describe("\t", {test("a", passBody)})).empty());
  EXPECT_TRUE(testNames(concat({})).empty());
  // The repeated name makes concat return a failing leaf in place of a group, so not even "a" is
  // visible from outside.
  EXPECT_TRUE(testNames(concat({test("a", passBody), test("a", passBody)})).empty());
}

struct CheckCase {
  const char* label;
  std::vector<std::string> names;
  bool duplicates;
  std::vector<std::string> expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.label;
}

class CheckUniqueNames : public ::testing::TestWithParam<CheckCase> {};

// For a, b, a, b, c, c, a the repeats turn up in the order a, b, c and are listed as c, b, a; the
// final a is already known as a duplicate and is not added again.
TEST_P(CheckUniqueNames, ListsTheNamesInFoundOrderNewestFirst) {
  const CheckCase& c = GetParam();
  const NameCheck check = checkUniqueNames(testsNamed(c.names));
  if (c.duplicates) {
    ASSERT_TRUE(std::holds_alternative<Duplicates>(check));
    EXPECT_EQ(toVector(std::get<Duplicates>(check).names), c.expected);
  } else {
    ASSERT_TRUE(std::holds_alternative<Unique>(check));
    EXPECT_EQ(toVector(std::get<Unique>(check).names), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckUniqueNames,
    ::testing::Values(
        CheckCase{"Empty", {}, false, {}},
        CheckCase{"AllDistinct", {"a", "b", "c"}, false, {"c", "b", "a"}},
        CheckCase{"ComparedByteForByte", {"a", "A", " a", "a "}, false, {"a ", " a", "A", "a"}},
        CheckCase{
            "FoundAtSecondOccurrence", {"a", "b", "a", "b", "c", "c", "a"}, true, {"c", "b", "a"}},
        CheckCase{"ThreeTimesListedOnce", {"x", "x", "x"}, true, {"x"}},
        CheckCase{"EmptyNamesClashToo", {"", ""}, true, {""}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CheckUniqueNames, BlankTestsNeverClash) {
  EXPECT_TRUE(std::holds_alternative<Unique>(
      checkUniqueNames({test("", passBody), test(" ", passBody), test("", passBody)})));
}

}  // namespace
}  // namespace modal
