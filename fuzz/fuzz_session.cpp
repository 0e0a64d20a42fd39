// Fuzz target for the editor's session layer and its frame layout. The input
// decides a text and then a run of keys; after every key:
//   - the buffer's invariants hold, its break vectors record what a fresh
//     read of its text records, and the cursor lies in 0 .. n;
//   - the session the key started from still holds its old text;
//   - a session that says it is unmodified holds the text that its file
//     holds (as read, or as last written by a save that succeeded);
//   - in normal mode, a key of the core with no count pending gives the text
//     and cursor that handleKey gives;
//   - in insert mode, a byte, Enter or Backspace gives the text and cursor
//     of the same edit on a plain string;
//   - a frame of the session fits its screen, with the cursor on it, and
//     shows what a frame without the marks of earlier frames shows.
// At the end, undo back to the oldest change gives the first text, and redo
// to the newest the text that redo reached before.
//
// Input layout (ByteReader; every read past the end gives 0):
//   text: a length byte l (l % 64), then l bytes, each picking from kText;
//   size: two bytes, the screen's height (% 8 + 1) and width (% 24 + 1);
//   keys: until the input ends (at most kMaxKeys), a byte below 200 picks
//         the key from kKeys, 200 .. 203 are the arrows, 204 .. 207 answer
//         a pending save (succeeded or failed), any other byte says the next
//         byte is the key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "byte_reader.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/normal/handle_key.hpp"
#include "modal/session/session.hpp"
#include "modal/terminal/screen_layout.hpp"

namespace modal::fuzz {
namespace {

// What the run was doing, for the report of an error that escapes.
std::string stage;

constexpr int kMaxKeys = 400;

const std::string kText = "ab _(){}\n\n\t.\r\xC3\xA9\x01";

// Every key with a meaning in some mode, weighted by repetition.
const std::string kKeys =
    "hljk0$wWbBeE^%Gxz"
    "hjklxxwb123456789"
    "iaAIoOiiaauuuu\x12\x12"
    "\x1b\x1b\x1b\x1b\r\r\x7f\x7f\t"
    "::wq! Nf";

}  // namespace

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz-session: %s: %s\n", what, detail.c_str());
  std::abort();
}

