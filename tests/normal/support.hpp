// Buffers cut into pieces for the normal-mode tests, the check of one key
// against the reference model, and readable reproductions of a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modal/buffer/text_buffer.hpp"
#include "model.hpp"

namespace modal::test {

/// How to build a buffer: the pieces in text order, each with its vector
/// (offsets inside the piece), then moveGapToIdx(gap).
struct Layout {
  std::vector<std::string> pieces;
  std::vector<std::vector<int32_t>> breaks;
  int32_t gap = 0;
};

/// The text as one piece with its computed vector.
Layout wholeLayout(const std::string& text);

/// The text cut before each offset in `cuts` (ascending, may repeat to give
/// empty pieces), each piece with its computed vector.
Layout cutLayout(const std::string& text, const std::vector<int32_t>& cuts);

/// The buffer a layout describes (fromPieces over a List<Piece>, then the gap).
TextBuffer build(const Layout& layout);

/// The pieces of a buffer in text order with their vectors; gap = gapIdx.
Layout layoutOf(const TextBuffer& buffer);

/// The text and recorded breaks of a layout, with the given cursor.
model::ModelState modelOf(const Layout& layout, int32_t cursor);

/// A byte string as a C++ literal body: printable ASCII as is, the rest as
/// escapes.
std::string escape(std::string_view bytes);

/// The key as 'c' (code).
std::string describeKey(unsigned char key);

/// The pieces, vectors and gap of a layout, ready to paste into a test.
std::string describe(const Layout& layout);

/// A layout built once, with its model (cursor 0), for many checks.
struct Subject {
  Layout layout;
  TextBuffer buffer;
  model::ModelState model;
};

Subject prepare(const Layout& layout);

/// Runs `key` from `cursor` on the layout's buffer and compares the result
/// (cursor, text, recorded breaks, invariants, the input left untouched, and
/// for motions and commands the step function itself) with the model.
/// Returns what differs, or nothing. The cursor must be >= 0.
std::optional<std::string> checkKey(const Subject& subject, int32_t cursor, unsigned char key);
std::optional<std::string> checkKey(const Layout& layout, int32_t cursor, unsigned char key);

/// A smaller layout and cursor on which checkKey still fails for `key`,
/// found by dropping pieces and bytes, merging pieces, emptying vectors and
/// moving the gap to 0; then the full reproduction text.
std::string minimalReproduction(const Layout& layout, int32_t cursor, unsigned char key);

}  // namespace modal::test
