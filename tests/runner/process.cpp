/*
 * Starts a child with posix_spawn, its output wired to a pipe, file, terminal or nothing, and
 * collects what it writes and how it ends. runProcess opens the descriptors, records what the
 * child shall do with fds 1 and 2, and closes its own write ends after the spawn. It then reads
 * until the outputs end and only afterwards waits for the child, because a child blocked on a full
 * pipe would never exit. Failing system calls in the set-up are thrown as std::runtime_error with
 * the error number.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace modal::fixtures {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::to_string(errno));
}

// For the posix_spawn family, which returns the error number itself rather than setting errno, as
// check expects.
void check0(int rc, const char* what) {
  if (rc != 0) throw std::runtime_error(std::string(what) + ": " + std::to_string(rc));
}

void makePipe(int fds[2]) {
  // Close-on-exec keeps these descriptors out of the child; the copies that dup2 puts on fds 1 and
  // 2 do not carry the flag and so remain open there.
  check(::pipe2(fds, O_CLOEXEC) == 0, "pipe2");
}

// Reads every fd of `fds` until each reports end of file. A fd set to -1 is
// skipped. `until`, if not empty, stops reading fds[0] once its data ends
// with it (a terminal master never reports end of file while a slave is
// open).
void readAll(int fds[2], std::string* sinks[2], const std::string& until) {
  // The limit covers the reading as a whole, not each silence. poll wakes at least once a second,
  // so it is noticed even when nothing arrives.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd polls[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      polls[count] = pollfd{fds[i], POLLIN, 0};
      // Finished fds are left out of `polls`, so a slot can differ from its index: once fds[0] is
      // done, fds[1] sits in slot 0.
      which[count] = i;
      ++count;
    }
    if (count == 0) return;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("child output timed out");
    const int ready = ::poll(polls, count, 1000);
    if (ready < 0 && errno == EINTR) continue;
    check(ready >= 0, "poll");
    for (nfds_t p = 0; p < count; ++p) {
      // Any event counts, as poll also reports a hang-up that was not asked for; read then
      // delivers the remaining bytes or the end of file.
      if (polls[p].revents == 0) continue;
      const int i = which[p];
      char chunk[65536];
      const ssize_t n = ::read(fds[i], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Only the entry in the array is retired. The descriptor stays open, and runProcess closes
        // it through its own variable.
        fds[i] = -1;
        continue;
      }
      sinks[i]->append(chunk, static_cast<std::size_t>(n));
      // The collected output is compared, not the last chunk, so an ending split over two reads is
      // still recognised.
      if (i == 0 && !until.empty() && sinks[0]->size() >= until.size() &&
          sinks[0]->compare(sinks[0]->size() - until.size(), until.size(), until) == 0) {
        fds[0] = -1;
      }
    }
  }
}

// Waits until the program `pid` has stopped filling the pipe read by `fd`:
// it has ended, or the bytes waiting in the pipe have not grown for a while,
// so that its writes have met a full pipe.
void awaitStalledWriter(pid_t pid, int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int last = -1;
  int quietRounds = 0;
  while (std::chrono::steady_clock::now() < deadline && quietRounds < 200) {
    siginfo_t info{};
    // WNOWAIT leaves an ended child unreaped, so that runProcess can still fetch its status with
    // waitpid. While the child runs, WNOHANG makes the call return at once with si_pid 0.
    check(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0,
          "waitid");
    if (info.si_pid == pid) return;
    int queued = 0;
    check(::ioctl(fd, FIONREAD, &queued) == 0, "FIONREAD");
    // An empty pipe never counts as quiet, so a slow start is not taken for a stall: sizes 0, 0,
    // 4096, 4096 give 0, 0, 0, 1 rounds. 200 rounds in a row, at least 200 ms, end the wait.
    quietRounds = queued > 0 && queued == last ? quietRounds + 1 : 0;
    last = queued;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string readFile(int fd) {
  std::string out;
  // The child's descriptor shares its file offset with this one, so after its writes the offset
  // stands at the end and must be rewound.
  check(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         StdoutKind kind, const std::string& terminalUntil, StderrKind errKind) {
  posix_spawn_file_actions_t actions;
  check0(posix_spawn_file_actions_init(&actions), "file actions");
  posix_spawnattr_t attr;
  check0(posix_spawnattr_init(&attr), "spawnattr");
  sigset_t defaults;
  // Ignored signals and the signal mask survive exec. Resetting them keeps the test process's own
  // settings from changing how the child reacts to a broken pipe or the file size limit.
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  check0(posix_spawnattr_setsigdefault(&attr, &defaults), "sigdefault");
  sigset_t noMask;
  sigemptyset(&noMask);
  check0(posix_spawnattr_setsigmask(&attr, &noMask), "sigmask");
  check0(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
         "spawn flags");

  // -1 marks a descriptor that this kind does not use; the reading and the closing below skip it.
  int errPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  int file = -1;
  std::vector<std::string> command{path};
  switch (kind) {
    case StdoutKind::Pipe:
    case StdoutKind::PipeClosedEarly:
    case StdoutKind::NonBlockingPipe:
      makePipe(outPipe);
      // The flag belongs to the open pipe end, not to the number, so the child's fd 1 has it as
      // well.
      if (kind == StdoutKind::NonBlockingPipe)
        check(::fcntl(outPipe[1], F_SETFL, O_NONBLOCK) == 0, "O_NONBLOCK");
      check0(posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1), "dup2 out");
      break;
    case StdoutKind::SmallFile: {
      std::string name = "/tmp/modal-small-file-XXXXXX";
      // mkostemp writes the chosen name into the string. The name is unlinked right away, and the
      // file lives on through its descriptors, leaving nothing behind in /tmp.
      file = ::mkostemp(name.data(), O_CLOEXEC);
      check(file >= 0, "mkostemp");
      ::unlink(name.c_str());
      check0(posix_spawn_file_actions_adddup2(&actions, file, 1), "dup2 file");
      // The limit is set by a shell that then becomes the program.
      command = {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", path};
      break;
    }
    case StdoutKind::DevFull:
      check0(posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0), "open full");
      break;
    case StdoutKind::Closed:
      check0(posix_spawn_file_actions_addclose(&actions, 1), "close out");
      break;
    case StdoutKind::Terminal: {
      master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      check(master >= 0, "posix_openpt");
      check(::grantpt(master) == 0 && ::unlockpt(master) == 0, "grantpt/unlockpt");
      const char* name = ::ptsname(master);
      check(name != nullptr, "ptsname");
      // O_NOCTTY keeps this from becoming the caller's controlling terminal. The slave stays open
      // here until the end, so reading the master has to stop by `terminalUntil`.
      slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      check(slave >= 0, "open slave");
      // Bytes reach the master as written: no "\n" to "\r\n" translation.
      termios modes{};
      check(::tcgetattr(slave, &modes) == 0, "tcgetattr");
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      check(::tcsetattr(slave, TCSANOW, &modes) == 0, "tcsetattr");
      check0(posix_spawn_file_actions_adddup2(&actions, slave, 1), "dup2 slave");
      break;
    }
  }
  if (errKind == StderrKind::Pipe) {
    makePipe(errPipe);
    check0(posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2), "dup2 err");
  } else {
    check0(posix_spawn_file_actions_addclose(&actions, 2), "close err");
  }

  // For SmallFile the command already ends with the path, which the shell takes as $0; the
  // arguments added here become its "$@".
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must not change from here until the
  // spawn.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Checked only after both objects are destroyed, so they are released when the spawn fails too.
  check0(spawned, "posix_spawn");

  // As long as the parent held a write end, the pipe would never report end of file and readAll
  // would run into its time limit.
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (kind == StdoutKind::PipeClosedEarly) {
    ::close(outPipe[0]);
    // The child now writes to a pipe without a reader; -1 keeps readAll and the closing below away
    // from the closed number.
    outPipe[0] = -1;
  }
  // Nothing may be read before this returns, otherwise the child might never meet a full pipe.
  if (kind == StdoutKind::NonBlockingPipe) awaitStalledWriter(pid, outPipe[0]);

  ProcessResult result;
  std::string* sinks[2] = {&result.out, &result.err};
  // Kinds without a pipe or terminal leave -1 here, so their `out` is not filled by readAll.
  int fds[2] = {kind == StdoutKind::Terminal ? master : outPipe[0], errPipe[0]};
  readAll(fds, sinks, terminalUntil);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) check(errno == EINTR, "waitpid");
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }

  if (file >= 0) {
    // The file is read only once the child has been reaped, when no more of its writes can follow.
    result.out = readFile(file);
    ::close(file);
  }
  if (errPipe[0] >= 0) ::close(errPipe[0]);
  if (outPipe[0] >= 0) ::close(outPipe[0]);
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
  return result;
}

std::string fileContent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string out = readFile(fd);
  ::close(fd);
  return out;
}

std::string describe(const ProcessResult& r) {
  std::string s =
      r.exited ? "exit " + std::to_string(r.exitCode) : "signal " + std::to_string(r.signal);
  return s + "\nstdout: [" + r.out + "]\nstderr: [" + r.err + "]";
}

}  // namespace modal::fixtures
