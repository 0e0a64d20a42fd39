// Scattered edits: "x" at random cursors on a 64 MiB text with every state
// kept, against libstdc++'s __gnu_cxx::rope<char> copied per state (its
// copies share nodes as ours do) on the same text and the same cursors; the
// keys "$", "w" and "j" on the edited text against the same scans through
// the rope's chunks; how the cost of a key grows with the number of edits;
// moveGapToIdx over many pieces that cannot join; and, on the fresh text,
// keys that move over a few bytes against the same motions on the rope and
// on a std::string, and the heap allocations of motion keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ext/rope>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/benches.hpp"
#include "bench/counting_allocator.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/motions/char_class.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::bench {

namespace {

using Rope = __gnu_cxx::rope<char>;

constexpr int32_t kEdits = 10'000;
constexpr int32_t kTextSize = 64 * kMiB;

double nowNs() {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The cursors of the edits: uniform over the text as it shrinks.
std::vector<int32_t> randomCursors(int32_t count, int32_t textSize, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<int32_t> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    out.push_back(static_cast<int32_t>(rng() % static_cast<uint64_t>(textSize - count - 1)));
  }
  return out;
}

const std::string& text64() {
  return largeDocument().text;
}

// Every state of a run of "x" keys, and the rope's states for the same
// cursors, with what making and dropping them cost.
struct EditRun {
  double projectNsPerEdit = 0;
  double ropeNsPerEdit = 0;
  double projectDropNs = 0;
  double ropeDropNs = 0;
  int64_t projectBytes = 0;
  int64_t ropeBytes = 0;
  bool right = true;
};

EditRun runEdits(const std::vector<int32_t>& cursors, bool count) {
  EditRun run;
  const auto n = static_cast<int32_t>(cursors.size());
  const TextBuffer fresh = fromString(text64());
  const Rope freshRope(text64().data(), text64().size());
  {
    auto* states = new std::vector<EditorState>();
    releaseProjectCaches();
    const double t0 = nowNs();
    {
      // The states' own vector is counted too.
      std::optional<CountingWindow> window;
      if (count) window.emplace();
      states->reserve(static_cast<std::size_t>(n) + 1);
      states->push_back(newEditorState(fresh, 0));
      for (const int32_t c : cursors) {
        states->push_back(handleKey('x', newEditorState(states->back().buffer, c)));
      }
      if (count) {
        releaseProjectCaches();
        run.projectBytes = window->liveBytes();
      }
    }
    run.projectNsPerEdit = (nowNs() - t0) / n;
    run.right = textLength(states->back().buffer) < kTextSize - n / 2;
    const double t1 = nowNs();
    delete states;
    run.projectDropNs = (nowNs() - t1) / n;
  }
  {
    auto* ropes = new std::vector<Rope>();
    const double t0 = nowNs();
    {
      std::optional<CountingWindow> window;
      if (count) window.emplace();
      ropes->reserve(static_cast<std::size_t>(n) + 1);
      ropes->push_back(freshRope);
      for (const int32_t c : cursors) {
        ropes->push_back(ropes->back());
        ropes->back().erase(static_cast<std::size_t>(c), 1);
      }
      if (count) run.ropeBytes = window->liveBytes();
    }
    run.ropeNsPerEdit = (nowNs() - t0) / n;
    const double t1 = nowNs();
    delete ropes;
    run.ropeDropNs = (nowNs() - t1) / n;
  }
  return run;
}

// The medians over three runs, after a first run that counts the bytes: the
// count costs every allocation and free some atomic operations, more on the
// side that allocates more, so the counted run is not timed.
struct EditFigures {
  EditRun first;
  double projectNs, ropeNs, projectDrop, ropeDrop;
  bool right = true;
};

const EditFigures& editFigures() {
  static const EditFigures figures = [] {
    const std::vector<int32_t> cursors = randomCursors(kEdits, kTextSize, 7);
    EditFigures f{};
    std::vector<double> p, r, pd, rd;
    for (int round = 0; round < 4; ++round) {
      const EditRun run = runEdits(cursors, round == 0);
      f.right = f.right && run.right;
      if (round == 0) {
        f.first = run;
        continue;
      }
      p.push_back(run.projectNsPerEdit);
      r.push_back(run.ropeNsPerEdit);
      pd.push_back(run.projectDropNs);
      rd.push_back(run.ropeDropNs);
    }
    f.projectNs = median(p);
    f.ropeNs = median(r);
    f.projectDrop = median(pd);
    f.ropeDrop = median(rd);
    return f;
  }();
  return figures;
}

// The text after the edits, as the project and as the rope hold it.
struct Edited {
  EditorState state;
  Rope rope;
};

const Edited& editedText() {
  static const Edited edited = [] {
    const std::vector<int32_t> cursors = randomCursors(kEdits, kTextSize, 7);
    EditorState s = newEditorState(fromString(text64()), 0);
    Rope r(text64().data(), text64().size());
    for (const int32_t c : cursors) {
      s = handleKey('x', newEditorState(s.buffer, c));
      r.erase(static_cast<std::size_t>(c), 1);
    }
    return Edited{s, r};
  }();
  return edited;
}

// The class of a byte for the reference motions: 0 for blanks, 1 for word
// bytes, 2 for the others, the classes the word motions tell apart, looked
// up in a table as the keys look them up (std::isalnum would be a call into
// the C library for every byte the reference passes).
constexpr std::array<int, 256> kByteClasses = [] {
  std::array<int, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const CharClass k = kCharClasses[c];
    table[c] = k == CharClass::Space ? 0 : (k == CharClass::Word ? 1 : 2);
  }
  return table;
}();
int classOf(unsigned char c) {
  return kByteClasses[c];
}

