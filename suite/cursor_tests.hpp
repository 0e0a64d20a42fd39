// The cursor operation tests run by `cursor-tests`.
#pragma once

#include "modal/framework/test_tree.hpp"

namespace modal {

/// The `describe` "cursor operations" over the cursor tests.
Test cursorTests();

}  // namespace modal
