// Long scans: each key passes 64 MiB and is compared with the plain scan of
// the same bytes in one std::string (memchr for a line break, a loop with
// the same class test for a word motion). The figure is the key's speed
// relative to the plain scan's: plain time / key time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/benches.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/motions/char_class.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::bench {

namespace {

constexpr int32_t kScanSize = 64 * kMiB;
constexpr int32_t kRounds = 11;
constexpr double kBatchSeconds = 0.03;

// One 64 MiB line of prose.
const std::string& oneLongLine() {
  static const std::string text = proseRun(kScanSize - 1) + "\n";
  return text;
}

// 64 MiB of lines of 32 to 96 KiB.
const std::string& manyLongLines() {
  static const std::string text = longLines(kScanSize);
  return text;
}

// 64 MiB of blanks before a last word.
const std::string& blanksThenWord() {
  static const std::string text = blankRun(kScanSize - 4) + "end\n";
  return text;
}

// 64 MiB of word characters, as one word.
const std::string& oneLongWord() {
  static const std::string text = wordRun(kScanSize - 1) + "\n";
  return text;
}

bool isClass(unsigned char ch, CharClass k) {
  return classOf(ch) == k;
}

// The same class test as a table lookup, for the rows that compare the keys
// with the fastest plain loop rather than with the plain class test.
constexpr std::array<CharClass, 256> kClassTable = [] {
  std::array<CharClass, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = classOf(static_cast<unsigned char>(c));
  return table;
}();

// Runs the key scan and the plain scan in alternation. `key` returns the
// cursor it reached, which must be `expected`; `plain` returns its stop.
void scanGoal(benchmark::State& st, const std::function<int32_t()>& key, int32_t expected,
              const std::function<int64_t()>& plain, int64_t plainExpected, double limit,
              const char* what) {
  bool keyRight = true;
  bool plainRight = true;
  auto runKey = [&] { keyRight = keyRight && key() == expected; };
  auto runPlain = [&] { plainRight = plainRight && plain() == plainExpected; };
  for (auto _ : st) {
    const Comparison c = compareTimes(runPlain, runKey, kRounds, kBatchSeconds);
    reportGoal(st, what, c.ratio, limit, Bound::AtLeast, kScanSize / c.bNs, kScanSize / c.aNs);
  }
  if (!keyRight) st.SkipWithError("the key did not reach the expected cursor");
  if (!plainRight) st.SkipWithError("the plain scan did not stop where expected");
}

void registerScan(const std::string& name, const std::function<void(benchmark::State&)>& body) {
  benchmark::RegisterBenchmark(name.c_str(), body)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

void registerScanGoals() {
  for (const Layout layout : {Layout::OnePiece, Layout::KiBPieces, Layout::KiBOwnPieces,
                              Layout::ScatteredPieces, Layout::EditedPieces}) {
    const std::string suffix = std::string("/") + nameOf(layout);

    registerScan("goal/scan/$-one-line" + suffix, [layout](benchmark::State& st) {
      const std::string& text = oneLongLine();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = newEditorState(layOut(text, layout), 0);
      scanGoal(
          st, [&] { return handleKey('$', start).cursorIdx; }, n - 2,
          [&] {
            const void* hit = std::memchr(text.data() + 1, '\n', text.size() - 1);
            benchmark::DoNotOptimize(hit);
            return static_cast<const char*>(hit) - text.data();
          },
          n - 1, 0.5, "GB/s: a of $ / b of memchr");
    });

    // Not a goal: what the machine gives over the same bytes where they lie:
    // memchr over each of the buffer's chunks in text order, from an array
    // of their addresses, asking for the lines of the chunks 8 ahead (the
    // best of the distances tried) before each. A walk of the pieces cannot
    // do better than this; over pieces whose storages lie apart it sits
    // well below one memchr over one string.
    if (layout != Layout::OnePiece)
      registerScan("info/scan/$-chunk-walk" + suffix, [layout](benchmark::State& st) {
        const std::string& text = oneLongLine();
        const int32_t n = static_cast<int32_t>(text.size());
        const TextBuffer buffer = layOut(text, layout);
        std::vector<std::string_view> chunks;
        forEachChunk(buffer, [&](std::string_view c) { chunks.push_back(c); });
        constexpr std::size_t kAhead = 8;
        scanGoal(
            st,
            [&] {
              int64_t at = 0;
              for (std::size_t i = 0; i < chunks.size(); ++i) {
                if (i + kAhead < chunks.size()) {
                  const std::string_view next = chunks[i + kAhead];
                  for (std::size_t l = 0; l < next.size(); l += 64)
                    __builtin_prefetch(next.data() + l);
                }
                const std::string_view c = chunks[i];
                if (const void* hit = std::memchr(c.data(), '\n', c.size())) {
                  return static_cast<int32_t>(at + (static_cast<const char*>(hit) - c.data()) - 1);
                }
                at += static_cast<int64_t>(c.size());
              }
              return -1;
            },
            n - 2,
            [&] {
              const void* hit = std::memchr(text.data() + 1, '\n', text.size() - 1);
              benchmark::DoNotOptimize(hit);
              return static_cast<const char*>(hit) - text.data();
            },
            n - 1, 0.5, "GB/s: a of memchr over each chunk / b of memchr over one string");
      });

    registerScan("goal/scan/j-long-lines" + suffix, [layout](benchmark::State& st) {
      const std::string& text = manyLongLines();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = newEditorState(layOut(text, layout), 0);
      // "j" from column 0 down to the last line and on to its end, where
      // the end-of-text rule stops it at n - 2.
      scanGoal(
          st,
          [&] {
            EditorState s = start;
            while (true) {
              EditorState next = handleKey('j', s);
              if (next.cursorIdx == s.cursorIdx) return s.cursorIdx;
              s = std::move(next);
            }
          },
          n - 2,
          [&] {
            const char* p = text.data();
            const char* const end = text.data() + text.size();
            int64_t lines = 0;
            while ((p = static_cast<const char*>(
                        std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
              ++p;
              ++lines;
            }
            benchmark::DoNotOptimize(lines);
            return lines;
          },
          std::count(text.begin(), text.end(), '\n'), 0.5, "GB/s: a of j / b of memchr");
    });

    // Not a goal: only the gap moves that the "j" keys above make (each key
    // first moves the gap to where the key before it left the cursor),
    // against memchr, to show how much of the keys' time they take.
    // (With one piece the gap never moves.)
    if (layout != Layout::OnePiece)
      registerScan("info/scan/j-gap-moves-only" + suffix, [layout](benchmark::State& st) {
        const std::string& text = manyLongLines();
        const TextBuffer start = layOut(text, layout);
        std::vector<int32_t> cursors;
        for (EditorState s = newEditorState(start, 0);;) {
          const EditorState next = handleKey('j', s);
          if (next.cursorIdx == s.cursorIdx) break;
          cursors.push_back(next.cursorIdx);
          s = next;
        }
        cursors.pop_back();  // the last key does not move the gap to its own result
        const int32_t last = cursors.back();
        scanGoal(
            st,
            [&] {
              TextBuffer b = start;
              for (const int32_t c : cursors) b = moveGapToIdx(b, c);
              return b.gapIdx <= last ? last : -1;
            },
            last,
            [&] {
              const char* p = text.data();
              const char* const end = text.data() + text.size();
              int64_t lines = 0;
              while ((p = static_cast<const char*>(
                          std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
                ++p;
                ++lines;
              }
              benchmark::DoNotOptimize(lines);
              return lines;
            },
            std::count(text.begin(), text.end(), '\n'), 0.5,
            "GB/s: a of the gap moves of j / b of memchr");
      });

    registerScan("goal/scan/w-blanks" + suffix, [layout](benchmark::State& st) {
      const std::string& text = blanksThenWord();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = newEditorState(layOut(text, layout), 0);
      scanGoal(
          st, [&] { return handleKey('w', start).cursorIdx; }, n - 4,
          [&] {
            std::size_t i = 0;
            while (i < text.size() &&
                   isClass(static_cast<unsigned char>(text[i]), CharClass::Space))
              ++i;
            benchmark::DoNotOptimize(i);
            return static_cast<int64_t>(i);
          },
          n - 4, 0.7, "GB/s: a of w / b of a class loop");
    });

    registerScan("goal/scan/e-word" + suffix, [layout](benchmark::State& st) {
      const std::string& text = oneLongWord();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = newEditorState(layOut(text, layout), 0);
      scanGoal(
          st, [&] { return handleKey('e', start).cursorIdx; }, n - 2,
          [&] {
            std::size_t i = 1;
            while (i < text.size() && isClass(static_cast<unsigned char>(text[i]), CharClass::Word))
              ++i;
            benchmark::DoNotOptimize(i);
            return static_cast<int64_t>(i);
          },
          n - 1, 0.7, "GB/s: a of e / b of a class loop");
    });

    registerScan("goal/scan/b-word" + suffix, [layout](benchmark::State& st) {
      const std::string& text = oneLongWord();
      const int32_t n = static_cast<int32_t>(text.size());
      // The gap is moved to the cursor first, as the key before "b" left it.
      const EditorState start = handleKey('z', newEditorState(layOut(text, layout), n - 2));
      scanGoal(
          st, [&] { return handleKey('b', start).cursorIdx; }, 0,
          [&] {
            std::ptrdiff_t i = static_cast<std::ptrdiff_t>(text.size()) - 3;
            while (i >= 0 && isClass(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]),
                                     CharClass::Word)) {
              --i;
            }
            benchmark::DoNotOptimize(i);
            return static_cast<int64_t>(i);
          },
          -1, 0.7, "GB/s: a of b / b of a class loop");
    });

    // Not goals: "e" and "b" against plain loops that look the class up in
    // a table, as the word motions do.
    registerScan("info/scan/e-word-vs-table" + suffix, [layout](benchmark::State& st) {
      const std::string& text = oneLongWord();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = newEditorState(layOut(text, layout), 0);
      scanGoal(
          st, [&] { return handleKey('e', start).cursorIdx; }, n - 2,
          [&] {
            std::size_t i = 1;
            while (i < text.size() &&
                   kClassTable[static_cast<unsigned char>(text[i])] == CharClass::Word)
              ++i;
            benchmark::DoNotOptimize(i);
            return static_cast<int64_t>(i);
          },
          n - 1, 0.7, "GB/s: a of e / b of a table loop");
    });

    registerScan("info/scan/b-word-vs-table" + suffix, [layout](benchmark::State& st) {
      const std::string& text = oneLongWord();
      const int32_t n = static_cast<int32_t>(text.size());
      const EditorState start = handleKey('z', newEditorState(layOut(text, layout), n - 2));
      scanGoal(
          st, [&] { return handleKey('b', start).cursorIdx; }, 0,
          [&] {
            std::ptrdiff_t i = static_cast<std::ptrdiff_t>(text.size()) - 3;
            while (i >= 0 &&
                   kClassTable[static_cast<unsigned char>(text[static_cast<std::size_t>(i)])] ==
                       CharClass::Word) {
              --i;
            }
            benchmark::DoNotOptimize(i);
            return static_cast<int64_t>(i);
          },
          -1, 0.7, "GB/s: a of b / b of a table loop");
    });
  }
}

}  // namespace modal::bench