// A scan of the rope through its own chunks: `find(chunk, length)` gives the
// offset of a hit in the chunk or -1. The scan stops at the first hit, or
// with `last`, goes on and keeps the last one.
template <class Find>
class ChunkScan : public __gnu_cxx::_Rope_char_consumer<char> {
 public:
  ChunkScan(Find find, bool last) : find_(std::move(find)), last_(last) {}
  bool operator()(const char* buffer, std::size_t len) override {
    const std::ptrdiff_t hit = find_(buffer, len);
    if (hit >= 0) found = seen + static_cast<std::size_t>(hit);
    seen += len;
    return last_ || hit < 0;
  }
  std::size_t seen = 0;
  std::size_t found = SIZE_MAX;

 private:
  Find find_;
  bool last_;
};

// The offset of the first (or last) "\n" in a chunk, or -1.
std::ptrdiff_t lineBreakIn(const char* buffer, std::size_t len, bool last) {
  const void* hit = last ? memrchr(buffer, '\n', len) : std::memchr(buffer, '\n', len);
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - buffer;
}

std::size_t ropeLineEnd(const Rope& r, std::size_t c) {
  ChunkScan f([](const char* b, std::size_t n) { return lineBreakIn(b, n, false); }, false);
  r.apply_to_pieces(c, r.size(), f);
  return f.found == SIZE_MAX ? r.size() : c + f.found;
}

std::size_t ropeLineStart(const Rope& r, std::size_t c) {
  for (std::size_t window = 256;; window *= 4) {
    const std::size_t from = c > window ? c - window : 0;
    ChunkScan f([](const char* b, std::size_t n) { return lineBreakIn(b, n, true); }, true);
    r.apply_to_pieces(from, c, f);
    if (f.found != SIZE_MAX) return from + f.found + 1;
    if (from == 0) return 0;
  }
}

// The start of the next word as "w" finds it, without the rules for empty
// lines: past the bytes of the cursor's class, then past blanks.
std::size_t ropeWord(const Rope& r, std::size_t c) {
  const int first = classOf(static_cast<unsigned char>(r[c]));
  bool inBlanks = false;
  ChunkScan f(
      [first, &inBlanks](const char* b, std::size_t n) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < n; ++i) {
          const int k = classOf(static_cast<unsigned char>(b[i]));
          if (!inBlanks && k != first) inBlanks = true;
          if (inBlanks && k != 0) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
      },
      false);
  r.apply_to_pieces(c, r.size(), f);
  return f.found == SIZE_MAX ? r.size() : c + f.found;
}

