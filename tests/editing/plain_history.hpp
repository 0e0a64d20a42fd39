// PlainHistory: an undo history that keeps every step as a whole state, the
// plain definition of what History's undo and redo give back, for its tests
// and its fuzz target.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "modal/buffer/text_buffer.hpp"
#include "modal/editing/history.hpp"
#include "modal/normal/editor_state.hpp"

namespace modal {

struct PlainHistory {
  std::vector<EditorState> past;  // nearest last
  EditorState current;
  std::vector<EditorState> future;  // nearest last
  bool inGroup = false;
  bool groupRecorded = false;

  void record(const EditorState& s) {
    future.clear();
    if (!(inGroup && groupRecorded)) past.push_back(current);
    current = s;
    groupRecorded = inGroup;
  }
  void undo() {
    if (past.empty()) return;
    future.push_back(current);
    current = past.back();
    past.pop_back();
    groupRecorded = false;
  }
  void redo() {
    if (future.empty()) return;
    past.push_back(current);
    current = future.back();
    future.pop_back();
    groupRecorded = false;
  }
  void beginGroup() {
    if (inGroup) return;
    inGroup = true;
    groupRecorded = false;
  }
  void endGroup() {
    inGroup = false;
    groupRecorded = false;
  }
};

/// The same state: the same cursor, gap and line, and each side the same
/// pieces as the same slices.
inline bool sameState(const EditorState& a, const EditorState& b) {
  return a.cursorIdx == b.cursorIdx && a.buffer.gapIdx == b.buffer.gapIdx &&
         a.buffer.gapLine == b.buffer.gapLine &&
         a.buffer.leftPieces.sameNodes(b.buffer.leftPieces) &&
         a.buffer.rightPieces.sameNodes(b.buffer.rightPieces);
}

/// What a reader sees of a history: the current state's cursor, gap and
/// line, text and recorded breaks (whatever the pieces that hold them), and
/// whether undo and redo go on.
struct Reading {
  int32_t cursor = 0;
  int32_t gapIdx = 0;
  int32_t gapLine = 0;
  std::string text;
  std::vector<int32_t> breaks;
  bool canUndo = false;
  bool canRedo = false;

  friend bool operator==(const Reading&, const Reading&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Reading& r) {
    return out << "cursor/gapIdx/gapLine " << r.cursor << "/" << r.gapIdx << "/" << r.gapLine
               << " undo/redo " << r.canUndo << r.canRedo << " text \"" << r.text << "\"";
  }
};

inline Reading readingOf(const History& h) {
  const EditorState& s = h.current();
  return Reading{s.cursorIdx,      s.buffer.gapIdx,          s.buffer.gapLine,
                 textOf(s.buffer), recordedBreaks(s.buffer), h.canUndo(),
                 h.canRedo()};
}

}  // namespace modal
