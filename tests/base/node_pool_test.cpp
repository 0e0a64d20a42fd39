// The list's node cache, in a program of its own: it replaces the global
// operator new and delete to count the blocks that are live, so that a block
// kept or lost anywhere (a thread's cache at its end, a node whose element
// failed to construct) shows up as a difference.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "modal/base/block_pool.hpp"
#include "modal/base/errors.hpp"
#include "modal/base/list.hpp"
#include "modal/base/shared_block.hpp"

namespace {

std::atomic<long> liveBlocks{0};

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace modal {
namespace {

using IntList = List<int>;

IntList countDown(int n) {
  IntList list;
  for (int i = 0; i < n; ++i) list = cons(i, std::move(list));
  return list;
}

std::vector<int> toVector(const IntList& list) {
  return {list.begin(), list.end()};
}

// Runs f on a thread of its own and waits for it.
template <class F>
void onThread(F f) {
  std::thread t(std::move(f));
  t.join();
}

// Decided by the process, not by how this file was compiled: the address
// sanitizer's runtime or MODAL_NODE_CACHE=off turn the cache off.
TEST(NodePool, IsOffExactlyWhenTheSanitizerRunsOrTheEnvironmentSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
  constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
  constexpr bool kSanitized = false;
#endif
  const char* env = std::getenv("MODAL_NODE_CACHE");
  const bool switchedOff = env != nullptr && std::string(env) == "off";
  EXPECT_EQ(nodeCacheOn(), !kSanitized && !switchedOff);
  IntList::releaseCachedNodes();
  countDown(10);
  EXPECT_EQ(IntList::cachedNodes(), nodeCacheOn() ? 10U : 0U);
}

TEST(NodePool, DroppedNodesServeTheNextLists) {
  if (!nodeCacheOn()) GTEST_SKIP() << "the cache is off";
  IntList::releaseCachedNodes();
  countDown(1000);  // made and dropped at once
  EXPECT_EQ(IntList::cachedNodes(), 1000U);
  const long live = liveBlocks.load();
  IntList again = countDown(600);
  EXPECT_EQ(liveBlocks.load(), live);  // no new block: all 600 came from the cache
  EXPECT_EQ(IntList::cachedNodes(), 400U);
  EXPECT_EQ(again.size(), 600);
  EXPECT_EQ(again.head(), 599);
  IntList::releaseCachedNodes();
  EXPECT_EQ(IntList::cachedNodes(), 0U);
  EXPECT_LE(liveBlocks.load(), live - 400);  // the cached blocks went back
  EXPECT_EQ(toVector(again.tail().tail()).front(), 597);
}

TEST(NodePool, KeepsNoMoreThanItsLimit) {
  if (!nodeCacheOn()) GTEST_SKIP() << "the cache is off";
  IntList::releaseCachedNodes();
  const std::size_t limit = IntList::cachedNodesLimit();
  const long before = liveBlocks.load();
  countDown(static_cast<int>(limit) + 100);
  EXPECT_EQ(IntList::cachedNodes(), limit);
  // The nodes past the limit went back; what stays is the cached blocks and
  // at most one block that lists their addresses.
  EXPECT_LE(liveBlocks.load() - before, static_cast<long>(limit) + 1);
  IntList::releaseCachedNodes();
  EXPECT_EQ(liveBlocks.load(), before);
}

TEST(NodePool, LargeBlocksKeepToTheLimitInBytes) {
  if (!nodeCacheOn()) GTEST_SKIP() << "the cache is off";
  using BigPool = NodePool<std::size_t{1} << 20>;
  static_assert(BigPool::kLimit == 8);
  std::vector<void*> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(BigPool::take());
  for (void* b : blocks) BigPool::give(b);
  EXPECT_EQ(BigPool::cached(), 8U);
  BigPool::release();
}

// Thread-local objects made before a thread's first node are destroyed after
// its cache went back: what they drop or make then must go to the general
// allocator, not into a cache that nobody will give back.
struct MakesAListWhenDestroyed {
  ~MakesAListWhenDestroyed() { countDown(100); }
};

TEST(NodePool, ListsDroppedAfterTheCacheWentBackAreFreed) {
  const long live = liveBlocks.load();
  onThread([] {
    static thread_local IntList early;
    static thread_local MakesAListWhenDestroyed late;
    (void)late;
    early = countDown(100);  // the thread's first node: its cache opens here
    countDown(10);
  });
  EXPECT_EQ(liveBlocks.load(), live);
}

TEST(NodePool, AThreadThatOnlyFreesKeepsNothing) {
  IntList made = countDown(500);
  const long live = liveBlocks.load();
  onThread([list = std::move(made)]() mutable {
    list = IntList();
    EXPECT_EQ(IntList::cachedNodes(), 0U);
  });
  EXPECT_EQ(liveBlocks.load(), live - 500);
}

TEST(NodePool, AThreadGivesItsCacheBackWhenItEnds) {
  const long live = liveBlocks.load();
  onThread([] {
    countDown(3000);
    IntList kept = countDown(10);
    EXPECT_EQ(IntList::cachedNodes(), nodeCacheOn() ? 2990U : 0U);
  });
  EXPECT_EQ(liveBlocks.load(), live);
}

// An element whose move raises on demand: cons must not lose the node's block.
struct Fragile {
  static inline bool failMoves = false;
  int value = 0;
  explicit Fragile(int v) : value(v) {}
  Fragile(const Fragile&) = default;
  Fragile(Fragile&& other) : value(other.value) {
    if (failMoves) throw std::runtime_error("move failed");
  }
  Fragile& operator=(const Fragile&) = default;
  Fragile& operator=(Fragile&&) = default;
  ~Fragile() = default;
};

TEST(NodePool, AnElementThatFailsToMoveLosesNoBlock) {
  cons(Fragile(0), List<Fragile>());  // opens the cache, so that it keeps what it is given
  List<Fragile> list = cons(Fragile(1), List<Fragile>());
  const long live = liveBlocks.load();
  const std::size_t cached = List<Fragile>::cachedNodes();
  Fragile::failMoves = true;
  EXPECT_THROW(List<Fragile>::cons(Fragile(2), list), std::runtime_error);
  Fragile::failMoves = false;
  EXPECT_EQ(liveBlocks.load() - static_cast<long>(List<Fragile>::cachedNodes()),
            live - static_cast<long>(cached));
  EXPECT_EQ(list.head().value, 1);
  EXPECT_EQ(list.size(), 1);
}

// The caches of small blocks by size, which the storages of short strings
// come from.
TEST(SizedBlocks, AFreedBlockServesTheNextOfItsSizeOnly) {
  if (!nodeCacheOn()) GTEST_SKIP() << "the cache is off";
  releaseCachedSizedBlocks();
  void* first = takeSizedBlock(100);
  giveSizedBlock(first, 100);
  EXPECT_EQ(cachedSizedBlocks(100), 1U);
  const long live = liveBlocks.load();
  // 97 to 104 bytes share a size; 105 is the next one.
  void* again = takeSizedBlock(97);
  EXPECT_EQ(again, first);
  EXPECT_EQ(liveBlocks.load(), live);
  void* other = takeSizedBlock(105);
  EXPECT_NE(other, first);
  EXPECT_EQ(liveBlocks.load(), live + 1);
  giveSizedBlock(again, 97);
  giveSizedBlock(other, 105);
  EXPECT_EQ(cachedSizedBlocks(104), 1U);
  EXPECT_EQ(cachedSizedBlocks(120), 1U);
  releaseCachedSizedBlocks();
  EXPECT_EQ(cachedSizedBlocks(100), 0U);
  EXPECT_LE(liveBlocks.load(), live - 1);  // both went back
}

TEST(SizedBlocks, LargeBlocksAreNotCachedAndEachSizeKeepsToItsLimit) {
  if (!nodeCacheOn()) GTEST_SKIP() << "the cache is off";
  releaseCachedSizedBlocks();
  const std::size_t limit = kSizedCacheBytes / kSizedBlockMax;
  std::vector<void*> blocks;
  blocks.reserve(limit + 10);
  const long live = liveBlocks.load();
  giveSizedBlock(takeSizedBlock(kSizedBlockMax + 1), kSizedBlockMax + 1);
  EXPECT_EQ(liveBlocks.load(), live);
  EXPECT_EQ(cachedSizedBlocks(kSizedBlockMax + 1), 0U);
  for (std::size_t i = 0; i < limit + 10; ++i) blocks.push_back(takeSizedBlock(kSizedBlockMax));
  for (void* b : blocks) giveSizedBlock(b, kSizedBlockMax);
  EXPECT_EQ(cachedSizedBlocks(kSizedBlockMax), limit);
  releaseCachedSizedBlocks();
  EXPECT_EQ(liveBlocks.load(), live);
}

struct CountedHead {
  CountedHead(int32_t n, bool lie) : capacity(lie ? n + 1 : n) {}
  static constexpr bool kCountsElements = true;
  int32_t capacity;
};
using CountedBlock = SharedBlock<CountedHead, char>;

TEST(SizedBlocks, ABlockWhoseHeadCountsItsElementsGoesBackToItsSize) {
  const long live = liveBlocks.load();
  onThread([] {
    CountedBlock block = CountedBlock::make(150, 150, false);
    CountedBlock copy = block;
    block = CountedBlock();
    EXPECT_EQ(cachedSizedBlocks(166), 0U);  // the copy still holds it
    copy = CountedBlock();
    EXPECT_EQ(cachedSizedBlocks(166), nodeCacheOn() ? 1U : 0U);
    // A head that claims another length would send the block back to the
    // wrong size: it is refused, and its block goes back.
    EXPECT_THROW(CountedBlock::make(150, 150, true), FailError);
  });
  EXPECT_EQ(liveBlocks.load(), live);  // the thread's caches went back at its end
}

// Threads copy, extend and drop lists that share one chain; a count dropped
// or freed once too often shows up as a wrong element or, under the address
// sanitizer, as a use of freed memory.
TEST(List, ThreadsSharingAChainKeepItIntact) {
  const IntList shared = countDown(2000);
  const long live = liveBlocks.load();
  std::thread threads[4];
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads[t] = std::thread([&shared, &wrong, t] {
      for (int round = 0; round < 200; ++round) {
        IntList mine = shared;
        for (int k = 0; k < 50; ++k) mine = cons(t * 1000 + k, std::move(mine));
        IntList rest = mine;
        for (int k = 0; k < 50; ++k) rest = rest.tail();
        if (!rest.sameNodes(shared) || rest.head() != 1999) wrong.fetch_add(1);
        IntList copy = rest.tail();
        rest = IntList();
        mine = IntList();
        if (copy.head() != 1998) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(shared.size(), 2000);
  EXPECT_EQ(liveBlocks.load(), live);  // every thread's cache went back at its end
}

TEST(List, FromTakesTheRestOfAWalk) {
  const IntList list = countDown(5);  // 4 3 2 1 0
  auto it = list.begin();
  ++it;
  ++it;
  const IntList rest = list.from(it);
  EXPECT_EQ(toVector(rest), (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(rest.sameNodes(list.tail().tail()));
  EXPECT_TRUE(list.from(list.end()).empty());
}

}  // namespace
}  // namespace modal
