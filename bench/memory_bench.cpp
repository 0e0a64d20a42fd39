// Memory shared between states: 100,000 states made one from the other by
// the same key in the middle of a 64 MiB one-piece text, every one of them
// kept. The figure is the bytes they hold beyond the text, per state, from
// the counting allocator: the states' own vector and every node, slice and
// vector the keys made.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/benches.hpp"
#include "bench/counting_allocator.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::bench {

namespace {

constexpr int32_t kStates = 100'000;
constexpr int32_t kTextSize = 64 * kMiB;
// The middle of the text is one long paragraph, so that every "x" there
// deletes a byte: on wrapped lines "x" soon stands on a line break, which
// it never deletes, and the states stop changing.
constexpr int32_t kParagraph = 256 * kKiB;

std::string middleParagraphText() {
  const std::string& doc = largeDocument().text;
  const std::size_t before = kTextSize / 2 - kParagraph / 2;
  std::string text = doc.substr(0, before) + " " + proseRun(kParagraph - 2) + "\n";
  text += doc.substr(text.size(), kTextSize - text.size());
  return text;
}

void keepStates(benchmark::State& st, unsigned char key) {
  const int32_t cursor = kTextSize / 2;
  const EditorState first =
      handleKey('z', newEditorState(fromString(middleParagraphText()), cursor));
  const int32_t n = textLength(first.buffer);
  for (auto _ : st) {
    std::vector<EditorState> states;
    int64_t kept = 0;
    // Nodes kept for reuse by earlier benchmarks would not be counted when
    // the keys take them; give them back so that every node is.
    releaseProjectCaches();
    {
      const CountingWindow window;
      states.reserve(kStates + 1);
      states.push_back(first);
      for (int32_t i = 0; i < kStates; ++i) states.push_back(handleKey(key, states.back()));
      releaseProjectCaches();
      kept = window.liveBytes();
    }
    reportGoal(st, "bytes per state: a kept by all states / b states",
               static_cast<double>(kept) / kStates, key == 'x' ? 256 : 64, Bound::AtMost,
               static_cast<double>(kept), kStates);
    const EditorState& last = states.back();
    // Each "x" deletes one byte and keeps the cursor; each "l" moves it by one.
    const bool right = key == 'x'
                           ? textLength(last.buffer) == n - kStates && last.cursorIdx == cursor
                           : last.cursorIdx == cursor + kStates && textLength(last.buffer) == n;
    if (!right) st.SkipWithError("the key did not act on every state");
  }
}

}  // namespace

void registerMemoryGoals() {
  benchmark::RegisterBenchmark("goal/memory/x", [](benchmark::State& st) { keepStates(st, 'x'); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("goal/memory/l", [](benchmark::State& st) { keepStates(st, 'l'); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace modal::bench
