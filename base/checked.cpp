/*
 * Throws out of line, so the header's inline checks need not include the error types.
 */
#include "modal/base/checked.hpp"

#include "modal/base/errors.hpp"

namespace modal {

void throwOverflow() {
  throw OverflowError();
}
void throwSubscript() {
  throw SubscriptError();
}
void throwSize() {
  throw SizeError();
}
void throwDiv() {
  throw DivError();
}

}  // namespace modal
