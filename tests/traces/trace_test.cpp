// The recorded sessions replayed through replaceText (which erases and
// inserts, or does one of them when a patch only inserts or erases), every
// state kept in a History: the end text byte for byte, sampled states
// against a plain string replay (on the way forward and again on the way
// back through undo), and the empty text after undoing every step; once
// recorded as replaceText gives each state, once through History::edit.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "modal/editing/edit.hpp"
#include "modal/editing/history.hpp"
#include "trace_file.hpp"

namespace modal {
namespace {

class TraceReplay : public ::testing::TestWithParam<std::string> {};

// `byEdit`: each patch through History::edit on the history given up, as
// an editor records its edits (typing then grows the current state in
// place); else recorded as replaceText gives it.
void replayAndUndo(const traces::Trace& trace, bool byEdit) {
  History history(newEditorState(fromString(""), 0));
  std::string plain;
  std::map<std::size_t, std::string> samples;  // step -> text after it
  for (std::size_t step = 1; step <= trace.patches.size(); ++step) {
    const traces::Patch& p = trace.patches[step - 1];
    history = byEdit ? std::move(history).edit(p.pos, p.del, p.ins)
                     : history.record(replaceText(history.current(), p.pos, p.del, p.ins));
    plain.replace(static_cast<std::size_t>(p.pos), static_cast<std::size_t>(p.del), p.ins);
    if (step % 997 == 0) {
      ASSERT_EQ(textOf(history.current().buffer), plain) << "after patch " << step;
      samples[step] = plain;
    }
  }
  const TextBuffer& end = history.current().buffer;
  ASSERT_EQ(textOf(end), trace.endContent);
  EXPECT_EQ(recordedBreaks(end), computeLineBreaks(trace.endContent).toVector());
  EXPECT_NO_THROW(checkInvariants(end));

  std::size_t step = trace.patches.size();
  while (history.canUndo()) {
    history = history.undo();
    --step;
    if (auto it = samples.find(step); it != samples.end()) {
      ASSERT_EQ(textOf(history.current().buffer), it->second) << "undone to step " << step;
    }
  }
  EXPECT_EQ(step, 0u);
  EXPECT_EQ(textOf(history.current().buffer), "");
}

TEST_P(TraceReplay, EndTextSampledStatesAndUndo) {
  const traces::Trace trace = traces::loadTrace(GetParam());
  ASSERT_EQ(traces::replayPlain(trace), trace.endContent) << "the trace itself does not add up";
  for (const bool byEdit : {false, true}) {
    SCOPED_TRACE(byEdit ? "by History::edit" : "by record");
    replayAndUndo(trace, byEdit);
  }
}

INSTANTIATE_TEST_SUITE_P(Recorded, TraceReplay, ::testing::ValuesIn(traces::traceNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace modal
