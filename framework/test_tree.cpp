/*
 * Makes the immutable nodes behind `Test` handles and builds suites from them. A handle owns one
 * reference to its Box: a copy adds one, a move hands it over and leaves null, and release gives
 * it back and frees the node with the last one. A Box settles at construction where its names come
 * from, using the answers its finished children already hold. `describe` and `concat` check the
 * names of a list before wrapping it in a Group, and a refused definition becomes a Single that
 * fails when it is run.
 */
#include "modal/framework/test_tree.hpp"

#include <utility>

#include "modal/base/shared.hpp"
#include "modal/base/strings.hpp"
#include "modal/framework/names.hpp"

namespace modal {

Test::Box::Box(Single single) : node(std::move(single)), namesFrom(nullptr) {}
Test::Box::Box(Named named) : node(std::move(named)), namesFrom(nullptr) {}

// The source is computed from the Group stored in `node`, because the parameter is already moved
// from and its address would dangle. This needs `node` to be declared before `namesFrom`, as
// members are initialised in declaration order.
Test::Box::Box(Group group)
    : node(std::move(group)), namesFrom(namesSourceOf(std::get<Group>(node))) {}

// The group itself, or, when its only element with names is a group, that
// group's source; null when no element has names. One step per element,
// never a walk down nested groups.
const Group* Test::Box::namesSourceOf(const Group& group) noexcept {
  const Box* only = nullptr;
  for (const Test& element : group.tests) {
    if (!element.box_->contributesNames()) continue;
    if (only != nullptr) return &group;
    only = element.box_;
  }
  if (only == nullptr) return nullptr;
  // A Named keeps its name in this group's own list, while a nested group's stored answer is
  // passed on. For an outer group holding only a group of Named a and b, that is the inner group.
  if (std::holds_alternative<Named>(only->node)) return &group;
  return only->namesFrom;
}

bool Test::Box::contributesNames() const noexcept {
  return std::holds_alternative<Named>(node) || namesFrom != nullptr;
}

Test::Test(Single single) : box_(new Box(std::move(single))) {}
Test::Test(Named named) : box_(new Box(std::move(named))) {}
Test::Test(Group group) : box_(new Box(std::move(group))) {}
Test::Test(const Test& other) noexcept : box_(acquire(other.box_)) {}
Test::Test(Test&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}

Test& Test::operator=(const Test& other) noexcept {
  // The new node is acquired before the old one is released, so that assigning from a handle that
  // lives inside the old node does not lose it.
  if (this != &other) release(std::exchange(box_, acquire(other.box_)));
  return *this;
}

Test& Test::operator=(Test&& other) noexcept {
  if (this != &other) release(std::exchange(box_, std::exchange(other.box_, nullptr)));
  return *this;
}

Test::~Test() {
  release(box_);
}

const Test::Box* Test::acquire(const Box* box) noexcept {
  if (box != nullptr) box->refs.fetch_add(1, std::memory_order_relaxed);
  return box;
}

// Freeing a node drops the handles it holds, which may free their nodes in
// turn. Those are not freed from inside the first one's destructor but put
// on a per-thread list that the outermost release works through, so that
// the stack stays flat however deep the tree is.
void Test::release(const Box* box) noexcept {
  static thread_local constinit const Box* waiting = nullptr;
  static thread_local constinit bool freeing = false;
  if (box == nullptr || !dropReference(box->refs)) return;
  box->nextDropped = waiting;
  waiting = box;
  if (freeing) return;
  freeing = true;
  // In a chain A, B, C, deleting A only queues B, the next turn deletes B and queues C, and so on.
  while (waiting != nullptr) {
    const Box* next = waiting;
    // The link is read before the delete, which frees the node it is stored in and may put
    // children at the front of `waiting`.
    waiting = next->nextDropped;
    delete next;
  }
  freeing = false;
}

namespace {

Test failingTestOf(std::shared_ptr<const Failure> failure) {
  return Test(Single{[failure = std::move(failure)]() -> Expectation { return Fail(failure); }});
}

Test constantTest(std::string description, FailureReason reason) {
  return failingTestOf(
      std::make_shared<const Failure>(Failure{std::move(description), std::move(reason)}));
}

// One text per duplicated name, in the order of the list, joined with "\n".
template <class MessageFor>
std::string joinedMessages(const List<std::string>& names, MessageFor messageFor) {
  ListBuilder<std::string> texts;
  for (const std::string& name : names) texts.push(messageFor(name));
  return joinWith(texts.finish(), '\n');
}

bool containsName(const List<std::string>& names, std::string_view name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

Test failingTest(Failure failure) {
  return failingTestOf(std::make_shared<const Failure>(std::move(failure)));
}

const Test& blankTestTest() {
  // Built once, on the first call, so that sameNode can recognise it later.
  static const Test t = constantTest(
      "This test has a blank description. Let's give it a useful one!", BadDescription{});
  return t;
}

const Test& blankDescribeTest() {
  static const Test t = constantTest("This `describe` has a blank description.", BadDescription{});
  return t;
}

const Test& emptyConcatTest() {
  static const Test t = constantTest("This `concat` has no tests in it.", EmptyList{});
  return t;
}

Test test(std::string_view description, TestBody body) {
  // Trimming serves only the blank check here: " a " is stored with its spaces, whereas `describe`
  // stores the trimmed text.
  if (trim(description).empty()) return blankTestTest();
  return Test(Named{std::string(description), Test(Single{std::move(body)})});
}

Test describe(std::string_view description, List<Test> tests) {
  std::string d = trim(description);
  if (d.empty()) return blankDescribeTest();

  const NameCheck check = checkUniqueNames(tests);
  if (const auto* dups = std::get_if<Duplicates>(&check)) {
    std::string message = joinedMessages(dups->names, [&d](std::string_view n) {
      return concatText({"The `describe` '", d, "' Contains multiple tests named '", n,
                         "'. Rename them to know which is which."});
    });
    // `d` can be moved only now, since the lambda above reads it by reference.
    return Test(Named{std::move(d), failingTest(Failure{std::move(message), NoReason{}})});
  }
  if (containsName(std::get<Unique>(check).names, d)) {
    std::string message = concatText({"The test '", d, "' contains a child test of the same name '",
                                      d, "'. Rename them to know which is which."});
    return Test(Named{std::move(d), failingTest(Failure{std::move(message), NoReason{}})});
  }
  return Test(Named{std::move(d), Test(Group{std::move(tests)})});
}

Test concat(List<Test> tests) {
  if (tests.empty()) return emptyConcatTest();

  // With no description of its own to clash with, a concat is refused for repeated names alone.
  const NameCheck check = checkUniqueNames(tests);
  if (const auto* dups = std::get_if<Duplicates>(&check)) {
    std::string message = joinedMessages(dups->names, [](std::string_view n) {
      return concatText({"A test group contains multiple tests named '", n,
                         "'. Do some renaming so that tests have unique names."});
    });
    return failingTest(Failure{std::move(message), NoReason{}});
  }
  return Test(Group{std::move(tests)});
}

}  // namespace modal
