/*
 * Checks trim, joinWith and concatText against exact strings, mostly at the edges: empty input,
 * empty parts, embedded NUL bytes and, for concatText, a total length past the limit.
 */
#include "modal/base/strings.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

#include "modal/base/errors.hpp"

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

// The byte 0xA0 and NUL both count as text and stay. The NUL case needs the explicit length 3,
// since a plain literal would end at its first byte.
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
  // Empty parts still count: n parts give n - 1 separators, so two empty ones give a lone "-".
  EXPECT_EQ(joinWith({"", ""}, '-'), "-");
}

TEST(ConcatText, PutsThePartsOneAfterTheOther) {
  EXPECT_EQ(concatText({}), "");
  EXPECT_EQ(concatText({"", ""}), "");
  EXPECT_EQ(concatText({"=== PASS: ", "a.b", "\n"}), "=== PASS: a.b\n");
  EXPECT_EQ(concatText({std::string_view("\0x", 2), "y"}), std::string("\0xy", 3));
}

// Parts that add up to more than 2147483647 bytes, over memory that cannot
// be read: the limit must be found before a single byte is copied.
TEST(ConcatText, ChecksTheLengthLimitBeforeCopying) {
  // Two parts of 2^30 bytes make 2147483648, one more than the limit. Reading the PROT_NONE
  // mapping would crash the test, not throw.
  constexpr std::size_t kPart = std::size_t{1} << 30;
  void* reserved = ::mmap(nullptr, kPart, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::string_view part(static_cast<const char*>(reserved), kPart);
  EXPECT_THROW(concatText({part, part}), SizeError);
  EXPECT_THROW(concatText({part, "x", part}), SizeError);
  ::munmap(reserved, kPart);
}

}  // namespace
}  // namespace modal