// "j": the column, then the same column on the next line or its end.
std::size_t ropeDown(const Rope& r, std::size_t c) {
  const std::size_t column = c - ropeLineStart(r, c);
  const std::size_t next = ropeLineEnd(r, c) + 1;
  if (next >= r.size()) return c;
  const std::size_t nextEnd = ropeLineEnd(r, next);
  return std::min(next + column, nextEnd);
}

void keyAfterEdits(benchmark::State& st, unsigned char key) {
  const Edited& e = editedText();
  const int32_t n = textLength(e.state.buffer);
  const std::vector<int32_t> cursors = randomCursors(4096, n, 11);
  std::size_t next = 0;
  std::size_t nextRope = 0;
  auto project = [&] {
    const int32_t c = cursors[next++ % cursors.size()];
    benchmark::DoNotOptimize(handleKey(key, newEditorState(e.state.buffer, c)).cursorIdx);
  };
  auto rope = [&] {
    const auto c = static_cast<std::size_t>(cursors[nextRope++ % cursors.size()]);
    const std::size_t got = key == '$'   ? ropeLineEnd(e.rope, c)
                            : key == 'w' ? ropeWord(e.rope, c)
                                         : ropeDown(e.rope, c);
    benchmark::DoNotOptimize(got);
  };
  for (auto _ : st) {
    const Comparison c = compareTimes(project, rope, 7, 0.05);
    reportGoal(
        st, std::string("ns per key: a of ") + static_cast<char>(key) + " / b of the rope's scan",
        c.ratio, 0.5, Bound::AtMost, c.aNs, c.bNs);
  }
}

// The cost of one "x" at random cursors on the text after `edits` edits.
//
// What an "x" costs depends on the form its state was left in: an "x" left
// of the gap leaves the pieces at the gap outside the tree (its edges), and
// the next edit elsewhere first puts them back, a path copy that a state
// left by an "x" right of the gap does not pay. So each count is probed in
// both forms, the state after the edits and the state after one more "x"
// that gives the other form, and the figure is the mean of the two.
struct Series {
  std::vector<int32_t> counts;
  std::vector<double> projectNs;
  std::vector<double> ropeNs;
  // Per count, the project's figure for each form.
  std::vector<double> withEdgesNs;
  std::vector<double> plainNs;
};

bool hasEdges(const TextBuffer& b) {
  detail::GapForm g;
  return detail::gapFormOf(b, g) && !g.plain();
}

// The median of five rounds of an "x" at each probe cursor, every state
// kept: the project's on `state`.
double probeProject(const EditorState& state, const std::vector<int32_t>& probes) {
  std::vector<double> p;
  for (int round = 0; round < 5; ++round) {
    std::vector<EditorState> kept;
    kept.reserve(probes.size());
    const double t0 = nowNs();
    for (const int32_t c : probes) kept.push_back(handleKey('x', newEditorState(state.buffer, c)));
    p.push_back((nowNs() - t0) / static_cast<double>(probes.size()));
  }
  return median(p);
}

// The same for the rope, copied per state and erased at each probe cursor.
double probeRope(const Rope& rope, const std::vector<int32_t>& probes) {
  std::vector<double> r;
  for (int round = 0; round < 5; ++round) {
    std::vector<Rope> ropes;
    ropes.reserve(probes.size());
    const double t1 = nowNs();
    for (const int32_t c : probes) {
      ropes.push_back(rope);
      ropes.back().erase(static_cast<std::size_t>(c), 1);
    }
    r.push_back((nowNs() - t1) / static_cast<double>(probes.size()));
  }
  return median(r);
}

