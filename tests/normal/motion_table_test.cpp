// The motion table against the model's own list of motion keys: every byte
// runs the row of the kind the model names for it, or no row at all.
#include "modal/motions/motion_table.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "model.hpp"
#include "support.hpp"

namespace modal {
namespace {

TEST(MotionTable, EveryByteRunsTheMotionTheModelNames) {
  for (int key = 0; key < 256; ++key) {
    const auto k = static_cast<unsigned char>(key);
    const Motion* row = motionOfKey(k);
    const std::optional<MotionKind> kind = model::motionOfKey(k);
    ASSERT_EQ(row != nullptr, kind.has_value()) << test::describeKey(k);
    if (row == nullptr) continue;
    EXPECT_EQ(row->kind, *kind) << test::describeKey(k);
    EXPECT_EQ(&motionOf(row->kind), row) << test::describeKey(k);
  }
}

}  // namespace
}  // namespace modal
