// A plain reference for the test tree: what `test`, `describe` and `concat`
// must give, kept as the flat list of runnable tests the tree stands for and
// the names it contributes to the list it stands in. Built from the rules
// on blank descriptions and clashing names alone, with vectors and strings.
#pragma once

#include <string>
#include <vector>

namespace modal::fuzz {

/// One runnable test as the report must show it.
struct ModelRunner {
  /// The descriptions above it, outermost first, as the nodes hold them.
  std::vector<std::string> labels;
  bool passed = false;
  /// The detail line of a failure (what follows the four spaces).
  std::string detail;
  /// The body it runs, or -1 for a failing test the framework made.
  int body = -1;
};

/// Which shared failing test a tree is, if any.
enum class Constant { None, BlankTest, BlankDescribe, EmptyConcat };

struct ModelTest {
  std::vector<ModelRunner> runners;
  std::vector<std::string> names;
  Constant constant = Constant::None;
};

/// The bytes 9 to 13 and 32 removed from both ends.
std::string modelTrim(const std::string& s);

ModelTest modelTest(const std::string& description, int body, bool passes);
ModelTest modelDescribe(const std::string& description, const std::vector<ModelTest>& tests);
ModelTest modelConcat(const std::vector<ModelTest>& tests);

/// The result texts of the runners, in order.
std::string modelReport(const std::vector<ModelRunner>& runners);

}  // namespace modal::fuzz
