// cursor-tests as a whole process: its wall time against that of an empty
// program built with the same flags, and its peak resident size. Both are
// started alternately, many times, with standard output on /dev/null; the
// times are medians, the resident size the largest seen (through rss-probe).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benches.hpp"
#include "bench/goals.hpp"

extern char** environ;

namespace modal::bench {

namespace {

constexpr int32_t kRuns = 400;
constexpr int32_t kRssRuns = 10;

struct Run {
  double ns = 0;
  int status = -1;  // the exit status, or -1 when it did not exit normally
};

Run runOnce(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto stop = std::chrono::steady_clock::now();
  run.ns = std::chrono::duration<double, std::nano>(stop - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The peak resident size of one run of `path` in KiB, measured by rss-probe
// (see there why not here); -1 when the probe failed.
int64_t peakRssKiB(const char* path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string probe = MODAL_RSS_PROBE;
  std::string program = path;
  char* argv[] = {probe.data(), program.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char chunk[256];
  for (ssize_t got; spawned == 0 && (got = read(fds[0], chunk, sizeof chunk)) > 0;) {
    out.append(chunk, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  long kib = -1;
  int exitStatus = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out.c_str(), "%ld %d", &kib, &exitStatus) != 2 ||
      (exitStatus != 0 && exitStatus != 1)) {
    return -1;
  }
  return kib;
}

struct Runs {
  double medianNs = 0;
  int64_t peakRssKiB = 0;
  bool allExited = true;  // every run exited with 0 or 1
};

// Runs the programs by turns, kRuns times each after one warm-up run, for
// the times, and kRssRuns times for the resident size.
std::vector<Runs> runByTurns(const std::vector<const char*>& paths) {
  std::vector<std::vector<double>> times(paths.size());
  std::vector<Runs> out(paths.size());
  for (const char* path : paths) runOnce(path);
  for (int32_t r = 0; r < kRuns; ++r) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const Run run = runOnce(paths[i]);
      times[i].push_back(run.ns);
      out[i].allExited = out[i].allExited && (run.status == 0 || run.status == 1);
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out[i].medianNs = median(times[i]);
    for (int32_t r = 0; r < kRssRuns; ++r) {
      const int64_t kib = peakRssKiB(paths[i]);
      if (kib < 0) out[i].allExited = false;
      out[i].peakRssKiB = std::max(out[i].peakRssKiB, kib);
    }
  }
  return out;
}

// cursor-tests and the empty program, measured once for both goals.
const std::vector<Runs>& mainRuns() {
  static const std::vector<Runs> runs = runByTurns({MODAL_CURSOR_TESTS, MODAL_EMPTY_MAIN});
  return runs;
}

}  // namespace

void registerProcessGoals() {
  benchmark::RegisterBenchmark(
      "goal/process/wall-time",
      [](benchmark::State& st) {
        for (auto _ : st) {
          const auto& runs = mainRuns();
          reportGoal(st, "us of wall time: a of cursor-tests / b of an empty program",
                     runs[0].medianNs / runs[1].medianNs, 1.2, Bound::AtMost,
                     runs[0].medianNs / 1e3, runs[1].medianNs / 1e3);
          if (!runs[0].allExited || !runs[1].allExited)
            st.SkipWithError("a run did not exit with 0 or 1");
        }
      })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark(
      "goal/process/peak-rss",
      [](benchmark::State& st) {
        for (auto _ : st) {
          const auto& runs = mainRuns();
          const double mib = static_cast<double>(runs[0].peakRssKiB) / 1024;
          reportGoal(st, "peak RSS in MiB: a of cursor-tests / b of an empty program", mib, 8,
                     Bound::AtMost, mib, static_cast<double>(runs[1].peakRssKiB) / 1024);
          if (!runs[0].allExited || !runs[1].allExited)
            st.SkipWithError("a run did not exit with 0 or 1");
        }
      })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);

  // Not a goal: the same program with the C++ runtime linked in statically,
  // which shows what the dynamic loading of that runtime costs.
  benchmark::RegisterBenchmark(
      "info/process/static-runtime",
      [](benchmark::State& st) {
        for (auto _ : st) {
          const auto runs = runByTurns({MODAL_CURSOR_TESTS_STATIC, MODAL_EMPTY_MAIN});
          reportGoal(st, "us of wall time: a with a static C++ runtime / b of an empty program",
                     runs[0].medianNs / runs[1].medianNs, 1.2, Bound::AtMost,
                     runs[0].medianNs / 1e3, runs[1].medianNs / 1e3);
        }
      })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace modal::bench
