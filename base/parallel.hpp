// Work on a long text cut into parts that run at once, each on a thread of
// its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace modal {

/// How many parts of at least `partSize` bytes `n` bytes are cut into: 1
/// below 2 * partSize (without asking for the core count, which can cost a
/// system call), otherwise as many as fit, but no more than `maxParts` and
/// the cores.
inline std::size_t parallelParts(int32_t n, int32_t partSize, unsigned maxParts) {
  if (n / partSize < 2) return 1;
  return std::min({std::max(std::thread::hardware_concurrency(), 1U), maxParts,
                   static_cast<unsigned>(n / partSize)});
}

/// Where part k of `parts` nearly equal parts of `n` bytes starts; n for
/// k == parts.
inline int32_t partStart(int32_t n, std::size_t parts, std::size_t k) {
  return static_cast<int32_t>(static_cast<int64_t>(n) * static_cast<int64_t>(k) /
                              static_cast<int64_t>(parts));
}

/// Runs part(k) for k in 0 .. parts - 1, each but the first on a thread of
/// its own (or here, when no thread can be started), and returns when all
/// are done; what a part raises is raised here then (the lowest k's).
template <class Part>
void runParts(std::size_t parts, const Part& part) {
  std::vector<std::exception_ptr> failed(parts);
  auto run = [&](std::size_t k) {
    try {
      part(k);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(parts);
    for (std::size_t k = 1; k < parts; ++k) {
      try {
        workers.emplace_back(run, k);
      } catch (const std::system_error&) {
        run(k);
      }
    }
    run(0);
  }
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace modal
