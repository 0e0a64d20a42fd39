// AppendStack<T>: a persistent stack whose elements sit in shared chunks
// that are only ever appended to.
//
// A stack is a chunk and the number of its elements that belong to the
// stack; the elements below come from the chunk's predecessor. Pushing onto
// a stack whose top is the last element written into its chunk writes the
// new element into the next free slot of the same chunk, so a long run of
// pushes costs one allocation per chunk instead of one per element, and an
// element costs sizeof(T) plus a share of its chunk's header.
//
// The rule that keeps every value immutable is the one of the append-only
// byte storage: a chunk's used count only grows, by an atomic claim that
// succeeds for exactly one of the stacks whose top is the last used slot;
// the claimer constructs the element before the new stack exists, and each
// stack reads only the slots below its own count. A stack that loses the
// claim, or pushes onto an older top, starts a new chunk. Slots above a
// stack's count may hold elements of other stacks; they live as long as the
// chunk, so elements popped and then pushed over stay held until the
// elements below them are dropped too.
//
// Copying is one atomic increment. Dropping the last stack of a chain frees
// its chunks in a loop, never by recursion.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "modal/base/checked.hpp"
#include "modal/base/shared.hpp"

namespace modal {

template <class T>
class AppendStack {
  static_assert(std::is_nothrow_move_constructible_v<T>,
                "an element is constructed after its slot is claimed");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  struct Chunk {
    std::atomic<std::size_t> refs{1};
    Chunk* prev = nullptr;  // owned: one reference held by this chunk
    int64_t below = 0;      // elements of the stacks under this chunk
    int32_t prevCount = 0;  // elements of prev that lie under this chunk
    int32_t capacity = 0;
    std::atomic<int32_t> used{0};  // constructed slots; only grows
  };
  static constexpr std::size_t kSlotsAt =
      (sizeof(Chunk) + alignof(T) - 1) / alignof(T) * alignof(T);
  // A run of pushes doubles its chunks up to this many slots; a push that
  // starts a branch gets the smallest chunk, as branches are mostly short.
  static constexpr int32_t kFirstCapacity = 4;
  static constexpr int32_t kMaxCapacity = 64;

 public:
  /// The empty stack; allocates nothing.
  AppendStack() noexcept = default;
  AppendStack(const AppendStack& other) noexcept
      : chunk_(acquire(other.chunk_)), count_(other.count_) {}
  AppendStack(AppendStack&& other) noexcept
      : chunk_(std::exchange(other.chunk_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  AppendStack& operator=(const AppendStack& other) noexcept {
    if (this != &other) {
      release(std::exchange(chunk_, acquire(other.chunk_)));
      count_ = other.count_;
    }
    return *this;
  }
  AppendStack& operator=(AppendStack&& other) noexcept {
    if (this != &other) {
      release(std::exchange(chunk_, std::exchange(other.chunk_, nullptr)));
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  ~AppendStack() { release(chunk_); }

  /// True when the stack holds no element.
  bool empty() const noexcept { return chunk_ == nullptr; }
  /// The number of elements.
  int64_t size() const noexcept { return chunk_ == nullptr ? 0 : chunk_->below + count_; }
  /// The element on top; raises SubscriptError when empty.
  const T& top() const {
    if (chunk_ == nullptr) throwSubscript();
    return slots(chunk_)[count_ - 1];
  }
  /// The stack without its top, sharing every chunk; raises SubscriptError
  /// when empty.
  AppendStack pop() const {
    if (chunk_ == nullptr) throwSubscript();
    if (count_ > 1) return AppendStack(acquire(chunk_), count_ - 1);
    return AppendStack(acquire(chunk_->prev), chunk_->prevCount);
  }
  /// The stack with `value` on top; this one stays as it was. Amortised
  /// O(1): a new chunk only when the claim of the next slot fails.
  AppendStack push(T value) const& {
    if (claimNext()) {
      ::new (static_cast<void*>(slots(chunk_) + count_)) T(std::move(value));
      return AppendStack(acquire(chunk_), count_ + 1);
    }
    return pushOnNewChunk(std::move(value));
  }
  /// The same on a stack given up: the result takes over its reference.
  AppendStack push(T value) && {
    if (claimNext()) {
      ::new (static_cast<void*>(slots(chunk_) + count_)) T(std::move(value));
      ++count_;
      return std::move(*this);
    }
    return pushOnNewChunk(std::move(value));
  }

 private:
  AppendStack(Chunk* chunk, int32_t count) noexcept : chunk_(chunk), count_(count) {}

  // Claims the slot after the top in its chunk; false when the chunk is
  // full or the slot is taken (by this stack's own elements popped and
  // pushed over, or by another stack).
  bool claimNext() const noexcept {
    if (chunk_ == nullptr || count_ >= chunk_->capacity) return false;
    int32_t expected = count_;
    return chunk_->used.load(std::memory_order_relaxed) == count_ &&
           chunk_->used.compare_exchange_strong(expected, count_ + 1, std::memory_order_acq_rel);
  }

  AppendStack pushOnNewChunk(T value) const {
    int32_t capacity = kFirstCapacity;
    if (chunk_ != nullptr && count_ == chunk_->capacity) {
      capacity = chunk_->capacity < kMaxCapacity / 2 ? chunk_->capacity * 2 : kMaxCapacity;
    }
    Chunk* c = allocate(capacity);
    c->prev = acquire(chunk_);
    c->prevCount = count_;
    c->below = size();
    ::new (static_cast<void*>(slots(c))) T(std::move(value));
    c->used.store(1, std::memory_order_relaxed);
    return AppendStack(c, 1);
  }

  static T* slots(Chunk* c) noexcept {
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(c) + kSlotsAt));
  }

  static Chunk* allocate(int32_t capacity) {
    void* room = ::operator new(kSlotsAt + sizeof(T) * static_cast<std::size_t>(capacity));
    Chunk* c = ::new (room) Chunk();
    c->capacity = capacity;
    return c;
  }

  static Chunk* acquire(Chunk* c) noexcept {
    if (c != nullptr) c->refs.fetch_add(1, std::memory_order_relaxed);
    return c;
  }

  // Frees the chunks that this was the last reference of, newest first, in
  // a loop: each freed chunk drops its reference to the one before it.
  static void release(Chunk* c) noexcept {
    while (c != nullptr && dropReference(c->refs)) {
      Chunk* prev = c->prev;
      T* s = slots(c);
      for (int32_t i = c->used.load(std::memory_order_acquire); i > 0; --i) s[i - 1].~T();
      c->~Chunk();
      ::operator delete(static_cast<void*>(c));
      c = prev;
    }
  }

  Chunk* chunk_ = nullptr;
  int32_t count_ = 0;  // elements of chunk_ in this stack; >= 1 unless empty
};

}  // namespace modal
