// Recorded editing sessions (data/README.md gives their source and format),
// read from their gzip-compressed JSON for the replay tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modal::traces {

/// One patch: delete `del` bytes at `pos`, then insert `ins` there.
struct Patch {
  int32_t pos;
  int32_t del;
  std::string ins;
};

/// A whole session: its patches in the order they apply (transactions
/// flattened), from the empty text to `endContent`.
struct Trace {
  std::string name;
  std::string endContent;
  std::vector<Patch> patches;
  /// Where each transaction starts in `patches`.
  std::vector<std::size_t> transactionStarts;
};

/// The names of the recorded sessions, e.g. "rustcode".
std::vector<std::string> traceNames();

/// The session `name`, read from <MODAL_TRACE_DIR>/<name>.json.gz. Raises
/// std::runtime_error when the file cannot be read or is not a trace.
Trace loadTrace(const std::string& name);

/// The patches applied to a plain std::string, from the empty text.
std::string replayPlain(const Trace& trace);

}  // namespace modal::traces
