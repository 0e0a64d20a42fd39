// A count of the bytes that operator new has handed out and not yet taken
// back, kept by the replacement of the global operator new and delete in
// this executable.
#pragma once

#include <cstdint>

namespace modal::bench {

/// The bytes currently allocated through operator new, counted as the
/// allocator's usable size of each block (what the block really occupies,
/// less the allocator's own header).
int64_t liveBytes();

/// The number of blocks currently allocated through operator new.
int64_t liveBlocks();

}  // namespace modal::bench
