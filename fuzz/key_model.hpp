// A plain reference for the buffer and the normal-mode keys: the text is one
// std::string, the recorded line breaks are one sorted vector of whole-text
// positions, and each key is computed step by step from its definition by
// indexing the string. It knows nothing of pieces or gaps, so it says what a
// buffer must hold whatever its pieces look like.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace modal::fuzz {

struct ModelState {
  std::string text;
  /// The positions the buffer's vectors record, ascending, in the whole text.
  std::vector<int32_t> breaks;
  int32_t cursor = 0;
};

/// The text without the bytes start .. start + count - 1 (as far as they
/// exist); breaks inside the run go, later ones shift down, and the rest stay,
/// without looking at the bytes. count <= 0 changes nothing.
void modelDelete(ModelState& s, int32_t count, int32_t start);

/// The state after `key`, for 0 <= s.cursor <= length of the text.
ModelState modelKey(const ModelState& s, unsigned char key);

/// The least and the greatest cursor that `key` may give from s.cursor (0 <=
/// s.cursor <= length of the text) when the vectors say nothing true of the
/// columns: "j" and "k" may then take any column from 0 to the position they
/// ask about, and land anywhere on the next or the previous line. For every
/// other key both are modelKey's cursor.
std::pair<int32_t, int32_t> modelCursorRange(const ModelState& s, unsigned char key);

/// True for the keys that move the cursor or delete (the others leave the
/// state as it is).
bool modelKeyActs(unsigned char key);

}  // namespace modal::fuzz
