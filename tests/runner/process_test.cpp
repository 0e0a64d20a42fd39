/*
 * Runs built programs as child processes and checks what reaches standard output, standard error
 * and the exit status. Each test hands runProcess a program, its arguments and the kind of
 * standard output to give it, then compares the returned ProcessResult. Many cases name a suite of
 * the sample program, so an expected text here has to change together with that suite.
 */
#include "process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace modal {
namespace {

using fixtures::describe;
using fixtures::ProcessResult;
using fixtures::runProcess;
using fixtures::StdoutKind;

const std::string kSample = SAMPLE_PROGRAM;
const std::string kCursorTests = CURSOR_TESTS;
const std::string kTtyProbe = TTY_PROBE;

const std::string kIsTrueDetail = "    Expect.isTrue: The value provided is not true.\n";

// One run of the sample program. The suite is both its argument and the source of the gtest name,
// so it must be unique within an instantiation.
struct RunCase {
  const char* suite;
  int exitCode;
  std::string out;
  std::string err;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.suite;
}

class SampleSuite : public ::testing::TestWithParam<RunCase> {};

TEST_P(SampleSuite, ReportsOnStdoutAndEndsWithItsStatus) {
  const RunCase& c = GetParam();
  const ProcessResult r = runProcess(kSample, {c.suite}, StdoutKind::Pipe);
  // A process ended by a signal has no exit status to compare, so the test stops here.
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.exitCode, c.exitCode) << describe(r);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// In "mixed" seven tests are written but five results appear: "outer" gives a pass and a
// blank-description failure, the blank `describe` and the repeated names in "g" shrink to one
// failure each, and the empty `concat` gives one. Hence 1 passed, 4 failed and status 1.
INSTANTIATE_TEST_SUITE_P(
    Reports, SampleSuite,
    ::testing::Values(
        RunCase{"pass", 0, "=== PASS: sample.one\n=== PASS: sample.two\nPassed: 2, failed: 0\n",
                ""},
        RunCase{"fail", 1,
                "=== PASS: sample.first\n=== FAIL: sample.second\n" + kIsTrueDetail +
                    "\n=== PASS: sample.third\nPassed: 2, failed: 1\n",
                ""},
        RunCase{"fail-last", 1,
                "=== PASS: sample.first\n=== FAIL: sample.last\n" + kIsTrueDetail +
                    "\nPassed: 1, failed: 1\n",
                ""},
        RunCase{"empty", 0, "Passed: 0, failed: 0\n", ""},
        RunCase{"null-failure", 1,
                "=== FAIL: fails\n    Fail: No failure was given.\n\nPassed: 0, failed: 1\n", ""},
        RunCase{"mixed", 1,
                "=== PASS: outer.ok\n"
                "=== FAIL: outer\n"
                "    This test has a blank description. Let's give it a useful one!: bad "
                "description.\n\n"
                "=== FAIL: \n"
                "    This `describe` has a blank description.: bad description.\n\n"
                "=== FAIL: g\n"
                "    The `describe` 'g' Contains multiple tests named 'b'. Rename them to know "
                "which is which.\n"
                "The `describe` 'g' Contains multiple tests named 'a'. Rename them to know which "
                "is which.\n\n"
                "=== FAIL: \n"
                "    This `concat` has no tests in it.: list cannot be empty.\n\n"
                "Passed: 1, failed: 4\n",
                ""}),
    [](const auto& info) {
      // gtest accepts letters, digits and underscores in a parameter name, so "fail-last" becomes
      // "fail_last".
      std::string name = info.param.suite;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

// Standard output stays empty even for "subscript", whose first test passes, because the report is
// written after the bodies have run. A null what() and a thrown int share the text "unknown
// error". "build-error" raises while the suite is still being built.
INSTANTIATE_TEST_SUITE_P(
    Errors, SampleSuite,
    ::testing::Values(RunCase{"subscript", 1, "", "unhandled exception: Subscript\n"},
                      RunCase{"overflow", 1, "", "unhandled exception: Overflow\n"},
                      RunCase{"bad-alloc", 1, "", "unhandled exception: out of memory\n"},
                      RunCase{"std-exception", 1, "", "unhandled exception: boom\n"},
                      RunCase{"null-what", 1, "", "unhandled exception: unknown error\n"},
                      RunCase{"unknown", 1, "", "unhandled exception: unknown error\n"},
                      RunCase{"build-error", 1, "",
                              "unhandled exception: Fail: suite could not be built\n"}),
    [](const auto& info) {
      std::string name = info.param.suite;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

// Holds for the placeholder suite (no tests) and for the full one alike:
// every line a pass under "cursor operations", then the matching summary.
TEST(CursorTests, EveryTestPassesAndTheSummaryCountsThem) {
  const ProcessResult r = runProcess(kCursorTests, {}, StdoutKind::Pipe);
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.exitCode, 0) << describe(r);
  EXPECT_EQ(r.err, "");
  // Splits the output into lines. After the loop `last` holds the final line, which must be the
  // summary; with no output it stays empty and the comparison fails.
  int passes = 0;
  std::size_t start = 0;
  std::string last;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    // Without this stop, npos + 1 would wrap to 0 and the loop would start again from the first
    // byte for ever.
    ASSERT_NE(end, std::string::npos) << "unterminated line in " << r.out;
    last = r.out.substr(start, end + 1 - start);
    start = end + 1;
    // `start` is already past this line, so more text after it means that it is not the summary.
    // Two pass lines and a summary give passes = 2; a lone summary gives 0.
    if (start < r.out.size()) {
      EXPECT_EQ(last.rfind("=== PASS: cursor operations.", 0), 0u) << last;
      ++passes;
    }
  }
  EXPECT_EQ(last, "Passed: " + std::to_string(passes) + ", failed: 0\n");
}

struct BrokenStdoutCase {
  const char* label;
  StdoutKind kind;
  std::string program;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const BrokenStdoutCase& c, std::ostream* os) {
  *os << c.label;
}

class BrokenStdout : public ::testing::TestWithParam<BrokenStdoutCase> {};

TEST_P(BrokenStdout, EndsOnTheTopLevelPathWithTheIoError) {
  const BrokenStdoutCase& c = GetParam();
  const ProcessResult r = runProcess(c.program, c.args, c.kind);
  ASSERT_TRUE(r.exited) << describe(r);
  // The "fail" suite ends with 1 on a good output too, so for it the error text below is what
  // shows that the failed write was noticed.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, c.err);
}

const std::string kNoSpace =
    "unhandled exception: Io: output \"<stdout>\" failed with SysErr: No space left on device "
    "[nospc]\n";
const std::string kBadFd =
    "unhandled exception: Io: output \"<stdout>\" failed with SysErr: Bad file descriptor "
    "[badf]\n";
const std::string kTooLarge =
    "unhandled exception: Io: output \"<stdout>\" failed with SysErr: File too large [fbig]\n";
const std::string kBrokenPipe =
    "unhandled exception: Io: output \"<stdout>\" failed with SysErr: Broken pipe [pipe]\n";

// "big" overflows the stream's buffer, so its writes fail in the middle of the report; the short
// report of "fail" may fail as late as the final flush. Both must end the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStdout,
    ::testing::Values(
        BrokenStdoutCase{"CursorTestsToDevFull", StdoutKind::DevFull, kCursorTests, {}, kNoSpace},
        BrokenStdoutCase{
            "CursorTestsWithStdoutClosed", StdoutKind::Closed, kCursorTests, {}, kBadFd},
        BrokenStdoutCase{"FailingSuiteToDevFull", StdoutKind::DevFull, kSample, {"fail"}, kNoSpace},
        BrokenStdoutCase{"BigReportToDevFull", StdoutKind::DevFull, kSample, {"big"}, kNoSpace},
        BrokenStdoutCase{"BigReportWithStdoutClosed", StdoutKind::Closed, kSample, {"big"}, kBadFd},
        // The reader is gone before the report is out: the writer gets EPIPE
        // (SIGPIPE is at its default action when the program starts).
        BrokenStdoutCase{
            "ReaderClosesThePipeEarly", StdoutKind::PipeClosedEarly, kSample, {"big"}, kBrokenPipe},
        // A file-size limit is a failed write too (SIGXFSZ is at its default
        // action when the program starts).
        BrokenStdoutCase{"FileSizeLimit", StdoutKind::SmallFile, kSample, {"big"}, kTooLarge}),
    [](const auto& info) { return std::string(info.param.label); });

// A file name of its own in the test's temporary folder; removed first.
std::string freshFile(const std::string& name) {
  const std::string path =
      ::testing::TempDir() + "modal-" + std::to_string(::getpid()) + "-" + name;
  ::unlink(path.c_str());
  return path;
}

// A file that a body opens must not become the closed standard output or
// standard error: the report or the error message would go into it.
TEST(ClosedStandardStreams, AFileABodyOpensGetsNoneOfTheOutput) {
  // open() returns the lowest free descriptor. With standard output closed that would be 1, and
  // the report would land in the log if nothing held the place first.
  const std::string log = freshFile("stdout-log");
  const ProcessResult out = runProcess(kSample, {"opens-file", log}, StdoutKind::Closed);
  ASSERT_TRUE(out.exited) << describe(out);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.err, kBadFd);
  EXPECT_EQ(fixtures::fileContent(log), "");

  // The same for descriptor 2: the body opens its file and then raises, so there is a message that
  // could go astray. The exit status is the one sign of the error left.
  const std::string errLog = freshFile("stderr-log");
  const ProcessResult err = runProcess(kSample, {"opens-file-then-raises", errLog},
                                       StdoutKind::Pipe, "", fixtures::StderrKind::Closed);
  ASSERT_TRUE(err.exited) << describe(err);
  EXPECT_EQ(err.exitCode, 1);
  EXPECT_EQ(err.out, "");
  EXPECT_EQ(fixtures::fileContent(errLog), "");
  ::unlink(log.c_str());
  ::unlink(errLog.c_str());
}

// The program meets a full pipe that it may not wait on: it must wait for
// room all the same, and the whole report arrives.
TEST(NonBlockingStdout, TheWholeReportArrives) {
  const ProcessResult r = runProcess(kSample, {"big"}, StdoutKind::NonBlockingPipe);
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 3000 pass lines and the summary.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3001);
  const std::string summary = "Passed: 3000, failed: 0\n";
  ASSERT_GE(r.out.size(), summary.size());
  EXPECT_EQ(r.out.substr(r.out.size() - summary.size()), summary);
}