namespace {

std::string show(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 32 && b < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

bool isCoreKey(Key key) {
  static const std::string sessionKeys = "123456789iaAIoOu:";
  return key >= 0 && key < 256 && key != kCtrlR &&
         sessionKeys.find(static_cast<char>(key)) == std::string::npos;
}

// The text and cursor that insert mode's `key` gives on a plain string.
bool insertModel(std::string& text, int32_t& cursor, Key key) {
  const auto at = static_cast<std::size_t>(cursor);
  if (key == kEnter || key == '\n') {
    text.insert(at, "\n");
    ++cursor;
  } else if (key == kBackspace || key == '\b') {
    if (cursor > 0) {
      text.erase(at - 1, 1);
      --cursor;
    }
  } else if (key == '\t' || (key >= 32 && key <= 255)) {
    text.insert(at, 1, static_cast<char>(key));
    ++cursor;
  } else {
    return false;
  }
  return true;
}

void checkFrame(const Session& s, int32_t height, int32_t width, View& view) {
  const Frame f = layoutFrame(s, view, height, width);
  if (static_cast<int32_t>(f.rows.size()) != height - 1)
    fail("rows", std::to_string(f.rows.size()));
  for (const std::string& row : f.rows) {
    if (displayWidth(row) > width) fail("row wider than the screen", show(row));
  }
  if (displayWidth(f.status) > width) fail("status wider than the screen", show(f.status));
  if (f.cursorRow < 0 || f.cursorRow > height - 1) fail("cursor row", std::to_string(f.cursorRow));
  if (f.cursorColumn < 0 || f.cursorColumn >= width) {
    fail("cursor column", std::to_string(f.cursorColumn));
  }
  View fresh;
  fresh.cursorRow = f.view.cursorRow;
  fresh.cursorLine = f.view.cursorLine;
  fresh.leftColumn = f.view.leftColumn;
  const Frame again = layoutFrame(s, fresh, height, width);
  if (again.rows != f.rows || again.cursorColumn != f.cursorColumn) {
    fail("a frame from the marks differs from one without them",
         show(textOf(currentState(s).buffer)));
  }
  view = f.view;
}

void run(const uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  std::string text;
  const int32_t length = in.below(64);
  for (int32_t i = 0; i < length; ++i)
    text += kText[static_cast<std::size_t>(in.below(static_cast<int32_t>(kText.size())))];
  const int32_t height = in.below(8) + 1;
  const int32_t width = in.below(24) + 1;

  Session s = newSession(fromString(text), "f");
  std::string fileText = text;  // what the file "f" holds
  View view;
  for (int k = 0; k < kMaxKeys && in.more(); ++k) {
    const uint8_t pick = in.byte();
    if (pick >= 204 && pick <= 207) {
      if (const auto* request = std::get_if<SaveRequest>(&s.request)) {
        // A copy: the assignment below replaces the request it points into.
        const SaveRequest save = *request;
        const bool wasModified = s.modified;
        s = pick < 206 ? saveSucceeded(s, save) : saveFailed(s, save, "Io: no");
        const bool expected = pick < 206 ? wasModified && save.path != "f" : wasModified;
        if (s.modified != expected) fail("modified after a save", save.path);
        if (pick < 206 && save.path == "f") fileText = textOf(currentState(s).buffer);
      }
      continue;
    }
    Key key;
    if (pick < 200) {
      key = static_cast<unsigned char>(kKeys[pick % kKeys.size()]);
    } else if (pick < 204) {
      key = kKeyLeft + (pick - 200);
    } else {
      key = in.byte();
    }

    stage = "key " + std::to_string(key) + " in mode " + std::to_string(static_cast<int>(s.mode));
    const Session before = s;
    const std::string textBefore = textOf(currentState(before).buffer);
    s = pressKey(before, key);
    const EditorState& now = currentState(s);
    checkInvariants(now.buffer);
    const std::string textNow = textOf(now.buffer);
    const auto n = static_cast<int32_t>(textNow.size());
    if (now.cursorIdx < 0 || now.cursorIdx > n)
      fail("cursor outside the text", std::to_string(now.cursorIdx));
    if (textOf(currentState(before).buffer) != textBefore)
      fail("the old session changed", show(textBefore));
    if (!s.modified && textNow != fileText)
      fail("unmodified, yet not the file's text", show(textNow) + " file " + show(fileText));
    if (recordedBreaks(now.buffer) != recordedBreaks(fromString(textNow)))
      fail("the break vectors differ from a fresh read's",
           show(textBefore) + " key " + std::to_string(key));

    if (before.mode == Mode::normal && before.count == 0 && isCoreKey(key)) {
      const EditorState core = handleKey(static_cast<unsigned char>(key), currentState(before));
      if (textOf(core.buffer) != textNow || core.cursorIdx != now.cursorIdx) {
        fail("a core key differs from handleKey", show(textBefore) + " key " + std::to_string(key));
      }
    }
    if (before.mode == Mode::insert) {
      std::string model = textBefore;
      int32_t cursor = currentState(before).cursorIdx;
      if (insertModel(model, cursor, key) && (model != textNow || cursor != now.cursorIdx)) {
        fail("an insert key differs from the string model",
             show(textBefore) + " key " + std::to_string(key));
      }
    }
    stage += ", frame";
    checkFrame(s, height, width, view);
  }
  stage = "undo and redo to the ends";

  s = pressKey(pressKey(s, kEscape), kEscape);
  for (int i = 0; i <= kMaxKeys && s.history.canRedo(); ++i) s = pressKey(s, kCtrlR);
  const std::string last = textOf(currentState(s).buffer);
  for (int i = 0; i <= kMaxKeys && s.history.canUndo(); ++i) s = pressKey(s, 'u');
  if (textOf(currentState(s).buffer) != text) fail("undo to the oldest change", show(text));
  for (int i = 0; i <= kMaxKeys && s.history.canRedo(); ++i) s = pressKey(s, kCtrlR);
  if (textOf(currentState(s).buffer) != last) fail("redo to the newest change", show(last));
}

}  // namespace
}  // namespace modal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Every cursor a key can make lies inside the text: no error may escape.
  try {
    modal::fuzz::run(data, size);
  } catch (const modal::Error& e) {
    modal::fuzz::fail("an error escaped", e.message() + " at " + modal::fuzz::stage);
  }
  return 0;
}
