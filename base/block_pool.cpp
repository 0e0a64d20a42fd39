#include "modal/base/block_pool.hpp"

#include <new>
#include <utility>

#include "modal/base/node_pool.hpp"

namespace modal {

namespace {

// The sizes are a multiple of the step plus half of it (24, 40, 56, ...):
// a general allocator that puts a header of a word before each block and
// rounds the two up to a multiple of 16 serves exactly those, so that the
// rounding here adds nothing to its own.
constexpr std::size_t kSmallest = kSizedBlockStep + kSizedBlockStep / 2;
constexpr std::size_t kClasses = (kSizedBlockMax - kSmallest) / kSizedBlockStep + 1;
static_assert((kSizedBlockMax - kSmallest) % kSizedBlockStep == 0);

template <std::size_t Class>
using SizedPool = NodePool<kSmallest + kSizedBlockStep * Class, kSizedCacheBytes>;

// The pool of each size, as tables indexed by the size's class.
template <std::size_t... Classes>
struct Pools {
  static constexpr void* (*take[])() = {&SizedPool<Classes>::take...};
  static constexpr void (*give[])(void*) noexcept = {&SizedPool<Classes>::give...};
  static constexpr void (*release[])() noexcept = {&SizedPool<Classes>::release...};
  static constexpr std::size_t (*cached[])() noexcept = {&SizedPool<Classes>::cached...};
};

template <std::size_t... Classes>
constexpr Pools<Classes...> poolsOf(std::index_sequence<Classes...> /*classes*/) {
  return {};
}

using AllPools = decltype(poolsOf(std::make_index_sequence<kClasses>()));

// The class of a cached size, or kClasses for one that is not cached.
std::size_t classOf(std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > kSizedBlockMax) return kClasses;
  return bytes <= kSmallest ? 0 : (bytes - kSmallest + kSizedBlockStep - 1) / kSizedBlockStep;
}

}  // namespace

void* takeSizedBlock(std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  return c == kClasses ? ::operator new(bytes) : AllPools::take[c]();
}

void giveSizedBlock(void* block, std::size_t bytes) noexcept {
  const std::size_t c = classOf(bytes);
  if (c == kClasses) {
    ::operator delete(block);
  } else {
    AllPools::give[c](block);
  }
}

void releaseCachedSizedBlocks() noexcept {
  for (std::size_t c = 0; c < kClasses; ++c) AllPools::release[c]();
}

std::size_t cachedSizedBlocks(std::size_t bytes) noexcept {
  const std::size_t c = classOf(bytes);
  return c == kClasses ? 0 : AllPools::cached[c]();
}

}  // namespace modal
