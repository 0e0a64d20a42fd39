// The test tree: every test, labelled group and list of tests is a `Test`.
//
// A `Test` is a handle to one shared, immutable node (`Single`, `Named` or
// `Group`); copying it shares the node and so the whole subtree below it.
// Suites are written with `test`, `describe` and `concat`, which turn a bad
// definition (blank description, empty list, clashing names) into a failing
// test instead of raising an error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "modal/base/list.hpp"
#include "modal/framework/expectation.hpp"

namespace modal {

/// The function that runs one test and gives its outcome.
using TestBody = std::function<Expectation()>;

struct Single;
struct Named;
struct Group;

class Test {
 public:
  using Node = std::variant<Single, Named, Group>;

  explicit Test(Single single);
  explicit Test(Named named);
  explicit Test(Group group);

  /// The node this handle shares.
  const Node& node() const noexcept;
  /// True when both handles share one node.
  bool sameNode(const Test& other) const noexcept;

 private:
  std::shared_ptr<const Node> node_;
};

/// One runnable test; it has no name of its own.
struct Single {
  TestBody body;
};

/// A description attached to a subtree.
struct Named {
  std::string description;
  Test child;
};

/// An ordered list of subtrees, run and reported in list order.
struct Group {
  List<Test> tests;
};

// Defined here, where the alternatives of `Node` are complete.
inline const Test::Node& Test::node() const noexcept {
  return *node_;
}
inline bool Test::sameNode(const Test& other) const noexcept {
  return node_ == other.node_;
}

/// A `Single` whose body always gives `Fail`(failure).
Test failingTest(Failure failure);

/// The shared failing test for a blank `test` description.
const Test& blankTestTest();
/// The shared failing test for a blank `describe` description.
const Test& blankDescribeTest();
/// The shared failing test for an empty `concat`.
const Test& emptyConcatTest();

/// `Named`(description, `Single`(body)) with the description kept as given,
/// or the blank-test constant when the description is blank.
Test test(std::string_view description, TestBody body);

/// `Named`(trimmed description, `Group`(tests)), the blank-describe constant
/// for a blank description, or a failing test under the trimmed description
/// when names among the tests clash or one equals the description.
Test describe(std::string_view description, List<Test> tests);

/// `Group`(tests), the empty-concat constant for no tests, or a bare failing
/// test when names among the tests clash.
Test concat(List<Test> tests);

}  // namespace modal
