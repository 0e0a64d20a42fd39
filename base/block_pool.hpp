// Per-thread caches of freed small blocks of any size, for the storages of
// short strings and arrays (the break positions of a joined piece, the
// bytes of a short one).
//
// Such blocks come and go with the edits as the nodes do: an edit away from
// the gap joins a few small pieces into new storage, and dropping the state
// frees it again. A block of up to kSizedBlockMax bytes is rounded up to the
// next of the cached sizes, kSizedBlockStep apart, and cached by that size in
// a NodePool of its own (see node_pool.hpp: last freed first, no lock, off
// under the address sanitizer or MODAL_NODE_CACHE=off), up to
// kSizedCacheBytes per size and thread; larger blocks go to the general
// allocator and back at once.
#pragma once

#include <cstddef>

namespace modal {

/// The sizes cached: kSizedBlockStep apart, from 24 bytes up to
/// kSizedBlockMax. Larger blocks (the bytes of most joined pieces) gained
/// nothing from a cache of their own, which the general allocator's own
/// per-thread lists serve as fast; caching them made a long move of the gap
/// that joins a million one-byte pieces slower.
inline constexpr std::size_t kSizedBlockStep = 16;
inline constexpr std::size_t kSizedBlockMax = 200;
/// The most a thread keeps cached for one size, in bytes.
inline constexpr std::size_t kSizedCacheBytes = std::size_t{512} << 10;

/// A block of at least `bytes` bytes, aligned for any ordinary type: one the
/// calling thread cached for that size when it has one.
void* takeSizedBlock(std::size_t bytes);
/// Takes back a block that takeSizedBlock(bytes) gave out (on any thread),
/// given the same `bytes`.
void giveSizedBlock(void* block, std::size_t bytes) noexcept;
/// Gives the blocks that the calling thread keeps cached, of every size, back
/// to the general allocator.
void releaseCachedSizedBlocks() noexcept;
/// The number of blocks the calling thread keeps cached for the size of
/// `bytes` (0 for a size that is not cached).
std::size_t cachedSizedBlocks(std::size_t bytes) noexcept;

}  // namespace modal
