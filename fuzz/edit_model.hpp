// The plain reference for insertText and eraseText: what the text and the
// recorded breaks become, whatever the vectors recorded before. When they
// described the text, the result describes the new text.
#pragma once

#include <cstdint>
#include <string>

#include "key_model.hpp"

namespace modal::fuzz {

/// `text` inserted before byte idx (0 <= idx <= length): breaks before idx
/// stay, later ones shift by its length, the text's own are computed as
/// fromString computes them (no break for a first "\n" after a "\r"), and a
/// "\n" right after the insertion is recorded as a break exactly when the
/// inserted text does not end in "\r" — if its neighbours say that this
/// changed (it followed a "\r" before, or the text ends in one now).
void modelInsert(ModelState& s, int32_t idx, const std::string& text);

/// The count bytes from start erased (0 < count, start + count <= length):
/// breaks inside go, later ones shift down, and a "\n" that now follows the
/// byte before start is recorded as a break exactly when that byte is not
/// "\r" — if that differs from what the last erased byte said.
void modelErase(ModelState& s, int32_t start, int32_t count);

}  // namespace modal::fuzz
