// Goals: benchmarks that measure two things in alternation, in the same run,
// and report their ratio against a limit, so that a machine that drifts
// between measurements moves both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace modal::bench {

/// Whether the measured figure must stay at or below its limit, or reach it.
enum class Bound { AtMost, AtLeast };

/// Puts the figure, its limit and its bound on the benchmark's row as the
/// counters "ratio", "limit" and "at_most", with the two measurements behind
/// the figure as "a" and "b"; `what` says what they are (it becomes the
/// row's label). bench/run.sh turns these rows into the table of goals.
///
/// Every row of modal-bench carries the same five counters: the CSV output
/// takes its columns from the first row and refuses names it has not seen.
inline void reportGoal(benchmark::State& state, const std::string& what, double ratio, double limit,
                       Bound bound, double a, double b) {
  state.counters["ratio"] = ratio;
  state.counters["limit"] = limit;
  state.counters["at_most"] = bound == Bound::AtMost ? 1 : 0;
  state.counters["a"] = a;
  state.counters["b"] = b;
  state.SetLabel(what);
}

/// The five counters of a row that is not a goal: only "a" and "b" say
/// something, as `what` describes.
inline void reportFigures(benchmark::State& state, const std::string& what, double a, double b) {
  state.counters["ratio"] = 0;
  state.counters["limit"] = 0;
  state.counters["at_most"] = 0;
  state.counters["a"] = a;
  state.counters["b"] = b;
  state.SetLabel(what);
}

/// The median of `values` (which it reorders); 0 when empty.
inline double median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

/// Nanoseconds per call over `reps` calls of f.
template <class F>
double nanosPerCall(F& f, int64_t reps) {
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < reps; ++i) f();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(reps);
}

/// The number of calls of f that take about `seconds` (at least 1).
template <class F>
int64_t repsFor(F& f, double seconds) {
  int64_t reps = 1;
  while (true) {
    const double ns = nanosPerCall(f, reps);
    if (ns * static_cast<double>(reps) >= seconds * 1e9 / 8 || reps >= (int64_t{1} << 40)) {
      const double want = seconds * 1e9 / std::max(ns, 1.0);
      return std::max<int64_t>(1, static_cast<int64_t>(want));
    }
    reps *= 4;
  }
}

/// Two measurements taken in alternation and their ratio.
struct Comparison {
  double ratio;  // median over the rounds of a's time / b's time
  double aNs;    // median time per call of a
  double bNs;    // median time per call of b
};

/// Times `a` and `b` in `rounds` rounds, each side in one batch of about
/// `batchSeconds` per round; the order of the two alternates from round to
/// round. The ratio is the median of the per-round ratios.
template <class A, class B>
Comparison compareTimes(A a, B b, int32_t rounds, double batchSeconds) {
  a();  // warm both sides up: first-touch page faults and caches
  b();
  const int64_t repsA = repsFor(a, batchSeconds);
  const int64_t repsB = repsFor(b, batchSeconds);
  std::vector<double> ratios, as, bs;
  for (int32_t r = 0; r < rounds; ++r) {
    double ta, tb;
    if (r % 2 == 0) {
      ta = nanosPerCall(a, repsA);
      tb = nanosPerCall(b, repsB);
    } else {
      tb = nanosPerCall(b, repsB);
      ta = nanosPerCall(a, repsA);
    }
    ratios.push_back(ta / tb);
    as.push_back(ta);
    bs.push_back(tb);
  }
  return {median(ratios), median(as), median(bs)};
}

}  // namespace modal::bench
