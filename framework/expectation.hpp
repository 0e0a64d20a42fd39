// The outcome of a test body: `Pass`, or `Fail` with the `Failure` that says
// why, and the one assertion the framework offers, `Expect::isTrue`.
#pragma once

#include <memory>
#include <string>
#include <variant>

namespace modal {

/// No detail: the failure's description says everything.
struct NoReason {};
/// Detail "list cannot be empty.".
struct EmptyList {};
/// Detail "bad description.".
struct BadDescription {};
/// Detail given by the failure itself.
struct Custom {
  std::string text;
};

/// The detail appended to a failure's headline.
using FailureReason = std::variant<NoReason, EmptyList, BadDescription, Custom>;

/// Why a test failed: a headline and a detail.
struct Failure {
  const std::string description;
  const FailureReason reason;
};

/// The check held.
struct Pass {};

/// The check failed; the `Failure` is shared by every copy.
class Fail {
 public:
  explicit Fail(Failure failure);
  /// Shares `failure`; a null pointer gives the failure "Fail" with
  /// `Custom`("No failure was given."), so that a `Fail` always has one.
  explicit Fail(std::shared_ptr<const Failure> failure);
  /// The failure this expectation carries.
  const Failure& failure() const noexcept { return *failure_; }
  /// The shared record itself, for callers that keep it.
  const std::shared_ptr<const Failure>& shared() const noexcept { return failure_; }

 private:
  std::shared_ptr<const Failure> failure_;
};

/// What a test body gives.
using Expectation = std::variant<Pass, Fail>;

/// True for `Pass`.
inline bool isPass(const Expectation& e) noexcept {
  return std::holds_alternative<Pass>(e);
}

/// The one text shown under a failed test: the description, then ": " and
/// the reason's detail unless the reason is `NoReason`. Raises SizeError when
/// the text would be longer than 2147483647 bytes.
std::string renderFailure(const Failure& failure);

/// The failure of every false `Expect::isTrue`: "Expect.isTrue" with
/// `Custom`("The value provided is not true."). Built once and shared.
const std::shared_ptr<const Failure>& isTrueFailure();

namespace Expect {

/// `Pass` when `value` holds, else `Fail` of the shared `isTrueFailure()`.
Expectation isTrue(bool value);

}  // namespace Expect

}  // namespace modal
