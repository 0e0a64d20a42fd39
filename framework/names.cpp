#include "modal/framework/names.hpp"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace modal {

namespace detail {

// Reads the names a test contributes through the sources its groups keep,
// with an explicit stack: nested groups that pass names on are skipped in
// one step, so the cost is linear in the elements of the groups that hold
// names, and the stack of the thread stays flat at any depth.
struct NameWalk {
  static void append(const Test& t, ListBuilder<std::string>& out) {
    const Test::Box& box = *t.box_;
    if (const auto* named = std::get_if<Named>(&box.node)) {
      out.push(named->description);
      return;
    }
    if (box.namesFrom == nullptr) return;
    struct Range {
      List<Test>::iterator at;
      List<Test>::iterator end;
    };
    std::vector<Range> stack{{box.namesFrom->tests.begin(), box.namesFrom->tests.end()}};
    while (!stack.empty()) {
      Range& top = stack.back();
      if (top.at == top.end) {
        stack.pop_back();
        continue;
      }
      const Test::Box& element = *(top.at++)->box_;
      if (const auto* named = std::get_if<Named>(&element.node)) {
        out.push(named->description);
      } else if (element.namesFrom != nullptr) {
        stack.push_back({element.namesFrom->tests.begin(), element.namesFrom->tests.end()});
      }
    }
  }
};

}  // namespace detail

List<std::string> testNames(const Test& t) {
  ListBuilder<std::string> out;
  detail::NameWalk::append(t, out);
  return out.finish();
}

NameCheck checkUniqueNames(const List<Test>& tests) {
  ListBuilder<std::string> all;
  for (const Test& t : tests) detail::NameWalk::append(t, all);
  const List<std::string> names = all.finish();

  // The sets only speed up the membership tests; the lists keep the order.
  List<std::string> seen;
  List<std::string> dups;
  std::unordered_set<std::string_view> seenSet;
  std::unordered_set<std::string_view> dupSet;
  for (const std::string& x : names) {
    // The views point into `names`, which outlives both sets.
    if (seenSet.count(x) != 0) {
      if (dupSet.insert(x).second) dups = cons(x, std::move(dups));
    } else {
      seenSet.insert(x);
      seen = cons(x, std::move(seen));
    }
  }
  if (dups.empty()) return Unique{seen};
  return Duplicates{dups};
}

}  // namespace modal
