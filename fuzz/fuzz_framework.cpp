// Fuzz target for the test framework. The input is a small stack program
// that builds a tree of `test`, `describe` and `concat` with arbitrary byte
// descriptions, some subtrees shared; the whole stack is finally wrapped in
// one `concat`. The tree is flattened and run, and then:
//   - the report equals the reference's, byte for byte: every leaf once, in
//     order, under its trimmed labels joined with ".", with the messages of
//     the blank, empty and duplicate rules;
//   - the counts are those of the report's PASS and FAIL lines;
//   - every body ran exactly as often as a leaf holding it is reported, and
//     the bodies of dropped tests never ran;
//   - the blank and empty failures are the shared constants.
//
// Input layout (ByteReader; every read past the end gives 0): until the
// input ends, an op byte (op % 5) and its operands:
//   0 test:     description, then a byte whose low bit says pass or fail;
//   1 describe: description, then a byte k: the top k % 5 entries of the
//               stack, bottom first, become its list;
//   2 concat:   a byte k, as for describe;
//   3 share:    a byte i: the entry i places below the top is pushed again;
//   4 test with a description made only of white space.
// A description is a byte d: an odd d takes the (d >> 1)-th earlier
// description (so names clash), with white space added around it when
// d & 64; an even d reads (d >> 1) % 8 fresh bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.hpp"
#include "framework_model.hpp"
#include "modal/base/errors.hpp"
#include "modal/base/list.hpp"
#include "modal/framework/expectation.hpp"
#include "modal/framework/test_tree.hpp"
#include "modal/runner/run_tests.hpp"
#include "modal/runner/text_output.hpp"

namespace modal::fuzz {
namespace {

constexpr int kMaxOps = 400;
constexpr std::size_t kMaxStack = 48;
constexpr std::size_t kMaxRunners = 4000;

struct Entry {
  Test test;
  ModelTest model;
};

class Program {
 public:
  explicit Program(ByteReader& in) : in_(in), runs_(std::make_shared<std::vector<int>>()) {}

  void run() {
    for (int ops = 0; in_.more() && ops < kMaxOps; ++ops) {
      switch (in_.below(5)) {
        case 0:
          addTest(description());
          break;
        case 1: {
          const std::string d = description();
          group(d, true);
          break;
        }
        case 2:
          group("", false);
          break;
        case 3:
          share();
          break;
        default: {
          const std::string blanks = " \t\n\v\f\r";
          std::string d;
          for (int i = in_.below(4); i > 0; --i)
            d += blanks[static_cast<std::size_t>(in_.below(6))];
          addTest(d);
          break;
        }
      }
    }
    std::vector<Entry> all;
    all.swap(stack_);
    std::size_t total = 0;
    for (const Entry& e : all) total += e.model.runners.size();
    while (total > kMaxRunners) {
      total -= all.back().model.runners.size();
      all.pop_back();
    }
    const Entry root = make(all, "", false);
    finish(root);
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz-framework: %s\n", what.c_str());
    std::abort();
  }

  std::string description() {
    const uint8_t d = in_.byte();
    if ((d & 1) != 0 && !seen_.empty()) {
      std::string s = seen_[static_cast<std::size_t>(d >> 1) % seen_.size()];
      if ((d & 64) != 0) s = " " + s + "\t";
      return s;
    }
    std::string s = in_.bytes(static_cast<std::size_t>((d >> 1) % 8));
    seen_.push_back(s);
    return s;
  }

  void addTest(const std::string& d) {
    if (stack_.size() >= kMaxStack) return;
    const bool passes = (in_.byte() & 1) != 0;
    const int id = static_cast<int>(runs_->size());
    runs_->push_back(0);
    auto runs = runs_;
    TestBody body = [runs, id, passes] {
      ++(*runs)[static_cast<std::size_t>(id)];
      return Expect::isTrue(passes);
    };
    stack_.push_back(Entry{test(d, std::move(body)), modelTest(d, id, passes)});
    checkConstant(stack_.back());
  }

