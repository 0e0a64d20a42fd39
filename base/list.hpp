// List<T>: a persistent, immutable singly linked list.
//
// A List is one pointer to a shared node; copying it shares the whole chain.
// Nodes never change once they are linked, so every list that reaches a node
// sees the same elements forever. Releasing the last handle of a chain frees
// its nodes in a loop, never by recursion, so dropping a list of ten million
// elements uses constant stack. Nodes come from a per-thread NodePool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/base/node_pool.hpp"
#include "modal/base/shared.hpp"

namespace modal {

template <class T>
class ListBuilder;

template <class T>
class List {
  struct Node {
    template <class... Args>
    explicit Node(Node* tail, Args&&... args) : value(std::forward<Args>(args)...), next(tail) {}
    mutable std::atomic<std::size_t> refs{1};
    T value;
    Node* next;  // owned: one reference held by this node
  };

 public:
  using value_type = T;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    iterator() = default;
    reference operator*() const { return node_->value; }
    pointer operator->() const { return &node_->value; }
    iterator& operator++() {
      node_ = node_->next;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      node_ = node_->next;
      return old;
    }
    friend bool operator==(iterator a, iterator b) { return a.node_ == b.node_; }

   private:
    friend class List;
    explicit iterator(Node* node) : node_(node) {}
    Node* node_ = nullptr;
  };
  using const_iterator = iterator;

  /// The empty list.
  List() noexcept = default;
  List(std::initializer_list<T> values) : List(fromRange(values.begin(), values.end())) {}
  List(const List& other) noexcept : head_(acquire(other.head_)) {}
  List(List&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
  List& operator=(const List& other) noexcept {
    if (this != &other) release(std::exchange(head_, acquire(other.head_)));
    return *this;
  }
  List& operator=(List&& other) noexcept {
    if (this != &other) release(std::exchange(head_, std::exchange(other.head_, nullptr)));
    return *this;
  }
  ~List() { release(head_); }

  /// A list of `value` in front of `tail`; `tail` is shared, not copied.
  static List cons(T value, List tail) {
    Node* node = link(std::move(value), tail.head_);
    tail.head_ = nullptr;  // the node took over tail's reference
    return List(node);
  }

  /// The elements of [first, last) in that order.
  template <class It>
  static List fromRange(It first, It last) {
    std::vector<T> values(first, last);
    List out;
    for (auto it = values.rbegin(); it != values.rend(); ++it)
      out = cons(std::move(*it), std::move(out));
    return out;
  }

  /// True when the list holds no element.
  bool empty() const noexcept { return head_ == nullptr; }

  /// The first element; raises SubscriptError on the empty list.
  const T& head() const {
    if (head_ == nullptr) throwSubscript();
    return head_->value;
  }

  /// The list without its first element, sharing its nodes; raises
  /// SubscriptError on the empty list.
  List tail() const {
    if (head_ == nullptr) throwSubscript();
    return List(acquire(head_->next));
  }

  /// The number of elements (walks the list); raises SizeError beyond int32_t.
  int32_t size() const {
    std::size_t n = 0;
    for (const Node* node = head_; node != nullptr; node = node->next) ++n;
    return lengthOf(n);
  }

  /// The elements in the opposite order, in new nodes.
  List reverse() const {
    List out;
    for (const T& value : *this) out = cons(value, std::move(out));
    return out;
  }

  /// The element at position i, walking from the head; raises SubscriptError
  /// outside 0 .. size() - 1.
  const T& at(int32_t i) const {
    if (i < 0) throwSubscript();
    const Node* node = head_;
    for (; node != nullptr && i > 0; --i) node = node->next;
    if (node == nullptr) throwSubscript();
    return node->value;
  }

  /// The list from `it` on, sharing its nodes; `it` must be an iterator of
  /// this list (end() gives the empty list). Lets a walk over a list take
  /// the rest of it once, instead of a handle at every step.
  List from(iterator it) const noexcept { return List(acquire(it.node_)); }

  /// True when both lists start at the same node (and so are the same list).
  bool sameNodes(const List& other) const noexcept { return head_ == other.head_; }

  iterator begin() const noexcept { return iterator(head_); }
  iterator end() const noexcept { return iterator(nullptr); }

  /// Gives the nodes that the calling thread keeps for reuse (for lists of
  /// any element type with nodes of this size) back to the general allocator.
  static void releaseCachedNodes() noexcept { Pool::release(); }
  /// The number of such nodes the calling thread keeps: what
  /// releaseCachedNodes would give back now, for a program that watches its
  /// memory (the cache holds up to cachedNodesLimit() nodes per thread).
  static std::size_t cachedNodes() noexcept { return Pool::cached(); }
  /// The most such nodes a thread keeps.
  static std::size_t cachedNodesLimit() noexcept { return Pool::kLimit; }

 private:
  friend class ListBuilder<T>;
  explicit List(Node* head) noexcept : head_(head) {}
  using Pool = NodePool<sizeof(Node)>;

  // A new node of `value` in front of `next`, taking over the caller's
  // reference to `next` only once it is made: when the value fails to
  // move, the block goes back and the caller still holds `next`.
  static Node* link(T&& value, Node* next) {
    // Blocks come from operator new(size), aligned for ordinary types only.
    static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* block = Pool::take();
    try {
      return ::new (block) Node(next, std::move(value));
    } catch (...) {
      Pool::give(block);
      throw;
    }
  }

  static Node* acquire(Node* node) noexcept {
    if (node != nullptr) node->refs.fetch_add(1, std::memory_order_relaxed);
    return node;
  }

  // Drops one reference to `node`; frees every node whose last reference this
  // was, walking the chain in a loop.
  static void release(Node* node) noexcept {
    while (node != nullptr && dropReference(node->refs)) {
      Node* next = node->next;
      node->~Node();
      Pool::give(node);
      node = next;
    }
  }

  Node* head_ = nullptr;
};

/// The list of `value` in front of `tail`.
template <class T>
List<T> cons(T value, List<T> tail) {
  return List<T>::cons(std::move(value), std::move(tail));
}

/// Builds a list front to back; `finish()` hands it out.
template <class T>
class ListBuilder {
 public:
  /// `value` after the values pushed so far. When it raises (no memory, or
  /// the value fails to move), the builder holds what it held before.
  void push(T value) { reversed_.head_ = List<T>::link(std::move(value), reversed_.head_); }

  /// The values in the order they were pushed; the builder is empty
  /// afterwards. No other list can reach the builder's nodes, so they are
  /// relinked in place instead of copied.
  List<T> finish() {
    typename List<T>::Node* done = nullptr;
    typename List<T>::Node* node = std::exchange(reversed_.head_, nullptr);
    while (node != nullptr) {
      typename List<T>::Node* next = node->next;
      node->next = done;
      done = node;
      node = next;
    }
    return List<T>(done);
  }

 private:
  List<T> reversed_;
};

}  // namespace modal
