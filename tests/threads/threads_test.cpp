// Values shared between threads, meant to run under ThreadSanitizer (the
// tsan preset), which reports any access that two threads make to one node
// without ordering. Every check compares with the same work done on one
// thread, so a count dropped or freed once too often also shows up as a
// wrong text or cursor in a plain build.
//
// Only the public operations are used (keys, gap moves, texts, the test
// tree and the report), so that the tests hold whatever the buffer's sides
// are made of.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modal/framework/test_tree.hpp"
#include "modal/normal/editor_state.hpp"
#include "modal/normal/handle_key.hpp"
#include "modal/runner/run_tests.hpp"
#include "modal/runner/text_output.hpp"

namespace modal {
namespace {

constexpr int kThreads = 6;

std::string sampleText() {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    text += "line " + std::to_string(i) + ": alpha beta, gamma (delta) epsilon\n";
  }
  return text;
}

// Keys that move all over the text and delete here and there, so that the
// buffer ends up in many pieces and every key makes new nodes.
std::string keysFor(int seed) {
  const std::string moves[] = {"wwx", "jjz", "bex", "$x", "0wwz", "kkx", "Wl", "Gx", "%jz", "^x"};
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += moves[static_cast<std::size_t>(seed * 7 + i * 3) % 10];
  return keys;
}

EditorState applyKeys(EditorState state, const std::string& keys) {
  for (const char key : keys) state = handleKey(static_cast<unsigned char>(key), state);
  return state;
}

// A state and gap positions derived from it, summed up as one text.
std::string summary(const EditorState& state) {
  std::string out = std::to_string(state.cursorIdx);
  out += '|';
  out += textOf(state.buffer);
  const int32_t n = textLength(state.buffer);
  for (const int32_t target : {0, n / 3, n - 1, n / 2}) {
    out += textOf(moveGapToIdx(state.buffer, target)) == textOf(state.buffer) ? "|=" : "|!";
  }
  return out;
}

// The root the threads share: already made of many pieces.
EditorState makeRoot() {
  return applyKeys(newEditorState(fromString(sampleText()), 0), keysFor(99));
}

// A queue that hands values from one thread to another; an empty optional
// says that no more will come.
template <class T>
class Channel {
 public:
  void send(std::optional<T> value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
  }
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty(); });
    std::optional<T> value = std::move(queue_.front());
    queue_.pop_front();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::optional<T>> queue_;
};

void joinAll(std::vector<std::thread>& threads) {
  for (std::thread& t : threads) t.join();
}

// Each thread gets a handle of the root and the main thread drops its own:
// the threads read the same nodes at once, and whichever ends last frees
// them.
TEST(SharedStates, ManyThreadsDeriveFromOneRootAtOnce) {
  std::optional<EditorState> root = makeRoot();
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back(summary(applyKeys(*root, keysFor(t))));
  const std::string rootSummary = summary(*root);

  std::vector<std::string> got(kThreads);
  std::vector<std::string> rootSeen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([mine = std::optional<EditorState>(*root), &got, &rootSeen, t]() mutable {
      for (int round = 0; round < 10; ++round) {
        got[static_cast<std::size_t>(t)] = summary(applyKeys(*mine, keysFor(t)));
      }
      rootSeen[static_cast<std::size_t>(t)] = summary(*mine);
      mine.reset();
    });
  }
  root.reset();
  joinAll(threads);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(rootSeen, std::vector<std::string>(kThreads, rootSummary));
}

// A pipeline: each stage takes a state from the one before, derives the
// next and hands it on, keeping nothing. So every state is made on one
// thread, read and extended on the next, and dropped on a third.
TEST(SharedStates, StatesPassedAlongAPipelineOfThreads) {
  constexpr int kStates = 40;
  const EditorState root = makeRoot();
  std::vector<std::string> expected;
  for (int i = 0; i < kStates; ++i) {
    EditorState s = applyKeys(root, keysFor(i));
    for (int stage = 0; stage < kThreads; ++stage) s = applyKeys(s, keysFor(stage + 10));
    expected.push_back(summary(s));
  }

  std::vector<Channel<EditorState>> channels(kThreads + 1);
  std::vector<std::thread> stages;
  for (int stage = 0; stage < kThreads; ++stage) {
    stages.emplace_back([&channels, stage] {
      Channel<EditorState>& in = channels[static_cast<std::size_t>(stage)];
      Channel<EditorState>& out = channels[static_cast<std::size_t>(stage) + 1];
      while (std::optional<EditorState> s = in.receive()) {
        out.send(applyKeys(std::move(*s), keysFor(stage + 10)));
      }
      out.send(std::nullopt);
    });
  }
  std::vector<std::string> got;
  std::thread collector([&channels, &got] {
    while (std::optional<EditorState> s = channels.back().receive()) got.push_back(summary(*s));
  });
  for (int i = 0; i < kStates; ++i) channels.front().send(applyKeys(root, keysFor(i)));
  channels.front().send(std::nullopt);
  joinAll(stages);
  collector.join();
  EXPECT_EQ(got, expected);
}

