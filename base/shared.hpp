// Shared<T>: a handle to an immutable T, shared by a reference count kept
// next to the value.
//
// One pointer wide, so that the slices that hold one (a piece's bytes, its
// line breaks) stay small, and a copy is one atomic increment. The value is
// freed with the last handle (see dropReference).
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace modal {

/// Drops the caller's reference from `refs`; true when it was the last one,
/// and the value may be freed. A count of 1 seen here is the caller's own
/// reference: no other handle exists that could copy it meanwhile, so the
/// read-modify-write is left out (the acquire load orders the free after
/// every earlier release by other threads).
inline bool dropReference(std::atomic<std::size_t>& refs) noexcept {
  return refs.load(std::memory_order_acquire) == 1 ||
         refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

template <class T>
class Shared {
  struct Box {
    template <class... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::size_t> refs{1};
    const T value;
  };

 public:
  /// No value.
  Shared() noexcept = default;

  /// A new value made from `args`, with this as its only handle.
  template <class... Args>
  static Shared make(Args&&... args) {
    return Shared(new Box(std::forward<Args>(args)...));
  }

  Shared(const Shared& other) noexcept : box_(acquire(other.box_)) {}
  Shared(Shared&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Shared& operator=(const Shared& other) noexcept {
    if (this != &other) release(std::exchange(box_, acquire(other.box_)));
    return *this;
  }
  Shared& operator=(Shared&& other) noexcept {
    if (this != &other) release(std::exchange(box_, std::exchange(other.box_, nullptr)));
    return *this;
  }
  ~Shared() { release(box_); }

  /// The value; only when there is one.
  const T& operator*() const noexcept { return box_->value; }
  const T* operator->() const noexcept { return &box_->value; }

  /// True when there is a value.
  explicit operator bool() const noexcept { return box_ != nullptr; }

  /// True when both handles share one value (or neither has one).
  friend bool operator==(const Shared& a, const Shared& b) noexcept { return a.box_ == b.box_; }

 private:
  explicit Shared(Box* box) noexcept : box_(box) {}

  static Box* acquire(Box* box) noexcept {
    if (box != nullptr) box->refs.fetch_add(1, std::memory_order_relaxed);
    return box;
  }

  static void release(Box* box) noexcept {
    if (box != nullptr && dropReference(box->refs)) delete box;
  }

  Box* box_ = nullptr;
};

}  // namespace modal
