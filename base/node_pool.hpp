// NodePool<Size>: a per-thread cache of freed blocks of one size, for the
// nodes of the persistent structures (tree nodes, the gap's edge blocks,
// list nodes).
//
// An edit makes a few small nodes and dropping a state frees them again;
// taking those blocks from the general allocator each time costs more than
// the copy itself, and its cost depends on what the heap went through
// before. The pool keeps the blocks a thread frees (up to kPoolCacheBytes
// per block size) and hands them out again, last freed first, without a
// lock: a block freed on one thread is simply reused by that one. Handing
// out a block asks for the lines of the one to go out next, which may have
// left the processor's caches since it was freed.
//
// A thread opens its cache with the first block it takes, and gives the
// cached blocks back to the general allocator when it ends (releaseCachedNodes
// does so at any time). From then on the cache stays closed: blocks freed by
// thread-local objects destroyed after that point, or by static objects
// destroyed at exit, go straight to the general allocator. (If the main
// thread takes its very first block during the destruction of static
// objects, after its thread-local objects are gone, what it caches then is
// not given back before the process ends.)
//
// The cache is off in a process that runs the address sanitizer, so that it
// keeps finding a use of a freed node, and in a process started with the
// environment variable MODAL_NODE_CACHE=off, for memory checkers that look
// for the same. Both are decided once per process, at run time, in one
// compiled file (node_pool.cpp): this header reads no sanitizer macro, so
// code built with and without a sanitizer sees the same inline functions
// and can be linked together.
#pragma once

#include <cstddef>
#include <new>

namespace modal {

/// The most a thread keeps cached for one block size, in bytes.
inline constexpr std::size_t kPoolCacheBytes = std::size_t{8} << 20;

/// True when this process caches freed nodes: no address sanitizer runs in
/// it (whatever the code that calls this was built with), and the
/// environment does not hold MODAL_NODE_CACHE=off. Read once.
bool nodeCacheOn() noexcept;

namespace detail {

// One thread's cache for one block size: a stack of the cached blocks'
// addresses. Taking a block reads only this stack, never the block itself,
// whose memory may have left the processor's caches long ago. Trivially
// destructible, so that it stays usable while the thread's other
// thread-local objects are destroyed.
struct PoolCache {
  void** slots = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
  bool open = false;    // the thread registered its end-of-thread flush
  bool closed = false;  // that flush ran: nothing may be cached any more

  // Room for one more address, growing the stack up to `limit` entries;
  // false when it is full or cannot grow.
  bool makeRoom(std::size_t limit) noexcept {
    if (count < capacity) return true;
    if (capacity >= limit) return false;
    const std::size_t first = limit < 256 ? limit : 256;
    const std::size_t grown = capacity == 0 ? first : (capacity < limit / 2 ? capacity * 2 : limit);
    auto* more = static_cast<void**>(::operator new(grown * sizeof(void*), std::nothrow));
    if (more == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) more[i] = slots[i];
    ::operator delete(slots);
    slots = more;
    capacity = grown;
    return true;
  }

  // Gives every cached block and the stack back to the general allocator.
  void flush() noexcept {
    for (std::size_t i = 0; i < count; ++i) ::operator delete(slots[i]);
    ::operator delete(slots);
    slots = nullptr;
    count = 0;
    capacity = 0;
  }
};

}  // namespace detail

/// `CacheBytes`: the most a thread keeps cached for this size, in bytes.
template <std::size_t Size, std::size_t CacheBytes = kPoolCacheBytes>
class NodePool {
 public:
  /// A block of Size bytes, aligned for any ordinary type.
  static void* take() {
    detail::PoolCache& c = cache_;
    if (c.count > 0) {
      void* block = c.slots[--c.count];
      // The next block given out may have left the processor's caches long
      // ago: ask for its lines now, for writing, so that the next node made
      // does not wait for them. Of a larger block (a storage that a copy
      // fills in order) only the first kPrefetchBytes, its head and what is
      // written first.
      if (c.count > 0) {
        const char* next = static_cast<const char*>(c.slots[c.count - 1]);
        for (std::size_t at = 0; at < Size && at < kPrefetchBytes; at += 64) {
          __builtin_prefetch(next + at, 1);
        }
      }
      return block;
    }
    if (!c.open && !c.closed) openCache();
    return ::operator new(Size);
  }

  /// Takes back a block that take() gave out (on any thread).
  static void give(void* p) noexcept {
    detail::PoolCache& c = cache_;
    // Only a thread that takes blocks keeps them: one that only frees what
    // others made would hold them for nobody. A cache that is off never
    // opens.
    if (c.open && c.makeRoom(kLimit)) {
      c.slots[c.count++] = p;
      return;
    }
    ::operator delete(p);
  }

  /// Gives the calling thread's cached blocks back to the general allocator.
  static void release() noexcept { cache_.flush(); }

  /// The number of blocks the calling thread holds cached.
  static std::size_t cached() noexcept { return cache_.count; }

  /// The most blocks a thread keeps cached.
  static constexpr std::size_t kLimit = CacheBytes / Size;
  /// How much of the next block take() asks for ahead.
  static constexpr std::size_t kPrefetchBytes = 256;

 private:
  // Flushes the cache when the thread ends, and closes it for good.
  struct Closer {
    ~Closer() {
      cache_.flush();
      cache_.open = false;
      cache_.closed = true;
    }
  };

  static void openCache() {
    if (!nodeCacheOn()) {
      cache_.closed = true;
      return;
    }
    static thread_local Closer closer;
    (void)closer;
    cache_.open = true;
  }

  static inline thread_local constinit detail::PoolCache cache_{};
};

}  // namespace modal
