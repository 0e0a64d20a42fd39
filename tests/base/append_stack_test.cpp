#include "modal/base/append_stack.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modal/base/errors.hpp"

namespace modal {
namespace {

template <class T>
std::vector<T> topDown(AppendStack<T> s) {
  std::vector<T> out;
  while (!s.empty()) {
    out.push_back(s.top());
    s = s.pop();
  }
  return out;
}

AppendStack<int> countUp(int n) {
  AppendStack<int> s;
  for (int i = 1; i <= n; ++i) s = s.push(i);
  return s;
}

TEST(AppendStack, PushAndPopAcrossChunks) {
  // 200 elements span chunks of 4, 8, ... 64 slots.
  const AppendStack<int> s = countUp(200);
  EXPECT_EQ(s.size(), 200);
  std::vector<int> expected;
  for (int i = 200; i >= 1; --i) expected.push_back(i);
  EXPECT_EQ(topDown(s), expected);
  EXPECT_EQ(s.pop().pop().top(), 198);
  EXPECT_EQ(s.top(), 200);  // popping built nothing and changed nothing
}

TEST(AppendStack, EmptyReadsRaiseSubscript) {
  const AppendStack<int> s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.size(), 0);
  EXPECT_THROW((void)s.top(), SubscriptError);
  EXPECT_THROW((void)s.pop(), SubscriptError);
  EXPECT_TRUE(s.push(1).pop().empty());
}

// Pushes onto an older stack, or onto one whose next slot another stack has
// taken, must never show in the stacks that already exist.
TEST(AppendStack, PushesOnOlderStacksLeaveTheNewerOnesIntact) {
  const AppendStack<int> base = countUp(3);
  const AppendStack<int> a = base.push(10);  // takes the next slot
  const AppendStack<int> b = base.push(20);  // must not write over a's 10
  const AppendStack<int> c = a.pop().push(30);
  const AppendStack<int> d = base.pop().push(40);  // under a full run
  EXPECT_EQ(topDown(a), (std::vector<int>{10, 3, 2, 1}));
  EXPECT_EQ(topDown(b), (std::vector<int>{20, 3, 2, 1}));
  EXPECT_EQ(topDown(c), (std::vector<int>{30, 3, 2, 1}));
  EXPECT_EQ(topDown(d), (std::vector<int>{40, 2, 1}));
  EXPECT_EQ(topDown(base), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(topDown(a.push(11).push(12)), (std::vector<int>{12, 11, 10, 3, 2, 1}));
}

// A stack given up to push (std::move(s).push) hands its reference to the
// result; the copies taken before, and stacks that share its chunk, stay
// as they were.
TEST(AppendStack, PushesOnAStackGivenUpLeaveItsCopiesIntact) {
  AppendStack<int> s = countUp(2);
  const AppendStack<int> copy = s;
  s = std::move(s).push(3);
  s = std::move(s).push(4);
  const AppendStack<int> other = copy.push(9);  // the slot after 2 is taken: a new chunk
  AppendStack<int> late = copy;
  late = std::move(late).push(8);  // the same, from a stack given up
  EXPECT_EQ(topDown(s), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(topDown(copy), (std::vector<int>{2, 1}));
  EXPECT_EQ(topDown(other), (std::vector<int>{9, 2, 1}));
  EXPECT_EQ(topDown(late), (std::vector<int>{8, 2, 1}));
  EXPECT_EQ(topDown(std::move(s).push(5)), (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST(AppendStack, EveryElementIsDestroyedOnceWithItsLastStack) {
  auto token = std::make_shared<int>(0);
  {
    AppendStack<std::shared_ptr<int>> s;
    std::vector<AppendStack<std::shared_ptr<int>>> kept;
    for (int i = 0; i < 100; ++i) {
      s = s.push(token);
      if (i % 7 == 0) kept.push_back(s.pop().push(token));  // branches
    }
    EXPECT_EQ(token.use_count(), 1 + 100 + 15);
    kept.clear();
    EXPECT_EQ(token.use_count(), 1 + 100);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(AppendStack, DroppingAMillionChunksUsesConstantStack) {
  // Each push after a branch starts a chunk of its own: a chain of a
  // million chunks, which a recursive drop would overflow the stack on.
  AppendStack<int> s;
  for (int i = 0; i < 1'000'000; ++i) {
    (void)s.push(-1);
    s = s.push(i);
  }
  EXPECT_EQ(s.size(), 1'000'000);
  EXPECT_EQ(s.top(), 999'999);
  s = AppendStack<int>();
  EXPECT_TRUE(s.empty());
}

TEST(AppendStack, ThreadsPushingOntoOneStackEachKeepTheirOwn) {
  const AppendStack<std::string> base = AppendStack<std::string>().push("base");
  constexpr int kThreads = 4;
  constexpr int kPushes = 2000;
  std::vector<AppendStack<std::string>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      AppendStack<std::string> s = base;
      for (int i = 0; i < kPushes; ++i) s = s.push(std::to_string(t) + ":" + std::to_string(i));
      results[static_cast<std::size_t>(t)] = s;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<std::string> got = topDown(results[static_cast<std::size_t>(t)]);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kPushes + 1));
    for (int i = 0; i < kPushes; ++i) {
      EXPECT_EQ(got[static_cast<std::size_t>(kPushes - 1 - i)],
                std::to_string(t) + ":" + std::to_string(i));
    }
    EXPECT_EQ(got.back(), "base");
  }
}

}  // namespace
}  // namespace modal