// The project's series and then the rope's, each on its own: edits made in
// step with the other structure's would lie among its blocks in the heap,
// and each round of probes would find the caches filled by the other's.
const Series& growthSeries() {
  static const Series series = [] {
    Series s;
    s.counts = {0, 1'000, 3'000, 10'000, 30'000, 100'000};
    const std::vector<int32_t> edits = randomCursors(s.counts.back(), kTextSize, 13);
    const std::vector<int32_t> probes = randomCursors(2000, kTextSize - s.counts.back() - 1, 17);
    const std::vector<int32_t> flips = randomCursors(1000, kTextSize - s.counts.back(), 23);
    // The cursor of the "x" that gave the other form, per count.
    std::vector<int32_t> otherCursors;
    {
      EditorState state = newEditorState(fromString(text64()), 0);
      int32_t done = 0;
      for (const int32_t count : s.counts) {
        for (; done < count; ++done) {
          state =
              handleKey('x', newEditorState(state.buffer, edits[static_cast<std::size_t>(done)]));
        }
        // One more "x", at the first cursor where it leaves the other form:
        // next to the gap (no move) or at a random place.
        const bool edges = hasEdges(state.buffer);
        EditorState other = state;
        std::vector<int32_t> candidates;
        for (int32_t d = 0; d < 4; ++d) candidates.push_back(state.buffer.gapIdx + d);
        candidates.insert(candidates.end(), flips.begin(), flips.end());
        for (const int32_t c : candidates) {
          EditorState next = handleKey('x', newEditorState(state.buffer, c));
          if (hasEdges(next.buffer) != edges) {
            other = std::move(next);
            otherCursors.push_back(c);
            break;
          }
        }
        if (hasEdges(other.buffer) == edges) throw std::logic_error("no x gave the other form");
        const double stateNs = probeProject(state, probes);
        const double otherNs = probeProject(other, probes);
        s.projectNs.push_back((stateNs + otherNs) / 2);
        s.withEdgesNs.push_back(edges ? stateNs : otherNs);
        s.plainNs.push_back(edges ? otherNs : stateNs);
      }
    }
    Rope rope(text64().data(), text64().size());
    int32_t done = 0;
    for (std::size_t k = 0; k < s.counts.size(); ++k) {
      for (; done < s.counts[k]; ++done)
        rope.erase(static_cast<std::size_t>(edits[static_cast<std::size_t>(done)]), 1);
      Rope other = rope;
      other.erase(static_cast<std::size_t>(otherCursors[k]), 1);
      s.ropeNs.push_back((probeRope(rope, probes) + probeRope(other, probes)) / 2);
    }
    return s;
  }();
  return series;
}

// n pieces of 17 line breaks each, slices of one storage: no two may join.
TextBuffer unjoinablePieces(int32_t n) {
  const Str all(std::string(static_cast<std::size_t>(n) * 17, '\n'));
  std::vector<Piece> pieces;
  pieces.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const Str s = all.suffix(i * 17).prefix(17);
    pieces.push_back(Piece{s, computeLineBreaks(s.view())});
  }
  return fromPieces(PieceSeq(pieces));
}

// The motion of `key` on a plain sequence of bytes: "h" and "l" within the
// line, "w" to the next word start.
template <class At>
std::size_t plainMotion(unsigned char key, std::size_t c, std::size_t n, At at) {
  if (key == 'h') return c > 0 && at(c - 1) != '\n' ? c - 1 : c;
  if (key == 'l') return c + 2 < n && at(c + 1) != '\n' ? c + 1 : c;
  const int first = classOf(static_cast<unsigned char>(at(c)));
  std::size_t i = c;
  while (i < n && classOf(static_cast<unsigned char>(at(i))) == first) ++i;
  while (i < n && classOf(static_cast<unsigned char>(at(i))) == 0) ++i;
  return i;
}

struct Fresh {
  EditorState state;
  Rope rope;
  std::vector<int32_t> cursors;
  // The state at each cursor, made before the timing, for the keys on kept
  // states.
  std::vector<EditorState> atCursors;
};

const Fresh& freshText() {
  static const Fresh fresh = [] {
    Fresh f{newEditorState(fromString(text64()), 0),
            Rope(text64().data(), text64().size()),
            randomCursors(4096, kTextSize, 19),
            {}};
    for (const int32_t c : f.cursors) f.atCursors.push_back(newEditorState(f.state.buffer, c));
    return f;
  }();
  return fresh;
}

// The key as an editor runs it: its one state, the cursor put at the next
// random place (as the other sides take theirs), replaced by the key's
// result.
struct EditorLoop {
  const Fresh& f;
  EditorState state = f.state;
  std::size_t next = 0;

