#include "modal/framework/test_tree.hpp"

#include <utility>

#include "modal/base/strings.hpp"
#include "modal/framework/names.hpp"
#include "modal/framework/text.hpp"

namespace modal {

Test::Test(Single single) : node_(std::make_shared<const Node>(std::move(single))) {}
Test::Test(Named named) : node_(std::make_shared<const Node>(std::move(named))) {}
Test::Test(Group group) : node_(std::make_shared<const Node>(std::move(group))) {}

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
