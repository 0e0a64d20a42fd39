// Editing: the recorded sessions replayed with every state kept (against a
// mutable std::string and a persistent __gnu_cxx::rope<char>), typing at
// 64 MiB against 4 KiB, loading and saving a 512 MiB file against read(2)
// and write(2), fromString against memcpy and memchr, and the cost of one
// edit against the size of the text (the edit plot).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ext/rope>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benches.hpp"
#include "bench/counting_allocator.hpp"
#include "bench/goals.hpp"
#include "bench/texts.hpp"
#include "modal/buffer/chunks.hpp"
#include "modal/editing/edit.hpp"
#include "modal/editing/history.hpp"
#include "modal/files/text_file.hpp"
#include "modal/session/line_bounds.hpp"
#include "tests/traces/trace_file.hpp"

namespace modal::bench {

namespace {

// Each trace is loaded on first use and kept, so the rows of one trace share a single load. The
// returned reference stays valid as others are added, because std::map does not move its elements.
const traces::Trace& traceNamed(const std::string& name) {
  static std::map<std::string, traces::Trace> loaded;
  auto it = loaded.find(name);
  if (it == loaded.end()) it = loaded.emplace(name, traces::loadTrace(name)).first;
  return it->second;
}

// Every patch applied, every state recorded, as an editor records its
// edits: through History::edit on the history given up.
History replayKept(const traces::Trace& trace) {
  // Starts from the empty text with the cursor at 0; each patch's position refers to the text that
  // the patch before it left.
  History history(newEditorState(fromString(""), 0));
  for (const traces::Patch& p : trace.patches)
    history = std::move(history).edit(p.pos, p.del, p.ins);
  return history;
}

// The same into a rope, every version kept.
std::vector<__gnu_cxx::crope> replayRope(const traces::Trace& trace) {
  // versions[k] is the text after k patches, so 3 patches give 4 versions, the first one empty.
  std::vector<__gnu_cxx::crope> versions;
  versions.reserve(trace.patches.size() + 1);
  versions.emplace_back();
  for (const traces::Patch& p : trace.patches) {
    // Copying a rope shares its tree, so changing the copy leaves the kept version as it was.
    __gnu_cxx::crope next = versions.back();
    // Erase comes first and both use the same position: pos 5, del 2, ins "ab" removes bytes 5 and
    // 6, then puts "ab" at 5.
    if (p.del > 0) next.erase(static_cast<std::size_t>(p.pos), static_cast<std::size_t>(p.del));
    if (!p.ins.empty()) next.insert(static_cast<std::size_t>(p.pos), p.ins.data(), p.ins.size());
    versions.push_back(std::move(next));
  }
  return versions;
}

// One iteration is enough because the bodies take their own measurements and report them through
// reportGoal; the library's time for the row is not the result.
void registerOne(const std::string& name, const std::function<void(benchmark::State&)>& body) {
  benchmark::RegisterBenchmark(name.c_str(), body)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The bodies run after this function has returned, so they capture the name by value. They look
// the trace up only when run, so a row that is filtered out loads nothing.
void traceGoals(const std::string& name) {
  registerOne("goal/trace/" + name + "/bytes-per-state", [name](benchmark::State& st) {
    // Fetched before the window opens, which keeps the trace's own memory out of the count.
    const traces::Trace& trace = traceNamed(name);
    const auto states = static_cast<double>(trace.patches.size());
    for (auto _ : st) {
      releaseProjectCaches();
      int64_t kept = 0;
      History history(newEditorState(fromString(""), 0));
      {
        const CountingWindow window;
        // The result goes to a variable declared outside the window's block, so every state is
        // still held when the count is read and the end text can be compared later.
        history = replayKept(trace);
        releaseProjectCaches();
        kept = window.liveBytes();
      }
      // Compared after the window has closed, so the text built for the check is not counted.
      if (textOf(history.current().buffer) != trace.endContent) {
        st.SkipWithError("the replay did not end at the trace's end text");
      }
      reportGoal(st, "bytes per state: a kept by all states / b states",
                 static_cast<double>(kept) / states, 128, Bound::AtMost, static_cast<double>(kept),
                 states);
    }
  });

  registerOne("goal/trace/" + name + "/vs-string", [name](benchmark::State& st) {
    const traces::Trace& trace = traceNamed(name);
    const auto patches = static_cast<double>(trace.patches.size());
    // The history is a temporary, so freeing all its states is part of the time, just as freeing
    // the string or the ropes is on the other side.
    auto kept = [&] { benchmark::DoNotOptimize(replayKept(trace).canUndo()); };
    auto plain = [&] { benchmark::DoNotOptimize(traces::replayPlain(trace).size()); };
    for (auto _ : st) {
      const Comparison c = compareTimes(kept, plain, 11, 0.05);
      reportGoal(st, "ns per patch: a of History (every state kept) / b of std::string", c.ratio, 1,
                 Bound::AtMost, c.aNs / patches, c.bNs / patches);
    }
  });

  registerOne("goal/trace/" + name + "/vs-rope", [name](benchmark::State& st) {
    const traces::Trace& trace = traceNamed(name);
    const auto patches = static_cast<double>(trace.patches.size());
    auto kept = [&] { benchmark::DoNotOptimize(replayKept(trace).canUndo()); };
    auto rope = [&] { benchmark::DoNotOptimize(replayRope(trace).size()); };
    for (auto _ : st) {
      // The rope goes first here, so the ratio is rope time over History time: 600 ns against 200
      // ns gives 3, which meets the goal of at least 2.
      const Comparison c = compareTimes(rope, kept, 11, 0.05);
      reportGoal(st, "ns per patch: a of rope<char> (every version kept) / b of History", c.ratio,
                 2, Bound::AtLeast, c.aNs / patches, c.bNs / patches);
    }
  });
}

// ---- typing ----

// Prose with a line break about every 64 bytes, as it is typed.
const std::string& typedKeys() {
  // Built once. Bytes 63, 127, 191 and so on become breaks, 1024 of them in 65536 bytes. The
  // length has to cover kTypingRun, since Typist indexes it with 0 to 65535.
  static const std::string keys = [] {
    std::string out = proseRun(1 << 16);
    for (std::size_t i = 63; i < out.size(); i += 64) out[i] = '\n';
    return out;
  }();
  return keys;
}

// Types one key after the other in the middle of `text`, recording every
// state; every kTypingRun keys it starts again from the first state.
class Typist {
 public:
  static constexpr int32_t kTypingRun = 1 << 16;

  explicit Typist(const TextBuffer& text)
      : start_(newEditorState(text, textLength(text) / 2)), history_(start_) {}

  void operator()() {
    // Restarting bounds the memory held by kept states and keeps the index below inside
    // typedKeys(). Dropping the old states is paid for by the call that restarts.
    if (typed_ == kTypingRun) {
      history_ = History(start_);
      typed_ = 0;
    }
    const char key = typedKeys()[static_cast<std::size_t>(typed_)];
    // std::move is only a cast, so the cursor is read from the intact history before edit's body
    // runs. Typing at that cursor makes each key follow the one before it.
    history_ = std::move(history_).edit(history_.current().cursorIdx, 0, {&key, 1});
    ++typed_;
  }

  int32_t typed() const { return typed_; }
  const History& history() const { return history_; }

 private:
  // Must stay declared before history_, which is initialised from it; it also serves as the state
  // each new run begins with.
  EditorState start_;
  History history_;
  int32_t typed_ = 0;
};

// Made once per size and shared by the rows. Edits return new buffers, so no row changes the text
// another one uses.
const TextBuffer& textOfSize(int32_t n) {
  static std::map<int32_t, TextBuffer> made;
  auto it = made.find(n);
  if (it == made.end()) it = made.emplace(n, fromString(prefixOf(largeDocument(), n).text)).first;
  return it->second;
}

void typingGoals() {
  registerOne("goal/typing/time", [](benchmark::State& st) {
    Typist big(textOfSize(64 * kMiB));
    Typist small(textOfSize(4 * kKiB));
    for (auto _ : st) {
      // std::ref passes the typists themselves, so each goes on typing where its last sample
      // stopped, with its kept states, instead of working on a copy.
      const Comparison c = compareTimes(std::ref(big), std::ref(small), 21, 0.02);
      reportGoal(st, "ns per typed byte (every state kept): a at 64 MiB / b at 4 KiB", c.ratio, 1.2,
                 Bound::AtMost, c.aNs, c.bNs);
    }
  });
  for (const int32_t size : {4 * kKiB, 64 * kMiB}) {
    const std::string label = size == 4 * kKiB ? "4KiB" : "64MiB";
    registerOne("goal/typing/bytes-per-state/" + label, [size](benchmark::State& st) {
      // One key short of a full run, so the restart in operator() is never reached; it would drop
      // the states that are being counted.
      const int32_t keys = Typist::kTypingRun - 1;
      for (auto _ : st) {
        releaseProjectCaches();
        int64_t kept = 0;
        std::unique_ptr<Typist> typist;
        // The text is made (once, and shared by the other typing rows)
        // before the count starts: the states keep only what typing adds.
        const TextBuffer& text = textOfSize(size);
        {
          const CountingWindow window;
          typist = std::make_unique<Typist>(text);
          for (int32_t i = 0; i < keys; ++i) (*typist)();
          releaseProjectCaches();
          // The Typist object was itself allocated inside the window, so its size is taken off to
          // leave what the history holds.
          kept = window.liveBytes() - static_cast<int64_t>(sizeof(Typist));
        }
        const TextBuffer& last = typist->history().current().buffer;
        // For the small text this expects 4096 + 65535 = 69631 bytes.
        if (textLength(last) != size + keys) st.SkipWithError("not every key was typed");
        reportGoal(st, "bytes per state: a kept by all states / b typed bytes",
                   static_cast<double>(kept) / keys, 128, Bound::AtMost, static_cast<double>(kept),
                   keys);
      }
    });
  }
}

// ---- files ----

constexpr int32_t kFileSize = 512 * kMiB;

// The path is relative, so the files land under the directory the benchmark is started from.
std::string benchFolder() {
  const std::string folder = "build/bench/edit-files";
  std::filesystem::create_directories(folder);
  return folder;
}

// Appends whole copies until the size is reached, then cuts the excess: a document of 100 MiB
// would need six copies and lose 88 MiB. The document must not be empty, or the loop would not
// end.
const std::string& bigText() {
  static const std::string text = [] {
    const std::string& doc = largeDocument().text;
    std::string out;
    out.reserve(kFileSize);
    while (out.size() < static_cast<std::size_t>(kFileSize)) out += doc;
    out.resize(kFileSize);
    return out;
  }();
  return text;
}

// The line breaks counted the plain way: one memchr per break.
int64_t countLines(const char* p, const char* end) {
  // Text after the last break adds nothing: "a\nb" gives 1. Once p reaches end the length is 0,
  // memchr returns null and the loop stops.
  int64_t lines = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
         nullptr) {
    ++p;
    ++lines;
  }
  return lines;
}

void writeWhole(const std::string& path, std::string_view bytes, bool flush) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // write(2) may take fewer bytes than it is offered, so the rest is offered again until none is
  // left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // The save row needs this because its figures include the flush; the load row only needs the
  // contents to be readable.
  if (flush) ::fsync(fd);
  ::close(fd);
}

void fileGoals() {
  registerOne("goal/files/load-512MiB", [](benchmark::State& st) {
    const std::string path = benchFolder() + "/load.txt";
    writeWhole(path, bigText(), false);
    bool right = true;
    auto load = [&] {
      // One wrong length makes `right` false for good, so a single check after the timing covers
      // every load.
      const TextBuffer b = loadFile(path);
      right = right && textLength(b) == kFileSize;
    };
    auto plain = [&] {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      // new char[] leaves the bytes uninitialised; std::make_unique would first zero 512 MiB and
      // charge that to the plain side.
      std::unique_ptr<char[]> room(new char[kFileSize]);
      ssize_t got = 0;
      while (got < kFileSize) {
        const ssize_t n = ::read(fd, room.get() + got, static_cast<std::size_t>(kFileSize - got));
        if (n <= 0) break;
        got += n;
      }
      ::close(fd);
      benchmark::DoNotOptimize(countLines(room.get(), room.get() + got));
    };
    for (auto _ : st) {
      // With the plain side first, time over time equals loadFile's speed over the plain speed:
      // 0.1 s against 0.2 s gives 0.5, just enough. Bytes per nanosecond are GB/s, so the figures
      // need no further scaling.
      const Comparison c = compareTimes(plain, load, 9, 0.3);
      reportGoal(st, "GB/s: a of loadFile / b of read(2) and a memchr pass", c.ratio, 0.5,
                 Bound::AtLeast, kFileSize / c.bNs, kFileSize / c.aNs);
    }
    std::filesystem::remove(path);
    if (!right) st.SkipWithError("loadFile did not read the whole file");
  });

  registerOne("goal/files/save-512MiB", [](benchmark::State& st) {
    const std::string folder = benchFolder();
    // Built before the timing, so only the saving is measured.
    const TextBuffer text = fromString(bigText());
    auto save = [&] { saveFile(text, folder + "/saved.txt"); };
    auto plain = [&] { writeWhole(folder + "/written.txt", bigText(), true); };
    for (auto _ : st) {
      const Comparison c = compareTimes(plain, save, 5, 0.3);
      reportGoal(st, "GB/s (flush included): a of saveFile / b of write(2)", c.ratio, 0.5,
                 Bound::AtLeast, kFileSize / c.bNs, kFileSize / c.aNs);
    }
    // Reads back the last save outside the timed part; the file can be removed only after this.
    if (!sameText(loadFile(folder + "/saved.txt"), text)) st.SkipWithError("the save differs");
    std::filesystem::remove(folder + "/saved.txt");
    std::filesystem::remove(folder + "/written.txt");
  });

  registerOne("goal/files/fromString-64MiB", [](benchmark::State& st) {
    const std::string& text = largeDocument().text;
    const auto n = static_cast<double>(text.size());
    auto make = [&] {
      // The copy is made inside the timed function to match the memcpy on the plain side.
      const TextBuffer b = fromString(std::string(text));
      benchmark::DoNotOptimize(pieceAfterGap(b)->breaks.count());
    };
    auto plain = [&] {
      std::unique_ptr<char[]> copy(new char[text.size()]);
      std::memcpy(copy.get(), text.data(), text.size());
      benchmark::DoNotOptimize(countLines(copy.get(), copy.get() + text.size()));
    };
    for (auto _ : st) {
      const Comparison c = compareTimes(plain, make, 11, 0.1);
      reportGoal(st, "GB/s: a of fromString of a copy / b of memcpy and a memchr pass", c.ratio,
                 0.5, Bound::AtLeast, n / c.bNs, n / c.aNs);
    }
  });
}

// A line of `crs` lone "\r" in pieces of one byte (each "\r" a break of
// its own, all joinable), then its "\n", the gap at 0.
TextBuffer loneCrLine(int32_t crs) {
  // For crs = 3 this is four pieces and four bytes, with the "\n" at index 3. The index of the
  // "\n" therefore equals crs, which is what lineGoals checks.
  std::vector<std::string> pieces(static_cast<std::size_t>(crs), "\r");
  pieces.emplace_back("\n");
  // Each piece is one byte long, so its only break lies at offset 0 of that piece.
  const std::vector<LineBreaks> breaks(pieces.size(), LineBreaks{0});
  return fromPieces(pieces, breaks);
}

// The end of such a line as the editor finds it (lineBreakAfter): each lone
// "\r" costs the same whatever the length of the line. Not a goal.
void lineGoals() {
  registerOne("info/lines/line-end-8k-vs-1k-lone-cr", [](benchmark::State& st) {
    const TextBuffer many = loneCrLine(8000);
    const TextBuffer few = loneCrLine(1000);
    bool right = true;
    auto overMany = [&] { right = right && lineBreakAfter(many, 0) == 8000; };
    auto overFew = [&] { right = right && lineBreakAfter(few, 0) == 1000; };
    for (auto _ : st) {
      const Comparison c = compareTimes(overMany, overFew, 9, 0.05);
      // The long line has eight times the CRs, so the ratio is divided by 8: 80000 ns against
      // 10000 ns is 8, or 1 per CR, at 10 ns each on both sides.
      reportGoal(st, "ns per lone CR: a over 8000 / b over 1000", c.ratio / 8, 1, Bound::AtMost,
                 c.aNs / 8000, c.bNs / 1000);
    }
    if (!right) st.SkipWithError("the line did not end at its \"\\n\"");
  });
}

}  // namespace

