/*
 * Turns a boolean check into a `Pass` or a `Fail` and renders the failure as one line of text.
 * Both `Fail` constructors leave a non-null pointer, which `failure()` relies on when it
 * dereferences without a check.
 */
#include "modal/framework/expectation.hpp"

#include <type_traits>
#include <utility>

#include "modal/base/strings.hpp"

namespace modal {

Fail::Fail(Failure failure) : failure_(std::make_shared<const Failure>(std::move(failure))) {}

namespace {

// What a `Fail` made from a null pointer carries instead.
const std::shared_ptr<const Failure>& noFailureGiven() {
  static const std::shared_ptr<const Failure> failure =
      std::make_shared<const Failure>(Failure{"Fail", Custom{"No failure was given."}});
  return failure;
}

}  // namespace

Fail::Fail(std::shared_ptr<const Failure> failure) : failure_(std::move(failure)) {
  // Tests the member, since the parameter has been moved from and is null by now.
  if (failure_ == nullptr) failure_ = noFailureGiven();
}

std::string renderFailure(const Failure& failure) {
  return std::visit(
      [&failure](const auto& reason) -> std::string {
        using R = std::decay_t<decltype(reason)>;
        if constexpr (std::is_same_v<R, NoReason>) {
          return failure.description;
        } else if constexpr (std::is_same_v<R, EmptyList>) {
          return concatText({failure.description, ": ", "list cannot be empty."});
        } else if constexpr (std::is_same_v<R, BadDescription>) {
          return concatText({failure.description, ": ", "bad description."});
        } else {
          // A reason type added to the variant without a branch of its own stops compilation here.
          static_assert(std::is_same_v<R, Custom>);
          // The shared `isTrue` failure gives "Expect.isTrue: The value provided is not true."
          return concatText({failure.description, ": ", reason.text});
        }
      },
      failure.reason);
}

const std::shared_ptr<const Failure>& isTrueFailure() {
  static const std::shared_ptr<const Failure> failure = std::make_shared<const Failure>(
      Failure{"Expect.isTrue", Custom{"The value provided is not true."}});
  return failure;
}

namespace Expect {

Expectation isTrue(bool value) {
  if (value) return Pass{};
  // Copies only the pointer, so repeated false checks allocate no new `Failure`.
  return Fail(isTrueFailure());
}

}  // namespace Expect

}  // namespace modal
