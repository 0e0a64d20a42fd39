// A readable rendering of a test tree for comparisons in tests:
// Named -> N(description:child), Group -> G[a,b], and a Single leaf as P when
// its body passes or F(rendered failure) when it fails.
#pragma once

#include <string>
#include <variant>

#include "modal/framework/test_tree.hpp"

namespace modal::fixtures {

inline std::string shape(const Test& t) {
  const Test::Node& node = t.node();
  if (const auto* single = std::get_if<Single>(&node)) {
    const Expectation e = single->body();
    if (const auto* fail = std::get_if<Fail>(&e))
      return "F(" + renderFailure(fail->failure()) + ")";
    return "P";
  }
  if (const auto* named = std::get_if<Named>(&node)) {
    return "N(" + named->description + ":" + shape(named->child) + ")";
  }
  std::string out = "G[";
  bool first = true;
  for (const Test& element : std::get<Group>(node).tests) {
    if (!first) out += ",";
    out += shape(element);
    first = false;
  }
  return out + "]";
}

inline Expectation passBody() {
  return Pass{};
}

}  // namespace modal::fixtures
