/*
 * Tests 32-bit checked arithmetic, index checks and length conversion at the edges of the int32_t
 * range. One parameterised test runs a table whose rows pair a function pointer and two operands
 * with either a result or an expected OverflowError. Zero divisors, bad indexes and oversized
 * lengths raise other error types, so they are tested separately.
 */
#include "modal/base/checked.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "modal/base/errors.hpp"

namespace modal {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct ArithCase {
  const char* label;
  int32_t (*op)(int32_t, int32_t);
  int32_t a;
  int32_t b;
  bool overflows;
  // Compared only when overflows is false; rows that expect a throw put 0 here.
  int32_t result;
};

class CheckedArithmetic : public ::testing::TestWithParam<ArithCase> {};

TEST_P(CheckedArithmetic, GivesTheSumOrRaisesOverflow) {
  const ArithCase& c = GetParam();
  if (c.overflows) {
    EXPECT_THROW(c.op(c.a, c.b), OverflowError) << c.label;
  } else {
    EXPECT_EQ(c.op(c.a, c.b), c.result) << c.label;
  }
}

// Rows sit on both sides of a limit: 46340 squared is 2147395600 and fits, while 46341 squared is
// 2147488281 and exceeds 2147483647. -7/2 gives -3 because division truncates toward zero. Names
// use the index since GoogleTest rejects symbols such as the "+" in a label.
INSTANTIATE_TEST_SUITE_P(Limits, CheckedArithmetic,
                         ::testing::Values(ArithCase{"max+0", addChecked, kMax, 0, false, kMax},
                                           ArithCase{"max+1", addChecked, kMax, 1, true, 0},
                                           ArithCase{"min+-1", addChecked, kMin, -1, true, 0},
                                           ArithCase{"min+max", addChecked, kMin, kMax, false, -1},
                                           ArithCase{"min-1", subChecked, kMin, 1, true, 0},
                                           ArithCase{"0-min", subChecked, 0, kMin, true, 0},
                                           ArithCase{"-1-min", subChecked, -1, kMin, false, kMax},
                                           ArithCase{"max-(-1)", subChecked, kMax, -1, true, 0},
                                           ArithCase{"46341^2", mulChecked, 46341, 46341, true, 0},
                                           ArithCase{"46340^2", mulChecked, 46340, 46340, false,
                                                     2147395600},
                                           ArithCase{"min*-1", mulChecked, kMin, -1, true, 0},
                                           ArithCase{"min*1", mulChecked, kMin, 1, false, kMin},
                                           ArithCase{"min/-1", divChecked, kMin, -1, true, 0},
                                           ArithCase{"-7/2", divChecked, -7, 2, false, -3}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CheckedArithmetic, DivisionByZeroRaisesDiv) {
  EXPECT_THROW(divChecked(1, 0), DivError);
  // 0/0 must also count as division by zero; FAIL() catches the case where nothing is thrown.
  try {
    divChecked(0, 0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Div");
  }
}

TEST(CheckedReads, IndexOutsideRaisesSubscript) {
  std::vector<int> v{1, 2, 3};
  EXPECT_EQ(checkedAt(v, 2), 3);
  EXPECT_THROW(checkedAt(v, 3), SubscriptError);
  EXPECT_THROW(checkedAt(v, -1), SubscriptError);
  EXPECT_THROW(checkedAt(v, kMin), SubscriptError);
  // A size of 0 leaves no valid index, not even 0.
  EXPECT_THROW(checkIndex(0, 0), SubscriptError);
  EXPECT_NO_THROW(checkIndex(kMax - 1, kMax));
}

TEST(CheckedSizes, LengthsAbove2147483647RaiseSize) {
  // lengthOf takes a bare count, so the limit is tested without allocating a huge container.
  EXPECT_EQ(lengthOf(static_cast<std::size_t>(kMax)), kMax);
  EXPECT_THROW(lengthOf(static_cast<std::size_t>(kMax) + 1), SizeError);
}

}  // namespace
}  // namespace modal
