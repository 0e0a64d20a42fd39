/*
 * Replaces the program's global operator new and delete with versions over malloc, posix_memalign
 * and free that keep two process-wide totals while a flag is on. A CountingWindow zeroes the
 * totals and raises the flag when made, and lowers it when destroyed; its readers return the
 * totals as they stand. Emptying the per-thread caches is a separate call that the user of a
 * window has to place.
 */
#include "bench/counting_allocator.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "modal/base/block_pool.hpp"
#include "modal/base/list.hpp"
#include "modal/buffer/piece_tree.hpp"
#include "modal/normal/editor_state.hpp"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gAllocations{0};

// Runs after an allocation but before a free, because malloc_usable_size needs a live block. A
// block that is older than the window and freed inside it still subtracts, so the live total can
// fall below zero.
void count(void* p, int64_t sign) {
  if (gCounting.load(std::memory_order_relaxed)) {
    gLiveBytes.fetch_add(sign * static_cast<int64_t>(malloc_usable_size(p)),
                         std::memory_order_relaxed);
    if (sign > 0) gAllocations.fetch_add(1, std::memory_order_relaxed);
  }
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would read as out of memory here.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  count(p, 1);
  return p;
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  void* p = nullptr;
  const auto a = static_cast<std::size_t>(align);
  // posix_memalign refuses an alignment smaller than a pointer: with 8-byte pointers, 4 is raised
  // to 8.
  if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) != 0) {
    throw std::bad_alloc();
  }
  count(p, 1);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  count(p, -1);
  std::free(p);
}

}  // namespace

namespace modal::bench {

void releaseProjectCaches() {
  List<Piece>::releaseCachedNodes();
  List<EditorState>::releaseCachedNodes();
  detail::releaseCachedTreeNodes();
  releaseCachedSizedBlocks();
}

CountingWindow::CountingWindow() {
  // Zeroed before the flag goes up, so that nothing counted in this window is wiped.
  gLiveBytes.store(0, std::memory_order_relaxed);
  gAllocations.store(0, std::memory_order_relaxed);
  gCounting.store(true, std::memory_order_relaxed);
}

CountingWindow::~CountingWindow() {
  gCounting.store(false, std::memory_order_relaxed);
}

int64_t CountingWindow::liveBytes() const {
  return gLiveBytes.load(std::memory_order_relaxed);
}

int64_t CountingWindow::allocations() const {
  return gAllocations.load(std::memory_order_relaxed);
}

}  // namespace modal::bench

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}

void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
// The size passed in is not needed: release asks malloc for the same usable size that was added.
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
// Blocks from posix_memalign go back through free like the others.
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
