/*
 * Checks the trees that test, describe and concat build, including the failing leaves they return
 * for bad definitions. Most cases build a tree, render it with shape() and compare the string,
 * which also runs the bodies of the leaves. Further tests look at node identity, at construction
 * leaving bodies uncalled, and at very long lists. The last group builds chains 100000 levels deep
 * on a thread with a small stack, so that building, name checking and destruction are shown to
 * work without recursion.
 */
#include "modal/framework/test_tree.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "tree_shape.hpp"

namespace modal {
namespace {

using fixtures::passBody;
using fixtures::shape;

Expectation failBody() {
  return Expect::isTrue(false);
}

// A bare F(...) with no N(...) around it: a blank definition becomes a failing leaf that carries
// no name, which is why several of them can sit side by side in one concat.
const std::string kBlankTest =
    "F(This test has a blank description. Let's give it a useful one!: bad description.)";
const std::string kBlankDescribe = "F(This `describe` has a blank description.: bad description.)";
const std::string kEmptyConcat = "F(This `concat` has no tests in it.: list cannot be empty.)";

// This helper and the next two spell out the full message for each kind of clash. They repeat the
// wording on purpose instead of calling the library, so a changed message fails the comparison.
std::string describeDup(const std::string& d, const std::string& n) {
  return "The `describe` '" + d + "' Contains multiple tests named '" + n +
         "'. Rename them to know which is which.";
}
std::string sameName(const std::string& d) {
  return "The test '" + d + "' contains a child test of the same name '" + d +
         "'. Rename them to know which is which.";
}
std::string groupDup(const std::string& n) {
  return "A test group contains multiple tests named '" + n +
         "'. Do some renaming so that tests have unique names.";
}

struct ShapeCase {
  const char* label;
  // A function rather than a finished tree, so the constructors under test run inside the test
  // body and not while the parameter table is being set up.
  std::function<Test()> build;
  std::string expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.label;
}

class Constructors : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Constructors, BuildTheExpectedTree) {
  EXPECT_EQ(shape(GetParam().build()), GetParam().expected);
}

// One passing and one failing test, so that the rendering shows whether each body stayed with its
// own name. Each call builds a new test, and calling a() twice gives two tests that clash by name.
const auto a = [] { return test("a", passBody); };
const auto b = [] { return test("b", failBody); };

INSTANTIATE_TEST_SUITE_P(
    Test, Constructors,
    ::testing::Values(
        ShapeCase{"TestKeepsItsDescriptionUntrimmed", [] { return test(" x ", passBody); },
                  "N( x :P)"},
        ShapeCase{"TestBodyIsKept", [] { return test("x", failBody); },
                  "N(x:F(Expect.isTrue: The value provided is not true.))"},
        ShapeCase{"NoBreakSpaceIsNotBlank", [] { return test("\xA0", passBody); }, "N(\xA0:P)"},
        ShapeCase{"BlankTest", [] { return test(" \t\n\v\f\r", passBody); }, kBlankTest}),
    [](const auto& info) { return std::string(info.param.label); });

// A rejected describe keeps its own name and gets a failing leaf as its child, N(g:F(...)), except
// when the description is blank, where only the leaf is left.
INSTANTIATE_TEST_SUITE_P(
    Describe, Constructors,
    ::testing::Values(
        ShapeCase{"StoresTheTrimmedDescription",
                  [] {
                    return describe(" g\t", {a(), b()});
                  },
                  "N(g:G[N(a:P),N(b:F(Expect.isTrue: The value provided is not true.))])"},
        ShapeCase{"EmptyListIsFine", [] { return describe("g", {}); }, "N(g:G[])"},
        ShapeCase{"BlankDropsTheTestsUnchecked",
                  [] {
                    // The two equal names would be a clash, but the blank description decides the
                    // result first.
                    return describe("", {a(), a()});
                  },
                  kBlankDescribe},
        ShapeCase{"DuplicatesNewestFirstJoinedByLineFeeds",
                  [] {
                    // The second a is met before the second b, and the newest find is reported
                    // first, so the line for b comes before the line for a.
                    return describe(" g ", {a(), b(), a(), b()});
                  },
                  "N(g:F(" + describeDup("g", "b") + "\n" + describeDup("g", "a") + "))"},
        ShapeCase{"DuplicatesWinOverSameName",
                  [] {
                    // Both rules are broken here, a twice and a child called g, yet only the
                    // duplicate is reported.
                    return describe("g", {a(), test("a", failBody), test("g", passBody)});
                  },
                  "N(g:F(" + describeDup("g", "a") + "))"},
        ShapeCase{"ChildNamedLikeTheDescribe",
                  [] {
                    // The comparison uses the trimmed description: " g" becomes "g" and so equals
                    // the child's name.
                    return describe(" g", {a(), test("g", passBody)});
                  },
                  "N(g:F(" + sameName("g") + "))"},
        ShapeCase{"InnerDescribeNamedLikeTheOuter",
                  [] { return describe("x", {describe("x", {a()})}); },
                  "N(x:F(" + sameName("x") + "))"},
        ShapeCase{"UntrimmedChildDoesNotClashWithTrimmedDescribe",
                  [] { return describe("g", {test(" g", passBody)}); }, "N(g:G[N( g:P)])"},
        ShapeCase{"NamesInsideAnInnerDescribeAreHidden",
                  [] {
                    return describe("outer", {describe("x", {a()}), a()});
                  },
                  "N(outer:G[N(x:G[N(a:P)]),N(a:P)])"},
        ShapeCase{"QuotesAreNotEscaped", [] { return describe("it's", {test("it's", passBody)}); },
                  "N(it's:F(" + sameName("it's") + "))"}),
    [](const auto& info) { return std::string(info.param.label); });

// Unlike describe, concat has no name to keep, so a rejected list becomes a bare F(...) in place
// of the group.
INSTANTIATE_TEST_SUITE_P(
    Concat, Constructors,
    ::testing::Values(ShapeCase{"EmptyList", [] { return concat({}); }, kEmptyConcat},
                      ShapeCase{"Group",
                                [] {
                                  return concat({a(), b()});
                                },
                                "G[N(a:P),N(b:F(Expect.isTrue: The value provided is not true.))]"},
                      ShapeCase{"InnerGroupIsTransparent",
                                [] {
                                  // The inner group passes its "a" up, where it meets the outer
                                  // one.
                                  return concat({concat({a()}), a()});
                                },
                                "F(" + groupDup("a") + ")"},
                      ShapeCase{"DescribesWithOneName",
                                [] {
                                  return concat({describe("x", {a()}), describe("x", {b()})});
                                },
                                "F(" + groupDup("x") + ")"},
                      ShapeCase{"SeveralDuplicates",
                                [] {
                                  // The repeat of b is found at the third test and that of a at
                                  // the fourth, so a is listed first; the fifth test adds no
                                  // second line for a.
                                  return concat({a(), b(), b(), a(), a()});
                                },
                                "F(" + groupDup("a") + "\n" + groupDup("b") + ")"},
                      ShapeCase{"BlankTestsDoNotClash",
                                [] {
                                  return concat({test("", passBody), test(" ", passBody)});
                                },
                                "G[" + kBlankTest + "," + kBlankTest + "]"},
                      ShapeCase{"SurroundingWhitespaceMakesNamesDiffer",
                                [] {
                                  return concat({test("x", passBody), test(" x ", passBody)});
                                },
                                "G[N(x:P),N( x :P)]"},
                      ShapeCase{"BlankDescribeAndEmptyConcatInside",
                                [] {
                                  return concat({describe(" ", {}), concat({})});
                                },
                                "G[" + kBlankDescribe + "," + kEmptyConcat + "]"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Constructors, RunNoBody) {
  int calls = 0;
  const modal::TestBody counting = [&calls] {
    ++calls;
    return Expectation(Pass{});
  };
  // Covers a rejected describe, an accepted one and a blank test, so the count must stay zero on
  // each of these paths.
  const modal::Test suite = concat({describe("d", {test("a", counting), test("a", counting)}),
                                    describe("e", {test("b", counting)}), test("", counting)});
  EXPECT_EQ(calls, 0);
  (void)suite;
}

TEST(Constructors, FailuresOfBadDefinitionsAreSharedConstants) {
  // sameNode compares identity, so equal text would not be enough: the blank tests must return the
  // very node that blankTestTest() gives, whatever body was passed.
  EXPECT_TRUE(test("", passBody).sameNode(blankTestTest()));
  EXPECT_TRUE(test("\t\n", failBody).sameNode(blankTestTest()));
  EXPECT_TRUE(describe(" ", {a()}).sameNode(blankDescribeTest()));
  EXPECT_TRUE(concat({}).sameNode(emptyConcatTest()));
  EXPECT_FALSE(blankTestTest().sameNode(blankDescribeTest()));
}

TEST(Constructors, GroupSharesTheGivenTests) {
  const modal::Test t = describe("x", {a()});
  const modal::Test group = concat({t});
  const auto& tests = std::get<Group>(group.node()).tests;
  ASSERT_EQ(tests.size(), 1);
  EXPECT_TRUE(tests.head().sameNode(t));
}

// Rendering runs the body, so doing it twice shows that a second run gives the same failure.
TEST(Constructors, FailingTestAlwaysGivesItsFailure) {
  const modal::Test t = failingTest(Failure{"why", Custom{"because"}});
  EXPECT_EQ(shape(t), "F(why: because)");
  EXPECT_EQ(shape(t), "F(why: because)");
}

// A long list must be walked in loops: a recursion per element would run
// out of stack long before this length.
TEST(Constructors, LongListsDoNotRecurse) {
  constexpr int kCount = 200000;
  ListBuilder<modal::Test> tests;
  for (int i = 0; i < kCount; ++i)
    tests.push(test(std::string("t").append(std::to_string(i)), passBody));
  // The first t7 is the eighth element and this one the last, so the clash is only found after
  // walking the whole list.
  tests.push(test("t7", passBody));
  const modal::Test rejected = concat(tests.finish());
  EXPECT_EQ(shape(rejected), "F(" + groupDup("t7") + ")");
}

// Trees far deeper than any stack holds frames for: building, checking the
// names and dropping them must all work in loops. A chain of groups passes
// the leaf's name up, so a clash with it is still found at the top.
struct DeepCase {
  const char* label;
  // Adds one level around the given tree; the name is the loop counter as text and is ignored by
  // the concat rows.
  std::function<modal::Test(modal::Test, const std::string& name)> wrap;
  // False where the chain is made of Named nodes, since each of them hides the names below it.
  bool leafNameSeenAtTop;
};

void PrintTo(const DeepCase& c, std::ostream* os) {
  *os << c.label;
}

class DeepTrees : public ::testing::TestWithParam<DeepCase> {};

// Runs f on a thread with a stack of a fixed, modest size, so that a
// recursion over the depth fails the same way wherever the test runs.
void onSmallStack(const std::function<void()>& f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 1 MiB, far too little for one frame on each of 100000 levels.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{1} << 20), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // pthread_create takes a plain void*, hence the const_cast; the lambda restores the const before
  // calling. Passing the address of f is fine because the join below keeps this function from
  // returning while the thread runs.
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_P(DeepTrees, BuildCheckAndDropWithoutRecursion) {
  // Both tree and clash are locals of this lambda, so whichever of them lets go of the chain last,
  // its nodes are freed on the small stack.
  onSmallStack([] {
    constexpr int kDepth = 100000;
    modal::Test tree = test("leaf", passBody);
    // Names run from "0" to "99999", so none equals "leaf" or the name of the level below, and
    // describe accepts each step.
    for (int i = 0; i < kDepth; ++i) tree = GetParam().wrap(std::move(tree), std::to_string(i));
    const modal::Test clash = concat({tree, test("leaf", passBody)});
    if (GetParam().leafNameSeenAtTop) {
      EXPECT_EQ(shape(clash), "F(" + groupDup("leaf") + ")");
    } else {
      // Looks only at the top node, because shape() recurses per level and would itself exhaust
      // the stack; in the branch above the result is a single failing leaf, so rendering it is
      // harmless.
      EXPECT_TRUE(std::holds_alternative<Group>(clash.node()));
    }
    tree = test("other", passBody);  // the last handle of the deep tree goes here
  });
}

INSTANTIATE_TEST_SUITE_P(
    Chains, DeepTrees,
    ::testing::Values(
        DeepCase{
            "Describe",
            [](modal::Test t, const std::string& name) { return describe(name, {std::move(t)}); },
            false},
        DeepCase{"Concat", [](modal::Test t, const std::string&) { return concat({std::move(t)}); },
                 true},
        DeepCase{"ConcatWithNamelessNeighbours",
                 [](modal::Test t, const std::string&) {
                   // The empty group and the blank test contribute no names, so the leaf's name
                   // has to be found past a nameless sibling at every level.
                   return concat({modal::Test(Group{}), std::move(t), test(" ", passBody)});
                 },
                 true},
        DeepCase{"NamedDirectly",
                 [](modal::Test t, const std::string& name) {
                   // Skips the checks in describe, leaving only the depth of the Named nodes to be
                   // walked and dropped.
                   return modal::Test(Named{name, std::move(t)});
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace modal
