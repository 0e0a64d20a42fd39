// A deliberately plain reference for the normal-mode keys: the text is one
// std::string, the recorded line breaks are one vector of whole-text
// positions, and every key is computed step by step from its definition,
// without pieces, gaps or shared storage. The differential tests compare the
// real interpreter against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modal/motions/char_class.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::model {

/// The text, the breaks its vectors record (ascending, whole-text positions)
/// and the cursor.
struct ModelState {
  std::string text;
  std::vector<int32_t> breaks;
  int32_t cursor = 0;
};

/// The class of byte b, from the list of word bytes and blank bytes.
CharClass classByDefinition(unsigned char b);

/// The motion a key runs, if it is a motion key.
std::optional<MotionKind> motionOfKey(unsigned char key);

/// One step of `kind` from c (0 <= c < n), before the end-of-text rule.
int32_t step(MotionKind kind, const ModelState& s, int32_t c);

/// The end-of-text rule.
int32_t clamp(int32_t m, int32_t n);

/// The cursor after repeating `kind` `count` times from s.cursor (>= 0).
int32_t repeat(MotionKind kind, int32_t count, const ModelState& s);

/// "%" from c (>= 0).
int32_t matchBracket(const ModelState& s, int32_t c);

/// "^" from c (>= 0).
int32_t firstNonBlank(const ModelState& s, int32_t c);

/// The state after one key, for a cursor >= 0.
ModelState applyKey(const ModelState& s, unsigned char key);

}  // namespace modal::model