TEST(Terminal, ReportArrivesWhole) {
  const std::string summary = "Passed: 2, failed: 0\n";
  const ProcessResult r = runProcess(kSample, {"pass"}, StdoutKind::Terminal, summary);
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "=== PASS: sample.one\n=== PASS: sample.two\n" + summary);
}

// The probe writes a line and an unfinished line through the stream, then a
// marker with write(2), then kills itself before any exit-time flush.
TEST(Terminal, LinesGoOutAsTheyAreWritten) {
  const ProcessResult r = runProcess(kTtyProbe, {}, StdoutKind::Terminal, "|end\n");
  // SIGKILL shows that the probe got to its last step; had writing the marker failed, it would
  // have returned 2.
  EXPECT_EQ(r.signal, SIGKILL) << describe(r);
  EXPECT_EQ(r.out, "first line\n|end\n");
}

// The counterpart of the terminal case: on a pipe even the finished line stays in the buffer and
// is lost with the process. The marker arrives because it bypasses the stream.
TEST(Terminal, APipeGetsNothingBeforeTheBufferFills) {
  const ProcessResult r = runProcess(kTtyProbe, {}, StdoutKind::Pipe);
  EXPECT_EQ(r.signal, SIGKILL) << describe(r);
  EXPECT_EQ(r.out, "|end\n");
}

}  // namespace
}  // namespace modal
