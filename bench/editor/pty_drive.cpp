// pty-drive: runs modal-edit on a pseudo-terminal of 80 x 24 cells and times
// it from the outside, as a person at a terminal would see it.
//
//   pty-drive open ROUNDS PROGRAM FILE MARKER
//     Per round, by turns: `wc -l FILE` (output to /dev/null), and starting
//     PROGRAM on FILE with "G" already typed, until MARKER (the text of the
//     last line) has been written to the terminal. Prints the median times
//     and the median of the per-round ratios.
//   pty-drive keys ROUNDS PROGRAM BIG SMALL MARKER KEYS
//     Starts PROGRAM on BIG and on SMALL, types "G" in both and waits for
//     MARKER (both files end with the same line). Then per round types the
//     keys of KEYS in order, each in both editors by turns, and times each
//     from the write of the key to the last byte of the redrawn screen (the
//     first byte is waited for up to 5 s; the screen is complete when the
//     terminal has been quiet for 20 ms after it; the quiet time is not
//     counted). KEYS must change the screen each time
//     ("kjxu": up, down, delete, undo). Prints the medians per key and the
//     median of the per-round ratios. BIG is named by its size in MiB.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start, Clock::time_point end) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class Editor {
 public:
  Editor(const std::string& program, const std::string& file) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      setenv("TERM", "screen", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Editor() {
    type(":q!\r");
    // Drain until the program ends, then reap it.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && readSome(100)) {
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  void type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("write to the terminal failed");
    }
  }

  // Reads what is there within `ms` milliseconds; false when nothing came
  // (or the program ended).
  bool readSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_.append(buf, static_cast<std::size_t>(n));
    if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 4096);
    return true;
  }

  // Reads until `marker` has been written; the time it was read.
  Clock::time_point waitFor(const std::string& marker) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (seen_.find(marker) == std::string::npos) {
      if (Clock::now() > deadline) throw std::runtime_error("the marker never showed");
      readSome(1000);
    }
    seen_.clear();
    return Clock::now();
  }

  // Reads until the terminal is quiet for `quietMs`; the time of the last
  // byte, or `since` when none came.
  Clock::time_point lastByteUntilQuiet(Clock::time_point since, int quietMs) {
    Clock::time_point last = since;
    while (readSome(quietMs)) last = Clock::now();
    seen_.clear();
    return last;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

double timeWc(const std::string& file) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("wc -l failed");
  return nsSince(start, Clock::now());
}

double timeOpenAndG(const std::string& program, const std::string& file,
                    const std::string& marker) {
  const auto start = Clock::now();
  Editor editor(program, file);
  editor.type("G");
  return nsSince(start, editor.waitFor(marker));
}

int open(int rounds, const std::string& program, const std::string& file,
         const std::string& marker) {
  std::vector<double> wc, edit, ratio;
  timeWc(file);  // the file in the page cache for both sides
  for (int r = 0; r < rounds; ++r) {
    double a, b;
    if (r % 2 == 0) {
      a = timeOpenAndG(program, file, marker);
      b = timeWc(file);
    } else {
      b = timeWc(file);
      a = timeOpenAndG(program, file, marker);
    }
    edit.push_back(a);
    wc.push_back(b);
    ratio.push_back(a / b);
  }
  std::printf("open+G  %10.1f ms   wc -l %10.1f ms   ratio %.2f (goal <= 2)\n", median(edit) / 1e6,
              median(wc) / 1e6, median(ratio));
  return 0;
}

// `limit` is what the row says of its ratio: the goal of a key on the large
// file, or that a row of another text (a long line) is shown for information.
int keys(int rounds, const std::string& program, const std::string& big, const std::string& small,
         const std::string& marker, const std::string& keyList, const std::string& limit) {
  Editor onBig(program, big);
  Editor onSmall(program, small);
  onBig.type("G");
  onSmall.type("G");
  onBig.waitFor(marker);
  onSmall.waitFor(marker);
  onBig.lastByteUntilQuiet(Clock::now(), 100);
  onSmall.lastByteUntilQuiet(Clock::now(), 100);
  const auto timeKey = [](Editor& e, char key) {
    const auto start = Clock::now();
    e.type(std::string(1, key));
    // The first byte may take longer than the quiet time (a slow frame).
    if (!e.readSome(5000)) throw std::runtime_error("a key did not change the screen");
    return nsSince(start, e.lastByteUntilQuiet(Clock::now(), 20));
  };
  // Each round types the keys in order, each in both editors by turns, so
  // that every key changes the screen ("k" up, "j" down, "x", "u").
  std::vector<std::vector<double>> a(keyList.size()), b(keyList.size()), ratio(keyList.size());
  // The big file by its size: the 512 MiB text, or the one with a long line.
  struct stat st {};
  std::string label = "big";
  if (stat(big.c_str(), &st) == 0) label = std::to_string(st.st_size >> 20) + " MiB";
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < keyList.size(); ++k) {
      double x, y;
      if (r % 2 == 0) {
        x = timeKey(onBig, keyList[k]);
        y = timeKey(onSmall, keyList[k]);
      } else {
        y = timeKey(onSmall, keyList[k]);
        x = timeKey(onBig, keyList[k]);
      }
      a[k].push_back(x);
      b[k].push_back(y);
      ratio[k].push_back(x / y);
    }
  }
  for (std::size_t k = 0; k < keyList.size(); ++k) {
    std::printf("key %c   %s %8.1f us   4 KiB %8.1f us   ratio %.2f (%s)\n", keyList[k],
                label.c_str(), median(a[k]) / 1e3, median(b[k]) / 1e3, median(ratio[k]),
                limit.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "open")
      return open(std::stoi(args[1]), args[2], args[3], args[4]);
    if ((args.size() == 7 || (args.size() == 8 && args[7] == "info")) && args[0] == "keys") {
      return keys(std::stoi(args[1]), args[2], args[3], args[4], args[5], args[6],
                  args.size() == 8 ? "not a goal" : "goal <= 1.5");
    }
    std::fprintf(stderr,
                 "usage: pty-drive open ROUNDS PROGRAM FILE MARKER\n"
                 "       pty-drive keys ROUNDS PROGRAM BIG SMALL MARKER KEYS [info]\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pty-drive: %s\n", e.what());
    return 1;
  }
}
