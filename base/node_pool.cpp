#include "modal/base/node_pool.hpp"

#include <cstdlib>
#include <string_view>

// Defined by the address sanitizer's runtime, in every process that has one
// (it starts the sanitizer). A weak reference stays null in a process
// without it, however the code that makes lists was compiled.
extern "C" void __asan_init() __attribute__((weak));  // NOLINT(bugprone-reserved-identifier)

namespace modal {

bool nodeCacheOn() noexcept {
  static const bool on = [] {
    if (__asan_init != nullptr) return false;
    const char* value = std::getenv("MODAL_NODE_CACHE");
    return value == nullptr || std::string_view(value) != "off";
  }();
  return on;
}

}  // namespace modal
