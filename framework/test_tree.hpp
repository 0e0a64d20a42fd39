// The test tree: every test, labelled group and list of tests is a `Test`.
//
// A `Test` is a handle to one shared, immutable node (`Single`, `Named` or
// `Group`); copying it shares the node and so the whole subtree below it.
// Dropping the last handle of a tree frees its nodes in a loop, and the
// names a group passes up are found without walking nested groups again, so
// neither the depth nor the size of a tree is limited by the stack.
// Suites are written with `test`, `describe` and `concat`, which turn a bad
// definition (blank description, empty list, clashing names) into a failing
// test instead of raising an error.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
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

namespace detail {
struct NameWalk;
}  // namespace detail

class Test {
 public:
  using Node = std::variant<Single, Named, Group>;

  explicit Test(Single single);
  explicit Test(Named named);
  explicit Test(Group group);
  Test(const Test& other) noexcept;
  Test(Test&& other) noexcept;
  Test& operator=(const Test& other) noexcept;
  Test& operator=(Test&& other) noexcept;
  ~Test();

  /// The node this handle shares.
  const Node& node() const noexcept;
  /// True when both handles share one node.
  bool sameNode(const Test& other) const noexcept;

 private:
  friend struct detail::NameWalk;
  struct Box;

  static const Box* acquire(const Box* box) noexcept;
  static void release(const Box* box) noexcept;

  const Box* box_;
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

// A node with its reference count and what the name check needs of it.
// Defined here, where the alternatives of `Node` are complete.
struct Test::Box {
  explicit Box(Single single);
  explicit Box(Named named);
  explicit Box(Group group);
  /// True when the node contributes a name: a `Named`, or a group that does.
  bool contributesNames() const noexcept;
  static const Group* namesSourceOf(const Group& group) noexcept;

  mutable std::atomic<std::size_t> refs{1};
  const Node node;
  // For a group that contributes names: the group whose elements hold them,
  // itself or the one nested group it only passes on; else null. Points into
  // a node that this one keeps alive.
  const Group* const namesFrom;
  // Links the nodes waiting to be freed on this thread (see release).
  mutable const Box* nextDropped = nullptr;
};

inline const Test::Node& Test::node() const noexcept {
  return box_->node;
}
inline bool Test::sameNode(const Test& other) const noexcept {
  return box_ == other.box_;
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
