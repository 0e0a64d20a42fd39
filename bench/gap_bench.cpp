// moveGapToIdx from the start to the end of a document held in one-byte
// pieces: the cost per piece passed over 10^6 pieces against over 10^3.
// Every piece that crosses is joined with the left head while the join rule
// allows, so the move also builds the 1 KiB pieces it leaves behind.
#include <benchmark/benchmark.h>

#include "bench/benches.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/buffer/text_buffer.hpp"

namespace modal::bench {

void registerGapGoals() {
  benchmark::RegisterBenchmark(
      "goal/gap/1b-pieces",
      [](benchmark::State& st) {
        constexpr int32_t kMany = 1'000'000;
        constexpr int32_t kFew = 1'000;
        const TextBuffer many = layOut(prefixOf(largeDocument(), kMany).text, Layout::BytePieces);
        const TextBuffer few = layOut(prefixOf(largeDocument(), kFew).text, Layout::BytePieces);
        bool right = true;
        auto overMany = [&] {
          const TextBuffer moved = moveGapToIdx(many, kMany);
          right = right && moved.gapIdx == kMany - 1;
        };
        auto overFew = [&] {
          const TextBuffer moved = moveGapToIdx(few, kFew);
          right = right && moved.gapIdx == kFew - 1;
        };
        for (auto _ : st) {
          const Comparison c = compareTimes(overMany, overFew, 9, 0.1);
          reportGoal(st, "ns per piece: a over 10^6 pieces / b over 10^3", c.ratio / (kMany / kFew),
                     1.5, Bound::AtMost, c.aNs / kMany, c.bNs / kFew);
        }
        if (!right) st.SkipWithError("the gap did not stop in front of the last piece");
      })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace modal::bench
