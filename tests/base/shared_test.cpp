#include "modal/base/shared.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace modal {
namespace {

// Counts how many of its values are alive.
struct Tracked {
  static inline std::atomic<int> alive{0};
  std::string text;
  explicit Tracked(std::string t) : text(std::move(t)) { ++alive; }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { --alive; }
};

TEST(Shared, TheValueLivesAsLongAsItsLastHandle) {
  const int before = Tracked::alive.load();
  {
    Shared<Tracked> a = Shared<Tracked>::make("text");
    EXPECT_EQ(Tracked::alive.load(), before + 1);
    Shared<Tracked> b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(&*a, &*b);  // one value, not a copy
    a = Shared<Tracked>();
    EXPECT_FALSE(a);
    EXPECT_EQ(Tracked::alive.load(), before + 1);
    EXPECT_EQ(b->text, "text");
    Shared<Tracked> c = std::move(b);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    const Shared<Tracked>& alias = c;
    c = alias;  // self-assignment keeps the value
    EXPECT_EQ(c->text, "text");
    Shared<Tracked>& same = c;
    c = std::move(same);  // so does self-move
    EXPECT_EQ(c->text, "text");
  }
  EXPECT_EQ(Tracked::alive.load(), before);
}

TEST(Shared, AssignmentReleasesTheOldValue) {
  const int before = Tracked::alive.load();
  Shared<Tracked> a = Shared<Tracked>::make("one");
  const Shared<Tracked> b = Shared<Tracked>::make("two");
  a = b;
  EXPECT_EQ(Tracked::alive.load(), before + 1);
  EXPECT_EQ(a->text, "two");
  EXPECT_FALSE(a == Shared<Tracked>::make("two"));  // equal text, another value
}

// Threads copy and drop handles of one value; a count lost or taken twice
// frees it early, which the address sanitizer reports, or never.
TEST(Shared, ThreadsCopyingOneValueFreeItOnce) {
  const int before = Tracked::alive.load();
  {
    const Shared<Tracked> shared = Shared<Tracked>::make("shared");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&shared, &wrong] {
        for (int i = 0; i < 20000; ++i) {
          Shared<Tracked> copy = shared;
          Shared<Tracked> other = copy;
          copy = Shared<Tracked>();
          if (other->text != "shared") wrong.fetch_add(1);
        }
      });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Tracked::alive.load(), before + 1);
  }
  EXPECT_EQ(Tracked::alive.load(), before);
}

}  // namespace
}  // namespace modal
