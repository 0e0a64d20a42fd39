// SharedBlock<Head, T>: a handle to one heap block that holds a reference
// count, a Head and an array of T, in that order.
//
// One pointer wide (Shared<T> is one with an empty array), and the array
// lies in the block itself: the address of element i is the handle plus a
// constant plus i, known without reading the block. So a reader that holds many handles (a leaf of
// pieces) can ask for the elements of the next ones before it needs them,
// with no load in between. The elements are plain bytes or numbers (trivially
// copyable, never destroyed); the block is freed with the last handle (see
// dropReference). A Head that records the array's length (see
// HeadCountsElements) lets a small block come from, and go back to, the
// thread's cache of blocks of its size (block_pool.hpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "modal/base/block_pool.hpp"
#include "modal/base/errors.hpp"

namespace modal {

/// True for a Head whose `capacity` is the number of elements in its block:
/// it says so with `static constexpr bool kCountsElements = true`.
template <class Head>
concept HeadCountsElements = requires {
  requires Head::kCountsElements;
  requires std::is_integral_v<decltype(std::declval<const Head&>().capacity)>;
};

/// Drops the caller's reference from `refs`; true when it was the last one,
/// and the value may be freed. A count of 1 seen here is the caller's own
/// reference: no other handle exists that could copy it meanwhile, so the
/// read-modify-write is left out (the acquire load orders the free after
/// every earlier release by other threads).
inline bool dropReference(std::atomic<std::size_t>& refs) noexcept {
  return refs.load(std::memory_order_acquire) == 1 ||
         refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

template <class Head, class T>
class SharedBlock {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the elements are never constructed or destroyed one by one");

  struct Block {
    template <class... Args>
    explicit Block(Args&&... args) : head(std::forward<Args>(args)...) {}
    std::atomic<std::size_t> refs{1};
    [[no_unique_address]] Head head;
  };

  // Where the array starts, from the block's start.
  static constexpr std::size_t kArrayAt =
      (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                alignof(Block) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  /// No block.
  SharedBlock() noexcept = default;

  /// A new block of `n` elements, left uninitialised, whose head is made
  /// from `args`; this is its only handle.
  template <class... Args>
  static SharedBlock make(std::size_t n, Args&&... args) {
    const std::size_t bytes = kArrayAt + n * sizeof(T);
    void* room = HeadCountsElements<Head> ? takeSizedBlock(bytes) : ::operator new(bytes);
    try {
      Block* block = new (room) Block(std::forward<Args>(args)...);
      if constexpr (HeadCountsElements<Head>) {
        // The release reads the size back from the head.
        if (static_cast<std::size_t>(block->head.capacity) != n) {
          block->~Block();
          throw FailError("SharedBlock: the head's capacity is not the block's length");
        }
      }
      return SharedBlock(block);
    } catch (...) {
      freeRoom(room, bytes);
      throw;
    }
  }

  SharedBlock(const SharedBlock& other) noexcept : block_(acquire(other.block_)) {}
  SharedBlock(SharedBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedBlock& operator=(const SharedBlock& other) noexcept {
    if (this != &other) release(std::exchange(block_, acquire(other.block_)));
    return *this;
  }
  SharedBlock& operator=(SharedBlock&& other) noexcept {
    if (this != &other) release(std::exchange(block_, std::exchange(other.block_, nullptr)));
    return *this;
  }
  ~SharedBlock() { release(block_); }

  /// The head; only when there is a block. Whoever shares the block decides
  /// what of it may change (see Str's used end).
  Head& head() const noexcept { return block_->head; }
  /// The first element; only when there is a block. Computed from the
  /// handle alone: reads nothing.
  T* data() const noexcept {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(block_) + kArrayAt);
  }

  /// True when there is a block.
  explicit operator bool() const noexcept { return block_ != nullptr; }

  /// True when both handles share one block (or neither has one).
  friend bool operator==(const SharedBlock& a, const SharedBlock& b) noexcept {
    return a.block_ == b.block_;
  }

 private:
  explicit SharedBlock(Block* block) noexcept : block_(block) {}

  static Block* acquire(Block* block) noexcept {
    if (block != nullptr) block->refs.fetch_add(1, std::memory_order_relaxed);
    return block;
  }

  static void release(Block* block) noexcept {
    if (block != nullptr && dropReference(block->refs)) {
      std::size_t bytes = 0;
      if constexpr (HeadCountsElements<Head>) {
        bytes = kArrayAt + static_cast<std::size_t>(block->head.capacity) * sizeof(T);
      }
      block->~Block();
      freeRoom(block, bytes);
    }
  }

  // `bytes`: the block's size, for a Head that counts its elements.
  static void freeRoom(void* room, std::size_t bytes) noexcept {
    if constexpr (HeadCountsElements<Head>) {
      giveSizedBlock(room, bytes);
    } else {
      ::operator delete(room);
    }
  }

  Block* block_ = nullptr;
};

}  // namespace modal
