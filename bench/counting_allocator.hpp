// Counts the bytes that operator new hands out and operator delete takes
// back while a CountingWindow is open; the global operator new and delete
// of this executable are replaced for that. Outside a window they cost what
// malloc and free cost, so the timed benchmarks are not slowed down.
#pragma once

#include <cstdint>

namespace modal::bench {

/// While it lives, every block allocated or freed through operator new and
/// delete is counted at the allocator's usable size of the block (what the
/// block really occupies, less the allocator's own header). Not nested.
/// Gives every block that the project's per-thread caches hold (list and
/// tree nodes, edge blocks, small storages) back to the general allocator.
/// Before a window opens, so that the values made in it take new blocks,
/// which it counts; and before the window reads its count, so that it counts
/// what the values hold and not the blocks freed meanwhile, which a cache
/// keeps where the general allocator would take them back.
void releaseProjectCaches();

class CountingWindow {
 public:
  CountingWindow();
  ~CountingWindow();
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  /// Bytes allocated minus bytes freed since the window opened: how much
  /// more memory the blocks of operator new now occupy.
  int64_t liveBytes() const;
  /// Blocks allocated since the window opened.
  int64_t allocations() const;
};

}  // namespace modal::bench
