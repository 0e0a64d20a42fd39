// Runs one of a few fixed suites, chosen by argv[1] (the ones that open a
// file take its path as argv[2]), through the same entry
// as cursor-tests, so that the process tests can watch its report, its exit
// status and its top-level error path.
#include <fcntl.h>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "modal/base/checked.hpp"
#include "modal/base/errors.hpp"
#include "modal/framework/test_tree.hpp"
#include "modal/runner/entry.hpp"

namespace {

using namespace modal;

Expectation pass() {
  return Expect::isTrue(true);
}
Expectation fail() {
  return Expect::isTrue(false);
}

// An exception that has no text to give.
struct Speechless : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

// A body that opens `path` for appending and keeps it open, as a test that
// writes a log would; it then raises when `raise` is set.
TestBody opensFile(const std::string& path, bool raise) {
  return [path, raise]() -> Expectation {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) throw FailError("cannot open " + path);
    if (raise) throw SubscriptError();
    return Expect::isTrue(true);
  };
}

Test suiteNamed(const std::string& which, const std::string& path) {
  if (which == "pass") return concat({describe("sample", {test("one", pass), test("two", pass)})});
  if (which == "fail") {
    return concat(
        {describe("sample", {test("first", pass), test("second", fail), test("third", pass)})});
  }
  if (which == "fail-last")
    return concat({describe("sample", {test("first", pass), test("last", fail)})});
  if (which == "empty") return concat({describe("cursor operations", {})});
  if (which == "mixed") {
    return concat(
        {describe("  outer ", {test("ok\t", pass), test(" \t", pass)}),
         describe("", {test("dropped", pass)}),
         describe("g", {test("a", pass), test("b", pass), test("a", pass), test("b", pass)}),
         concat({})});
  }
  if (which == "subscript") {
    return concat(
        {describe("sample", {test("passes first", pass), test("raises", []() -> Expectation {
                               const std::string text = "hello world";
                               return Expect::isTrue(checkedAt(text, 11) == 'w');
                             })})});
  }
  if (which == "overflow") {
    return concat({describe("sample", {test("raises", []() -> Expectation {
                              return Expect::isTrue(addChecked(2147483647, 1) > 0);
                            })})});
  }
  if (which == "bad-alloc") {
    return concat({test("raises", []() -> Expectation { throw std::bad_alloc(); })});
  }
  if (which == "std-exception") {
    return concat({test("raises", []() -> Expectation { throw std::runtime_error("boom"); })});
  }
  if (which == "null-what") {
    return concat({test("raises", []() -> Expectation { throw Speechless(); })});
  }
  if (which == "null-failure") {
    return concat({test("fails", [] { return Fail(std::shared_ptr<const Failure>()); })});
  }
  if (which == "opens-file") return concat({test("opens", opensFile(path, false))});
  if (which == "opens-file-then-raises") return concat({test("opens", opensFile(path, true))});
  if (which == "unknown") {
    return concat({test("raises", []() -> Expectation { throw 42; })});
  }
  if (which == "build-error") throw FailError("suite could not be built");
  if (which == "big") {
    // Far more than a pipe holds (64 KiB) plus the stream's buffer.
    ListBuilder<Test> tests;
    for (int i = 0; i < 3000; ++i) {
      tests.push(test("a test with a fairly long description, number " + std::to_string(i), pass));
    }
    return concat({describe("big", tests.finish())});
  }
  throw FailError("unknown sample suite " + which);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  const std::string path = argc > 2 ? argv[2] : "";
  modal::runProgram([&which, &path] { return suiteNamed(which, path); });
}
