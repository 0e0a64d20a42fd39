/*
 * Checks how a failure is rendered to text, then how failures come out of expectations. A table
 * builds each Failure by hand and compares the output of renderFailure with an exact string. The
 * later tests start from Expect::isTrue or a Fail and look at both the rendered text and the
 * shared pointer behind it.
 */
#include "modal/framework/expectation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace modal {
namespace {

struct RenderCase {
  // Used as the test name suffix by the generator lambda below, so it must be unique in the table
  // and hold only letters, digits or underscores.
  const char* label;
  std::string description;
  FailureReason reason;
  std::string expected;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.label;
}

class RenderFailure : public ::testing::TestWithParam<RenderCase> {};

// A colon and a space go between description and detail even when the description is empty;
// NoReason adds neither.
TEST_P(RenderFailure, AppendsTheDetailOfTheReason) {
  const RenderCase& c = GetParam();
  EXPECT_EQ(renderFailure(Failure{c.description, c.reason}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RenderFailure,
    ::testing::Values(
        RenderCase{"NoReasonIsTheDescriptionAlone", "two\nlines", NoReason{}, "two\nlines"},
        RenderCase{"NoReasonWithEmptyDescription", "", NoReason{}, ""},
        RenderCase{"EmptyList", "c", EmptyList{}, "c: list cannot be empty."},
        RenderCase{"BadDescription", "t", BadDescription{}, "t: bad description."},
        RenderCase{"BadDescriptionWithEmptyDescription", "", BadDescription{},
                   ": bad description."},
        RenderCase{"CustomText", "Expect.isTrue", Custom{"not so"}, "Expect.isTrue: not so"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ExpectIsTrue, TrueGivesPass) {
  EXPECT_TRUE(isPass(Expect::isTrue(true)));
}

TEST(ExpectIsTrue, FalseGivesTheOneSharedFailure) {
  const Expectation a = Expect::isTrue(false);
  const Expectation b = Expect::isTrue(false);
  ASSERT_FALSE(isPass(a));
  ASSERT_FALSE(isPass(b));
  EXPECT_EQ(renderFailure(std::get<Fail>(a).failure()),
            "Expect.isTrue: The value provided is not true.");
  // Compares pointers, not text: two separate calls must hand out the same Failure object.
  EXPECT_EQ(std::get<Fail>(a).shared(), std::get<Fail>(b).shared());
  EXPECT_EQ(std::get<Fail>(a).shared(), isTrueFailure());
}

TEST(Fail, ANullFailureIsAFailureThatSaysSo) {
  // The null pointer is replaced on construction, so shared() and failure() can both be used
  // afterwards.
  const Fail fail{std::shared_ptr<const Failure>()};
  ASSERT_NE(fail.shared(), nullptr);
  EXPECT_EQ(renderFailure(fail.failure()), "Fail: No failure was given.");
}

}  // namespace
}  // namespace modal
