/*
 * Pins the exact message text of the error types, the short names derived from errno values, and
 * the rule that errors can be caught through the common base Error.
 */
#include "modal/base/errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace modal {
namespace {

TEST(ErrorMessages, AreTheSystemsOwnTexts) {
  EXPECT_EQ(OverflowError().message(), "Overflow");
  EXPECT_EQ(SubscriptError().message(), "Subscript");
  EXPECT_EQ(SizeError().message(), "Size");
  EXPECT_EQ(DivError().message(), "Div");
  EXPECT_EQ(FailError("broken rule").message(), "Fail: broken rule");
  EXPECT_EQ(SysError("text").message(), "SysErr: text");
  EXPECT_EQ(SysError("text", EBADF).message(), "SysErr: text [badf]");
  // A number without a known name still yields a message, with <UNKNOWN> in the brackets; with no
  // number given, the brackets are left out.
  EXPECT_EQ(SysError("text", 99999).message(), "SysErr: text [<UNKNOWN>]");
  EXPECT_EQ(SysError::fromErrno(ENOSPC).message(), "SysErr: No space left on device [nospc]");
  // The cause's full message is embedded after "failed with", including its own bracketed errno
  // name.
  EXPECT_EQ(IoError("output", "<stdout>", SysError::fromErrno(EBADF)).message(),
            "Io: output \"<stdout>\" failed with SysErr: Bad file descriptor [badf]");
  EXPECT_STREQ(OverflowError().what(), "Overflow");
}

TEST(ErrnoNames, AreLowerCasePosixNamesWithoutTheE) {
  EXPECT_EQ(errnoName(EPIPE), "pipe");
  EXPECT_EQ(errnoName(ENOSPC), "nospc");
  // Only the leading E is dropped, so the name may start with a digit.
  EXPECT_EQ(errnoName(E2BIG), "2big");
  EXPECT_EQ(errnoName(EAGAIN), "again");  // EWOULDBLOCK shares the number
  EXPECT_EQ(errnoName(0), "<UNKNOWN>");
  EXPECT_EQ(errnoName(-5), "<UNKNOWN>");
}

TEST(ErrorFamily, EveryErrorIsCaughtAsError) {
  EXPECT_THROW(throw SubscriptError(), Error);
  EXPECT_THROW(throw IoError("output", "<stdout>", DivError()), Error);
}

}  // namespace
}  // namespace modal
