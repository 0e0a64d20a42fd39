// modal-bench: the benchmarks of the editor core and of cursor-tests. The
// goal rows carry the counters ratio, limit and at_most; bench/run.sh turns
// them into a table and plots the key rows.
#include <benchmark/benchmark.h>

#include "bench/benches.hpp"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  modal::bench::registerProcessGoals();
  modal::bench::registerFlatKeyGoals();
  modal::bench::registerScanGoals();
  modal::bench::registerGapGoals();
  modal::bench::registerMemoryGoals();
  modal::bench::registerEditGoals();
  modal::bench::registerKeySeries();
  modal::bench::registerEditingGoals();
  modal::bench::registerEditSizeSeries();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
