#include "suite/cursor_tests.hpp"

namespace modal {

Test cursorTests() { return describe("cursor operations", {}); }

}  // namespace modal