  // Replaces the top k entries by one describe (or concat) over them.
  void group(const std::string& d, bool isDescribe) {
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(in_.below(5)), stack_.size());
    std::vector<Entry> items(stack_.end() - static_cast<std::ptrdiff_t>(k), stack_.end());
    std::size_t runners = 0;
    for (const Entry& e : items) runners += e.model.runners.size();
    if (runners > kMaxRunners) return;
    stack_.erase(stack_.end() - static_cast<std::ptrdiff_t>(k), stack_.end());
    stack_.push_back(make(items, d, isDescribe));
  }

  Entry make(const std::vector<Entry>& items, const std::string& d, bool isDescribe) {
    std::vector<ModelTest> models;
    List<Test> list;
    for (auto it = items.rbegin(); it != items.rend(); ++it) list = cons(it->test, std::move(list));
    for (const Entry& e : items) models.push_back(e.model);
    Entry out = isDescribe ? Entry{describe(d, list), modelDescribe(d, models)}
                           : Entry{concat(list), modelConcat(models)};
    checkConstant(out);
    return out;
  }

  void share() {
    if (stack_.empty() || stack_.size() >= kMaxStack) return;
    const std::size_t i = static_cast<std::size_t>(in_.byte()) % stack_.size();
    stack_.push_back(stack_[stack_.size() - 1 - i]);
  }

  void checkConstant(const Entry& e) {
    const Test* constant = nullptr;
    switch (e.model.constant) {
      case Constant::None:
        return;
      case Constant::BlankTest:
        constant = &blankTestTest();
        break;
      case Constant::BlankDescribe:
        constant = &blankDescribeTest();
        break;
      case Constant::EmptyConcat:
        constant = &emptyConcatTest();
        break;
    }
    if (!e.test.sameNode(*constant)) fail("a blank or empty failure is not the shared constant");
  }

  void finish(const Entry& root) {
    const List<Runner> runners = toRunners(root.test);
    StringOutput out;
    const auto [passed, failed] = runAll(runners, out);
    const std::string expected = modelReport(root.model.runners);
    if (out.text() != expected) {
      fail("report differs\n--- got\n" + out.text() + "--- expected\n" + expected + "---");
    }
    int32_t wantPassed = 0;
    int32_t wantFailed = 0;
    std::vector<int> wantRuns(runs_->size(), 0);
    for (const ModelRunner& r : root.model.runners) {
      ++(r.passed ? wantPassed : wantFailed);
      if (r.body >= 0) ++wantRuns[static_cast<std::size_t>(r.body)];
    }
    if (passed != wantPassed || failed != wantFailed) {
      fail("counts " + std::to_string(passed) + "/" + std::to_string(failed) + ", expected " +
           std::to_string(wantPassed) + "/" + std::to_string(wantFailed));
    }
    if (*runs_ != wantRuns) fail("a body ran a different number of times than it is reported");
    const std::string summary =
        "Passed: " + std::to_string(wantPassed) + ", failed: " + std::to_string(wantFailed) + "\n";
    if (formatSummary(passed, failed) != summary) fail("summary " + formatSummary(passed, failed));
    if (exitStatusFor(failed) != (wantFailed > 0 ? 1 : 0)) fail("exit status");
  }

  ByteReader& in_;
  std::shared_ptr<std::vector<int>> runs_;
  std::vector<Entry> stack_;
  std::vector<std::string> seen_;
};

}  // namespace
}  // namespace modal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  modal::fuzz::ByteReader in(data, size);
  modal::fuzz::Program program(in);
  try {
    program.run();
  } catch (const modal::Error& e) {
    // Building and running a suite of short descriptions raises nothing.
    std::fprintf(stderr, "fuzz-framework: unexpected error: %s\n", e.message().c_str());
    std::abort();
  }
  return 0;
}
