// The names a test contributes to the list it stands in, and the check that
// refuses clashing names in `describe` and `concat`.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "modal/base/list.hpp"
#include "modal/framework/test_tree.hpp"

namespace modal {

/// The names that occur more than once, each listed once, the most recently
/// found first.
struct Duplicates {
  List<std::string> names;
};

/// Every distinct name, the last met first.
struct Unique {
  List<std::string> names;
};

using NameCheck = std::variant<Duplicates, Unique>;

/// The names `t` contributes: its own description for `Named`, the names of
/// its elements in order for `Group`, none for `Single`.
List<std::string> testNames(const Test& t);

/// `Duplicates` of the names found more than once among the names of
/// `tests`, else `Unique` of all of them.
NameCheck checkUniqueNames(const List<Test>& tests);

}  // namespace modal