  void operator()(unsigned char key) {
    state.cursorIdx = f.cursors[next++ % f.cursors.size()];
    state = handleKey(key, std::move(state));
    benchmark::DoNotOptimize(state.cursorIdx);
  }
};

void freshKey(benchmark::State& st, unsigned char key, bool againstRope) {
  const Fresh& f = freshText();
  const std::string& s = text64();
  EditorLoop editor{f};
  std::size_t nextOther = 0;
  auto project = [&] { editor(key); };
  auto rope = [&] {
    const auto c = static_cast<std::size_t>(f.cursors[nextOther++ % f.cursors.size()]);
    const std::size_t got =
        key == 'w' ? ropeWord(f.rope, c)
                   : plainMotion(key, c, f.rope.size(), [&](std::size_t i) { return f.rope[i]; });
    benchmark::DoNotOptimize(got);
  };
  auto string = [&] {
    const auto c = static_cast<std::size_t>(f.cursors[nextOther++ % f.cursors.size()]);
    benchmark::DoNotOptimize(plainMotion(key, c, s.size(), [&](std::size_t i) { return s[i]; }));
  };
  for (auto _ : st) {
    const Comparison c =
        againstRope ? compareTimes(project, rope, 7, 0.05) : compareTimes(project, string, 7, 0.05);
    reportGoal(st,
               std::string("ns per key: a of ") + static_cast<char>(key) + " / b of the " +
                   (againstRope ? "rope's" : "string's") + " motion",
               c.ratio, againstRope ? 1 : 3, Bound::AtMost, c.aNs, c.bNs);
  }
}

}  // namespace

