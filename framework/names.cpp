#include "modal/framework/names.hpp"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace modal {

namespace {

// Walks the elements of a group in a loop; only a nested `Group` recurses,
// so the depth of the recursion is the nesting of groups, never a length.
void appendNames(const Test& t, ListBuilder<std::string>& out) {
  const Test::Node& node = t.node();
  if (const auto* named = std::get_if<Named>(&node)) {
    out.push(named->description);
  } else if (const auto* group = std::get_if<Group>(&node)) {
    for (const Test& element : group->tests) appendNames(element, out);
  }
}

}  // namespace

List<std::string> testNames(const Test& t) {
  ListBuilder<std::string> out;
  appendNames(t, out);
  return out.finish();
}

NameCheck checkUniqueNames(const List<Test>& tests) {
  ListBuilder<std::string> all;
  for (const Test& t : tests) appendNames(t, all);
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
