// Shared<T>: a handle to an immutable T, shared by a reference count kept
// next to the value.
//
// One pointer wide, so that the handles that hold one stay small, and a copy
// is one atomic increment. The value is freed with the last handle (see
// dropReference): a SharedBlock whose head is the value and whose array is
// empty.
#pragma once

#include <utility>

#include "modal/base/shared_block.hpp"

namespace modal {

template <class T>
class Shared {
  using Block = SharedBlock<const T, char>;

 public:
  /// No value.
  Shared() noexcept = default;

  /// A new value made from `args`, with this as its only handle.
  template <class... Args>
  static Shared make(Args&&... args) {
    return Shared(Block::make(0, std::forward<Args>(args)...));
  }

  /// The value; only when there is one.
  const T& operator*() const noexcept { return block_.head(); }
  const T* operator->() const noexcept { return &block_.head(); }

  /// True when there is a value.
  explicit operator bool() const noexcept { return static_cast<bool>(block_); }

  /// True when both handles share one value (or neither has one).
  friend bool operator==(const Shared& a, const Shared& b) noexcept { return a.block_ == b.block_; }

 private:
  explicit Shared(Block block) noexcept : block_(std::move(block)) {}

  Block block_;
};

}  // namespace modal