void registerEditGoals() {
  auto once = [](const char* name, auto body) {
    benchmark::RegisterBenchmark(name, body)->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  once("goal/edits/x-time", [](benchmark::State& st) {
    for (auto _ : st) {
      const EditFigures& f = editFigures();
      reportGoal(st, "ns per x: a kept states / b rope erase on a copy per state",
                 f.projectNs / f.ropeNs, 0.5, Bound::AtMost, f.projectNs, f.ropeNs);
      if (!f.right) st.SkipWithError("the keys did not delete");
    }
  });
  for (const bool rope : {false, true}) {
    once(rope ? "info/edits/rope-memory" : "goal/edits/x-memory", [rope](benchmark::State& st) {
      for (auto _ : st) {
        const EditFigures& f = editFigures();
        const auto bytes = static_cast<double>(rope ? f.first.ropeBytes : f.first.projectBytes);
        reportGoal(st,
                   rope ? "bytes per kept rope state: a bytes / b states"
                        : "bytes per kept x state: a bytes / b states",
                   bytes / kEdits, 1024, Bound::AtMost, bytes, kEdits);
      }
    });
  }
  once("goal/edits/drop", [](benchmark::State& st) {
    for (auto _ : st) {
      const EditFigures& f = editFigures();
      reportGoal(st, "ns per state dropped: a project / b rope", f.projectDrop / f.ropeDrop, 1,
                 Bound::AtMost, f.projectDrop, f.ropeDrop);
    }
  });
  once("goal/edits/$-after-edits", [](benchmark::State& st) { keyAfterEdits(st, '$'); });
  once("goal/edits/w-after-edits", [](benchmark::State& st) { keyAfterEdits(st, 'w'); });
  once("goal/edits/j-after-edits", [](benchmark::State& st) { keyAfterEdits(st, 'j'); });
  once("goal/growth/x-100k-vs-1k-edits", [](benchmark::State& st) {
    for (auto _ : st) {
      const Series& s = growthSeries();
      const double at1k = s.projectNs[1];
      const double at100k = s.projectNs.back();
      reportGoal(st, "ns per x: a after 100k edits / b after 1k", at100k / at1k, 2, Bound::AtMost,
                 at100k, at1k);
    }
  });
  for (const std::size_t k : {std::size_t{1}, std::size_t{5}}) {
    const std::string name = std::string("info/growth/x-forms-") + (k == 1 ? "1k" : "100k");
    once(name.c_str(), [k](benchmark::State& st) {
      for (auto _ : st) {
        const Series& s = growthSeries();
        reportFigures(st, "ns per x: a on a state with gap edges / b on one without",
                      s.withEdgesNs[k], s.plainNs[k]);
      }
    });
  }
  once("goal/growth/gap-10^6-vs-10^3", [](benchmark::State& st) {
    const TextBuffer many = unjoinablePieces(1'000'000);
    const TextBuffer few = unjoinablePieces(1'000);
    const int32_t manyEnd = textLength(many);
    const int32_t fewEnd = textLength(few);
    bool right = true;
    auto overMany = [&] { right = right && moveGapToIdx(many, manyEnd).gapIdx == manyEnd - 17; };
    auto overFew = [&] { right = right && moveGapToIdx(few, fewEnd).gapIdx == fewEnd - 17; };
    for (auto _ : st) {
      const Comparison c = compareTimes(overMany, overFew, 9, 0.05);
      reportGoal(st, "ns per move: a over 10^6 unjoinable pieces / b over 10^3", c.ratio, 3,
                 Bound::AtMost, c.aNs, c.bNs);
    }
    if (!right) st.SkipWithError("the gap did not stop in front of the last piece");
  });
  for (const char key : {'h', 'l', 'w'}) {
    for (const bool rope : {true, false}) {
      const std::string name =
          std::string("goal/fresh/") + static_cast<char>(key) + "-vs-" + (rope ? "rope" : "string");
      benchmark::RegisterBenchmark(name.c_str(),
                                   [key, rope](benchmark::State& st) {
                                     freshKey(st, static_cast<unsigned char>(key), rope);
                                   })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const char key : {'h', 'w'}) {
    const std::string name = std::string("info/fresh/") + key + "-on-kept-states";
    once(name.c_str(), [key](benchmark::State& st) {
      const Fresh& f = freshText();
      EditorLoop editor{f};
      std::size_t next = 0;
      const auto k = static_cast<unsigned char>(key);
      auto kept = [&] {
        const EditorState& at = f.atCursors[next++ % f.atCursors.size()];
        benchmark::DoNotOptimize(handleKey(k, at).cursorIdx);
      };
      for (auto _ : st) {
        const Comparison c = compareTimes(
            kept, [&] { editor(k); }, 7, 0.05);
        reportFigures(st,
                      std::string("ns per key: a on a kept state (its buffer copied) / b on "
                                  "the editor's one state"),
                      c.aNs, c.bNs);
      }
    });
  }
  once("goal/fresh/motion-allocations", [](benchmark::State& st) {
    const Fresh& f = freshText();
    int64_t keys = 0;
    int64_t allocations = 0;
    for (auto _ : st) {
      // Motions on one piece need no gap move: the buffer is shared as it is.
      // Cached blocks would hide an allocation: none is kept.
      releaseProjectCaches();
      const CountingWindow window;
      for (const char key : {'h', 'l', 'w', 'b', 'e', '$', '0', 'j', 'k'}) {
        for (const int32_t c : f.cursors) {
          const auto k = static_cast<unsigned char>(key);
          benchmark::DoNotOptimize(handleKey(k, newEditorState(f.state.buffer, c)).cursorIdx);
          ++keys;
        }
      }
      allocations = window.allocations();
      reportGoal(st, "heap blocks: a allocated by b motion keys", static_cast<double>(allocations),
                 0, Bound::AtMost, static_cast<double>(allocations), static_cast<double>(keys));
    }
  });
  // The plot: the cost of an "x" against the number of edits made before.
  for (const char* impl : {"project", "rope"}) {
    for (int32_t i = 0; i < 6; ++i) {
      const std::string name = std::string("edits/") + impl + "/" + std::to_string(i);
      benchmark::RegisterBenchmark(name.c_str(),
                                   [impl, i](benchmark::State& st) {
                                     for (auto _ : st) {
                                       const Series& s = growthSeries();
                                       const auto k = static_cast<std::size_t>(i);
                                       const bool project = impl[0] == 'p';
                                       reportFigures(st, "a: edits made before; b: ns per x",
                                                     s.counts[k],
                                                     project ? s.projectNs[k] : s.ropeNs[k]);
                                     }
                                   })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace modal::bench
