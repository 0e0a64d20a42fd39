#include "modal/base/list.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"

namespace modal {
namespace {

std::vector<int> toVector(const List<int>& list) {
  return {list.begin(), list.end()};
}

TEST(List, ConsSharesTheTail) {
  List<int> tail{2, 3};
  List<int> a = cons(1, tail);
  List<int> b = cons(9, tail);
  EXPECT_EQ(toVector(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(toVector(b), (std::vector<int>{9, 2, 3}));
  // Equal contents would not be enough here: sameNodes shows that a and b reuse the tail's nodes
  // instead of copying them.
  EXPECT_TRUE(a.tail().sameNodes(tail));
  EXPECT_TRUE(b.tail().sameNodes(tail));
  EXPECT_EQ(toVector(tail), (std::vector<int>{2, 3}));
}

TEST(List, HeadTailSizeReverseAt) {
  List<std::string> list{"a", "b", "c"};
  EXPECT_EQ(list.head(), "a");
  EXPECT_EQ(list.tail().head(), "b");
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.reverse().head(), "c");
  EXPECT_EQ(list.at(2), "c");
  EXPECT_THROW(list.at(3), SubscriptError);
  EXPECT_THROW(list.at(-1), SubscriptError);
  EXPECT_EQ(list.head(), "a");  // reverse built new nodes
}

TEST(List, EmptyListReadsRaiseSubscript) {
  List<int> empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0);
  EXPECT_THROW(empty.head(), SubscriptError);
  EXPECT_THROW(empty.tail(), SubscriptError);
  EXPECT_EQ(empty.begin(), empty.end());
}

TEST(List, BuilderKeepsOrder) {
  ListBuilder<int> builder;
  for (int i = 0; i < 5; ++i) builder.push(i);
  EXPECT_EQ(toVector(builder.finish()), (std::vector<int>{0, 1, 2, 3, 4}));
  // finish() hands the nodes out: the builder starts again from empty.
  builder.push(7);
  EXPECT_EQ(toVector(builder.finish()), (std::vector<int>{7}));
  // A finish() with no push since the last one gives an empty list rather than the earlier nodes.
  EXPECT_TRUE(builder.finish().empty());
}

// An element whose moves raise while `failMoves` is set (copies never do).
struct Brittle {
  static inline bool failMoves = false;
  explicit Brittle(int v) : value(v) {}
  Brittle(const Brittle&) = default;
  Brittle(Brittle&& other) : value(other.value) {
    if (failMoves) throw std::runtime_error("move");
  }
  Brittle& operator=(const Brittle&) = default;
  Brittle& operator=(Brittle&&) = default;
  ~Brittle() = default;
  int value;
};

// A push whose element fails to move into its node raises and leaves the
// builder holding what it held before.
TEST(List, ABuilderKeepsItsElementsWhenAPushRaises) {
  ListBuilder<Brittle> builder;
  builder.push(Brittle(1));
  builder.push(Brittle(2));
  const Brittle third(3);
  Brittle::failMoves = true;
  EXPECT_THROW(builder.push(third), std::runtime_error);
  Brittle::failMoves = false;
  builder.push(Brittle(4));
  std::vector<int> values;
  for (const Brittle& b : builder.finish()) values.push_back(b.value);
  EXPECT_EQ(values, (std::vector<int>{1, 2, 4}));
}

TEST(List, CopiesAndAssignmentsKeepNodesAlive) {
  List<std::string> kept;
  {
    List<std::string> temp{"x", "y"};
    kept = temp;
    // Rebinding temp drops its hold on "x" and "y", so from here only kept keeps them alive.
    temp = List<std::string>{"z"};
    EXPECT_EQ(temp.head(), "z");
  }
  EXPECT_EQ(kept.head(), "x");
  const List<std::string>& alias = kept;
  kept = alias;  // self-assignment keeps the list
  EXPECT_EQ(kept.size(), 2);
  List<std::string> moved = std::move(kept);
  EXPECT_EQ(moved.size(), 2);
}

TEST(List, DroppingTenMillionNodesDoesNotRecurse) {
  List<int> list;
  // The last value consed is at the front, so the head is 9'999'999 and its tail starts at
  // 9'999'998.
  for (int i = 0; i < 10'000'000; ++i) list = cons(i, std::move(list));
  List<int> shared = list.tail();
  EXPECT_EQ(list.head(), 9'999'999);
  list = List<int>();  // frees one node; the rest stays reachable from `shared`
  EXPECT_EQ(shared.head(), 9'999'998);
  shared = List<int>();  // frees the whole chain in a loop
  // Getting here is the result: a drop that recursed once per node would overflow the stack and
  // end the process.
  SUCCEED();
}

}  // namespace
}  // namespace modal