// States made on one thread, whose last handle goes away on another, in
// both directions and while the maker goes on making.
TEST(SharedStates, TheLastHandleIsDroppedOnAnotherThread) {
  constexpr int kStates = 100;
  const EditorState root = makeRoot();
  std::vector<std::string> expected;
  for (int i = 0; i < kStates; ++i) expected.push_back(summary(applyKeys(root, keysFor(i))));

  Channel<EditorState> toDropper;
  std::vector<std::string> seenByDropper;
  std::thread dropper([&toDropper, &seenByDropper] {
    while (std::optional<EditorState> s = toDropper.receive()) {
      seenByDropper.push_back(summary(*s));
      s.reset();  // the last handle
    }
  });
  for (int i = 0; i < kStates; ++i) toDropper.send(applyKeys(root, keysFor(i)));
  toDropper.send(std::nullopt);
  dropper.join();
  EXPECT_EQ(seenByDropper, expected);

  Channel<EditorState> toMain;
  std::thread maker([&root, &toMain] {
    for (int i = 0; i < kStates; ++i) toMain.send(applyKeys(root, keysFor(i)));
    toMain.send(std::nullopt);
  });
  std::vector<std::string> seenByMain;
  while (std::optional<EditorState> s = toMain.receive()) {
    seenByMain.push_back(summary(*s));
    s.reset();
  }
  maker.join();
  EXPECT_EQ(seenByMain, expected);
}

// Threads that make states and end at once: their nodes outlive them and
// are read, extended and dropped by the main thread.
TEST(SharedStates, NodesOutliveTheThreadsThatMadeThem) {
  const EditorState root = makeRoot();
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    expected.push_back(summary(applyKeys(applyKeys(root, keysFor(t)), keysFor(t + 20))));
  }

  std::vector<std::optional<EditorState>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&root, &made, t] {
      // Some states made and dropped first, so that the thread's own cache
      // holds nodes when it ends.
      for (int k = 0; k < 3; ++k) applyKeys(root, keysFor(t + k));
      made[static_cast<std::size_t>(t)] = applyKeys(root, keysFor(t));
    });
  }
  joinAll(threads);
  std::vector<std::string> got;
  for (int t = 0; t < kThreads; ++t) {
    got.push_back(summary(applyKeys(*made[static_cast<std::size_t>(t)], keysFor(t + 20))));
    made[static_cast<std::size_t>(t)].reset();
  }
  EXPECT_EQ(got, expected);
}

Expectation passes() {
  return Expect::isTrue(true);
}
// A failure of its own each time: a record shared by every thread (as
// Expect::isTrue's) would order the threads through its count and hide a
// missing order elsewhere.
Expectation fails() {
  return Fail(Failure{"fails", Custom{"on purpose"}});
}

// One test tree, shared by threads that each put it under a name of their
// own, run it into a report and drop their trees; the main thread drops its
// handle at once, so the last thread to end frees the tree.
TEST(SharedTestTrees, ThreadsWrapRunAndDropOneTree) {
  std::optional<modal::Test> suite =
      concat({describe("keys", {test("one", passes), test("two", fails)}), test("three", passes)});
  const auto reportFor = [](const modal::Test& shared, int t) {
    StringOutput out;
    const modal::Test mine = describe("thread " + std::to_string(t), {shared});
    const auto counts = runAll(toRunners(mine), out);
    return out.text() + std::to_string(counts.first) + "/" + std::to_string(counts.second);
  };
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back(reportFor(*suite, t));

  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([mine = suite, &reportFor, &got, t]() mutable {
      for (int round = 0; round < 100; ++round) {
        got[static_cast<std::size_t>(t)] = reportFor(*mine, t);
      }
      mine.reset();
    });
  }
  suite.reset();
  joinAll(threads);
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace modal
