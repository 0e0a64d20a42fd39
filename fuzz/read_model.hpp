// A plain reference for the reading side of a buffer: lines, columns and
// line bounds, computed from the whole text and the recorded breaks of a
// ModelState by indexing them, nothing else. The breaks must be ascending.
#pragma once

#include <cstdint>
#include <string>

#include "key_model.hpp"

namespace modal::fuzz {

/// The number of lines: one more than the recorded breaks.
int32_t modelLineCount(const ModelState& s);

/// Line `line` (0 <= line < modelLineCount): from the end of the break
/// before it (or 0) to the next break (or the end). A break is its own byte,
/// and the "\n" after it too when it is a "\r" followed by a "\n" that is not
/// recorded as the next break.
std::string modelLineText(const ModelState& s, int32_t line);

/// The column of position p (0 <= p < length): 0 on a recorded break, else
/// the distance from one past the nearest recorded break before p, or p.
int32_t modelColumn(const ModelState& s, int32_t p);

/// One past the last "\n" at or before p, or 0.
int32_t modelLineStartAtOrBefore(const ModelState& s, int32_t p);

/// The first "\n" at or after p, or the length.
int32_t modelLfAtOrAfter(const ModelState& s, int32_t p);

/// The first recorded break at or after p, or the length.
int32_t modelNextBreak(const ModelState& s, int32_t p);

/// The last recorded break at or before p, or -1.
int32_t modelLastBreak(const ModelState& s, int32_t p);

/// The number of recorded breaks before p.
int32_t modelBreaksBefore(const ModelState& s, int32_t p);

/// True when every "\n" is recorded, at itself or at the "\r" before it:
/// then the line bounds found from the breaks are the true ones.
bool modelRecordsEveryLf(const ModelState& s);

}  // namespace modal::fuzz
