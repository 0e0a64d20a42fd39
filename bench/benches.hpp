// The groups of benchmarks of modal-bench; main() registers them in this
// order, which is the order they run and report in.
#pragma once

namespace modal::bench {

/// cursor-tests as a whole process against an empty program.
void registerProcessGoals();
/// Cost of one key at 64 MiB against 4 KiB.
void registerFlatKeyGoals();
/// Long scans against memchr and plain loops over one std::string.
void registerScanGoals();
/// moveGapToIdx over 10^6 one-byte pieces against 10^3.
void registerGapGoals();
/// Bytes kept per state when every state of a run of keys is kept.
void registerMemoryGoals();
/// Scattered edits against a rope, keys after them, growth with edits.
void registerEditGoals();
/// Cost of each key for every text size and layout (the plot).
void registerKeySeries();
/// Trace replays, typing, loading and saving against plain references.
void registerEditingGoals();
/// Cost of one edit for every text size (the edit-size plot).
void registerEditSizeSeries();

}  // namespace modal::bench
