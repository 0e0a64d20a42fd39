// Keys on texts of about 2^31 bytes. Every piece reads one shared storage of
// 16 MiB, so the memory stays small however long the text is.
//  - At exactly 2147483647 bytes every key still answers, right up to the
//    last positions: nothing overflows early.
//  - One byte more, and a key that has to add up the lengths past the range
//    raises OverflowError; it never wraps around into a small or negative
//    position.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kPiece = 1 << 24;                // 128 pieces make 2^31 bytes
constexpr int32_t kLastStart = kMax - kPiece + 1;  // where the 128th piece starts

const Str& storage() {
  static const Str s(std::string(static_cast<std::size_t>(kPiece), 'a'));
  return s;
}

// `count` pieces of kPiece bytes of "a", the first one `shorten` bytes
// shorter; all read storage().
TextBuffer longText(int count, int32_t shorten) {
  List<Piece> pieces;
  for (int i = count - 1; i >= 0; --i) {
    pieces = cons(Piece{i == 0 ? storage().suffix(shorten) : storage(), LineBreaks{}},
                  std::move(pieces));
  }
  return fromPieces(std::move(pieces));
}

const TextBuffer& atTheLimit() {
  static const TextBuffer b = longText(128, 1);  // 2^31 - 1 bytes
  return b;
}

const TextBuffer& pastTheLimit() {
  static const TextBuffer b =
      longText(128, 0);  // 2^31 bytes: every byte has a position, the length has none
  return b;
}

struct LimitCase {
  const char* label;
  unsigned char key;
  int32_t cursor;
  int32_t expected;
  int32_t length;  // of the text after the key
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.label;
}

class AtTheLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(AtTheLimit, EveryKeyStillAnswers) {
  const LimitCase& c = GetParam();
  const EditorState got = handleKey(c.key, newEditorState(atTheLimit(), c.cursor));
  EXPECT_EQ(got.cursorIdx, c.expected);
  EXPECT_EQ(textLength(got.buffer), c.length);
  EXPECT_NO_THROW(checkInvariants(got.buffer));
}

INSTANTIATE_TEST_SUITE_P(
    LongText, AtTheLimit,
    testing::Values(LimitCase{"G_to_the_last_allowed_cursor", 'G', 0, kMax - 2, kMax},
                    LimitCase{"dollar_over_the_whole_text", '$', 0, kMax - 2, kMax},
                    LimitCase{"l_onto_the_last_allowed_cursor", 'l', kMax - 3, kMax - 2, kMax},
                    LimitCase{"l_stays_before_the_last_byte", 'l', kMax - 2, kMax - 2, kMax},
                    LimitCase{"l_from_the_end_of_the_text", 'l', kMax, kMax - 2, kMax},
                    LimitCase{"h_from_the_last_byte", 'h', kMax - 1, kMax - 2, kMax},
                    LimitCase{"w_to_the_end", 'w', kMax - 10, kMax - 2, kMax},
                    LimitCase{"e_to_the_end", 'e', kMax - 10, kMax - 2, kMax},
                    LimitCase{"j_on_the_last_line", 'j', kMax - 5, kMax - 2, kMax},
                    LimitCase{"percent_on_no_bracket", '%', kMax - 1, kMax - 1, kMax},
                    LimitCase{"z_on_the_last_byte", 'z', kMax - 1, kMax - 1, kMax},
                    LimitCase{"x_of_the_last_byte_steps_back", 'x', kMax - 1, kMax - 2, kMax - 1},
                    LimitCase{"x_at_the_end_deletes_nothing", 'x', kMax, kMax, kMax}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

struct OverflowCase {
  const char* label;
  unsigned char key;
  int32_t cursor;
};

void PrintTo(const OverflowCase& c, std::ostream* os) {
  *os << c.label;
}

class PastTheLimit : public testing::TestWithParam<OverflowCase> {};

TEST_P(PastTheLimit, RaisesOverflowInsteadOfWrapping) {
  const OverflowCase& c = GetParam();
  const EditorState state = newEditorState(pastTheLimit(), c.cursor);
  try {
    const EditorState got = handleKey(c.key, state);
    ADD_FAILURE() << "gave the cursor " << got.cursorIdx << " instead of raising OverflowError";
  } catch (const OverflowError&) {
    SUCCEED();
  } catch (const Error& e) {
    ADD_FAILURE() << "raised " << e.message() << " instead of Overflow";
  }
  // The state the key was given is still whole.
  EXPECT_EQ(state.buffer.gapIdx, 0);
  EXPECT_EQ(state.buffer.rightPieces.size(), 128);
}

INSTANTIATE_TEST_SUITE_P(
    LongText, PastTheLimit,
    testing::Values(OverflowCase{"G_sums_every_length", 'G', 0},
                    OverflowCase{"dollar_scans_past_the_range", '$', 0},
                    OverflowCase{"dollar_into_the_last_piece", '$', kLastStart - 5},
                    OverflowCase{"w_into_the_last_piece", 'w', kLastStart - 5},
                    OverflowCase{"e_into_the_last_piece", 'e', kLastStart - 5},
                    OverflowCase{"j_into_the_last_piece", 'j', kLastStart - 5},
                    OverflowCase{"l_in_the_last_piece", 'l', kMax - 1},
                    OverflowCase{"l_on_the_last_byte", 'l', kMax},
                    OverflowCase{"h_on_the_last_byte", 'h', kMax},
                    OverflowCase{"x_in_the_last_piece", 'x', kMax - 1},
                    OverflowCase{"x_at_the_start_of_the_last_piece", 'x', kLastStart},
                    OverflowCase{"z_in_the_last_piece", 'z', kMax - 1}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace modal
