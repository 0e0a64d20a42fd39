// rss-probe PROGRAM: runs PROGRAM once with standard output on /dev/null and
// prints its peak resident size in KiB and its exit status.
//
// The peak that wait4 reports for a child includes the memory of the process
// it was forked from, up to the exec; a large parent (modal-bench holds texts
// of many MiB) would hide the child's own figure, so this small process
// stands in between.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rss-probe PROGRAM\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    char* args[] = {argv[1], nullptr};
    execv(argv[1], args);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