void registerEditingGoals() {
  for (const std::string& name : traces::traceNames()) traceGoals(name);
  typingGoals();
  fileGoals();
  lineGoals();
}

// One edit on a text of each size, the state kept as an editor keeps it:
// a typed byte where the one before it ended, a byte inserted and a byte
// erased at a random place of the whole text. Rows edit-size/<kind>/<size>.
void registerEditSizeSeries() {
  // Eight sizes, each four times the last: 4, 16, 64 and 256 KiB, then 1, 4, 16 and 64 MiB. The
  // step past the end, 256 MiB, still fits in int32_t.
  for (int32_t size = 4 * kKiB; size <= 64 * kMiB; size *= 4) {
    benchmark::RegisterBenchmark(("edit-size/type/" + std::to_string(size)).c_str(),
                                 [size](benchmark::State& st) {
                                   // The library may call the body several times while it settles
                                   // the iteration count; each call gets a new Typist, but the
                                   // text comes from the cache.
                                   Typist typist(textOfSize(size));
                                   for (auto _ : st) typist();
                                   reportFigures(st, "a: text bytes", size, 0);
                                 })
        ->MinTime(0.05);
    for (const bool insert : {true, false}) {
      const std::string name = std::string("edit-size/") + (insert ? "insert" : "erase") +
                               "-anywhere/" + std::to_string(size);
      benchmark::RegisterBenchmark(name.c_str(), [size, insert](benchmark::State& st) {
        const TextBuffer& text = textOfSize(size);
        // The fixed seed gives the same sequence of positions on each call of the body, so
        // repeated measurements do the same edits.
        std::mt19937 rng(7);
        // Both ends are included, so size - 1 is the highest position and an erase always has a
        // byte to remove.
        std::uniform_int_distribution<int32_t> at(0, size - 1);
        for (auto _ : st) {
          const int32_t i = at(rng);
          // `next` lives for one turn: each edit starts from the same unchanged text, and freeing
          // the result is part of the time.
          const TextBuffer next = insert ? insertText(text, i, "x") : eraseText(text, i, 1);
          benchmark::DoNotOptimize(next.gapIdx);
        }
        reportFigures(st, "a: text bytes", size, 0);
      })->MinTime(0.05);
    }
  }
}

}  // namespace modal::bench
