#include "modal/base/strings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace modal {
namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesOnlyOuterWhitespace) {
  EXPECT_EQ(trim(GetParam().input), GetParam().expected) << "input: [" << GetParam().input << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    ::testing::Values(TrimCase{"", ""}, TrimCase{" \t\n ", ""}, TrimCase{"\v\f\r", ""},
                      TrimCase{"xy", "xy"}, TrimCase{" x y ", "x y"}, TrimCase{"b\t", "b"},
                      TrimCase{"\na", "a"}, TrimCase{"\xA0x\xA0", "\xA0x\xA0"},
                      TrimCase{std::string("\0x\0", 3), std::string("\0x\0", 3)}));

TEST(JoinWith, JoinsWithTheSeparatorBetweenNeighbours) {
  EXPECT_EQ(joinWith({}, '.'), "");
  EXPECT_EQ(joinWith({"only"}, '.'), "only");
  EXPECT_EQ(joinWith({"a", "b", "c"}, '.'), "a.b.c");
  EXPECT_EQ(joinWith({"x", ""}, '.'), "x.");
  EXPECT_EQ(joinWith({"", ""}, '-'), "-");
}

}  // namespace
}  // namespace modal
