// The cost of one key on a document, at a word start in the middle of a
// prose paragraph, with the gap already at the cursor (as any earlier key
// there leaves it): for every text size and layout (the plot), and as the
// ratio of 64 MiB to 4 KiB (the goals).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/benches.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::bench {

namespace {

constexpr std::array<unsigned char, 5> kKeys = {'h', 'l', 'x', 'z', 'w'};
constexpr std::array<int32_t, 8> kSizes = {4 * kKiB, 16 * kKiB, 64 * kKiB, 256 * kKiB,
                                           1 * kMiB, 4 * kMiB,  16 * kMiB, 64 * kMiB};
constexpr std::array<Layout, 3> kLayouts = {Layout::OnePiece, Layout::KiBPieces,
                                            Layout::BytePieces};

// A document of one size and layout with the state the keys start from.
struct KeyText {
  int32_t size;
  EditorState state;
};

// The word the keys start on: the same word in every text, so that "w"
// passes the same bytes whatever the size.
constexpr std::string_view kWord = "the";

// Builds the state: the document's prefix laid out, the cursor on the first
// kWord of a prose paragraph at or after the middle, and the gap moved there
// by "z".
std::shared_ptr<const KeyText> makeKeyText(Layout layout, int32_t size) {
  const Document doc = prefixOf(largeDocument(), size);
  const int32_t cursor = proseWordAt(doc, size / 2, kWord);
  if (cursor < 0) return nullptr;
  const EditorState fresh = newEditorState(layOut(doc.text, layout), cursor);
  return std::make_shared<const KeyText>(KeyText{size, handleKey('z', fresh)});
}

// The texts built so far. A one-byte-piece text of 16 MiB or more takes
// gigabytes, so building one first drops every other text.
std::shared_ptr<const KeyText> keyText(Layout layout, int32_t size) {
  static std::map<std::pair<Layout, int32_t>, std::shared_ptr<const KeyText>> cache;
  const auto key = std::make_pair(layout, size);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  const bool huge = layout == Layout::BytePieces && size >= 16 * kMiB;
  for (auto it = cache.begin(); it != cache.end();) {
    const bool itHuge = it->first.first == Layout::BytePieces && it->first.second >= 16 * kMiB;
    it = huge || itHuge ? cache.erase(it) : std::next(it);
  }
  auto text = makeKeyText(layout, size);
  cache.emplace(key, text);
  return text;
}

std::string keyName(unsigned char key) {
  return std::string(1, static_cast<char>(key));
}

}  // namespace

// Each point of a series is the fastest of five repetitions: the machine's
// noise only ever adds time, and the points, unlike the goals, are not
// measured in alternation with a reference.
void registerKeySeries() {
  for (const Layout layout : kLayouts) {
    for (const int32_t size : kSizes) {
      for (const unsigned char key : kKeys) {
        const std::string name =
            std::string("key/") + nameOf(layout) + "/" + keyName(key) + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(
            name.c_str(),
            [layout, size, key](benchmark::State& st) {
              const auto text = keyText(layout, size);
              if (text == nullptr) {
                st.SkipWithError("the word is not in the prose after the middle");
                return;
              }
              for (auto _ : st) {
                EditorState next = handleKey(key, text->state);
                benchmark::DoNotOptimize(next.cursorIdx);
              }
              reportFigures(st, "a: text bytes; b: cursor", size, text->state.cursorIdx);
            })
            ->MinTime(0.05)
            ->Repetitions(5)
            ->ComputeStatistics(
                "min",
                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ReportAggregatesOnly(true);
      }
    }
  }
}

void registerFlatKeyGoals() {
  for (const Layout layout : {Layout::OnePiece, Layout::KiBPieces}) {
    for (const unsigned char key : kKeys) {
      const std::string name = std::string("goal/flat/") + nameOf(layout) + "/" + keyName(key);
      benchmark::RegisterBenchmark(
          name.c_str(),
          [layout, key](benchmark::State& st) {
            const auto big = keyText(layout, 64 * kMiB);
            const auto small = keyText(layout, 4 * kKiB);
            if (big == nullptr || small == nullptr) {
              st.SkipWithError("the word is not in the prose after the middle");
              return;
            }
            auto onBig = [&] {
              EditorState next = handleKey(key, big->state);
              benchmark::DoNotOptimize(next.cursorIdx);
            };
            auto onSmall = [&] {
              EditorState next = handleKey(key, small->state);
              benchmark::DoNotOptimize(next.cursorIdx);
            };
            for (auto _ : st) {
              const Comparison c = compareTimes(onBig, onSmall, 31, 0.01);
              reportGoal(st, "ns per key: a at 64 MiB / b at 4 KiB", c.ratio, 1.5, Bound::AtMost,
                         c.aNs, c.bNs);
            }
          })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace modal::bench
