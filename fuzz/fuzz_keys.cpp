// Fuzz target for the buffer, the keys and editing. The input decides a
// text, how it is cut into pieces and which line-break vectors the pieces
// carry, then a program of gap moves, deletions, cursor jumps, keys,
// insertions and erasures. After every step
// the buffer's invariants hold, its text and recorded breaks equal those of
// the plain model, the cursor equals the model's cursor, and the buffer the
// step started from still holds its old text. Every motion's cursor lies in
// 0 .. max(n - 2, 0), and a key on a state given up (handleKey on an
// rvalue) gives what it gives on a kept one. The reading side is checked
// against read_model.hpp: the chunks, textRange, lineText, sameText,
// columnOf and lineStartBefore
// (with the pieces before a position held in several forms), the line
// bounds, and the columns a TextCursor walk passes; a text an edit leaves
// of at most kReadWhole bytes is read whole.
//
// A program may also give pieces vectors that do not describe them
// (unsorted, negative, repeated, past the piece or far outside it). Nothing
// checks a vector, so then only the text is compared and the vector
// invariants are not checked, and "j" and "k", which take their columns from
// the vectors, need only land on the line the model says (anywhere on it);
// every other key still gives exactly the model's cursor, and no error may
// escape; the reading calls then need only give no crash, and the line
// bounds positions inside the text around the one asked about.
//
// Input layout (ByteReader; every read past the end gives 0):
//   chunks: one byte c (c % 6 chunks), then per chunk a repeat byte r
//           (0 counts as 1), a length byte l (l % 32) and l text bytes;
//           the text is each chunk repeated, at most kMaxText bytes;
//   cuts:   one byte k; below 128, k % 24 cuts follow as 16-bit offsets
//           (mod n + 1); from 128 on, the text is cut every (k & 63) + 1
//           bytes, with an empty piece at every cut when k & 64;
//   pieces: vector bytes: with offsets, one per piece; with regular cuts, a
//           byte p and then p % 4 + 1 bytes used in turn. The low two bits
//           of a vector byte choose the piece's vector (computed from the
//           piece, none, a slice of the whole text's vector, or, for 3,
//           one seeded by the upper five bits: a scattered subset of the
//           piece's offsets when bit 2 is clear, a vector that does not
//           describe the piece when it is set);
//   steps:  until the input ends (at most kMaxSteps), an op byte, op % 22:
//           0 moveGapToIdx(u16 % (n + 5) - 2);
//           1 moveGapToLine(byte % (lines + 4) - 1);
//           2 moveGapToEnd;
//           3 start = u16 % (n + 2), count = u16 % (n + 4) - 1, then
//             moveGapToIdx(start) and deleteRange(count, start);
//           4 the cursor becomes u16 % (n + 1);
//           5 a key from a cursor outside the text: a byte picks the cursor
//             (INT32_MIN, INT32_MIN + 1, -2, -1, n + 1, n + 2, INT32_MAX - 1
//             or INT32_MAX), a byte picks the key from kKeys;
//           6 .. 14 a key at the cursor: a byte below 224 picks it from
//             kKeys, any other byte says the next byte is the key;
//           15 a TextCursor at u16 % (n + 5) - 2, then byte % 64 moves, each
//             a byte: low two bits next, prev, advance or retreat, and for
//             the last two a distance of byte >> 2; at every position inside
//             the text columnOf from the cursor is checked too.
//           16 insertText at u16 % (n + 3) - 1 of a text of byte % 24 bytes
//             (each byte below 192 picks from "\r\n\r\nab x", any other is
//             itself); a position outside the text must raise Subscript;
//           17 eraseText from u16 % (n + 2) of u16 % 8 bytes (u16 % (n + 3)
//             when the first byte is odd); a run past the end must raise
//             Subscript;
//           18 typing: byte % 16 + 1 keys typed one by one at the cursor with
//             the EditorState form, each a byte as in 16; the cursor follows;
//           19 an edit of an older state: a byte picks one of the last eight
//             states the edits made, then an insertion (16) or erasure (17)
//             by the parity of the next byte goes on from there;
//           20 replaceText: a run as in 17, then a text as in 16; a run past
//             the end must raise Subscript;
//           21 a read, by a byte k, of the buffer or, when k & 4, of a copy
//             of it assembled field by field (each side a list of its own),
//             by k % 4:
//             0 the chunks, then textRange(u16 % (n + 3) - 1,
//               u16 % (n + 3) - 1); a run outside the text must raise
//               Subscript;
//             1 lineText of byte % 16 + 1 lines from u16 % (lines + 2) - 1
//               (lines: the recorded breaks plus one); a line outside must
//               raise Subscript;
//             2 at byte % 16 + 1 positions from u16 % (n + 3) - 1: columnOf
//               and lineStartBefore, the pieces before the position held as
//               a cursor gives them and as the buffer's left side (as it is,
//               when the position lies in the piece after the gap, and after
//               a gap move to it), and at the first position also walked
//               one by one and as a tree run without edges; breaksBefore,
//               nextRecordedBreak and lastRecordedBreak; lineBreakAfter and
//               lineStartOf when the breaks record every "\n";
//             3 sameText with the kept state byte % kept (when there is
//               one), with the text as one piece, and with the buffer after
//               replaceText changed byte u16 % n.
// Edits are checked against edit_model.hpp; when the vectors described the
// text before an edit they must describe it after, and every state the last
// eight edits made must still hold its text and breaks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_reader.hpp"
#include "edit_model.hpp"
#include "key_model.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/chunks.hpp"
#include "modal/buffer/delete_range.hpp"
#include "modal/buffer/line_queries.hpp"
#include "modal/buffer/piece.hpp"
#include "modal/buffer/text_buffer.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/editing/edit.hpp"
#include "modal/motions/motion_table.hpp"
#include "modal/normal/editor_state.hpp"
#include "modal/normal/handle_key.hpp"
#include "modal/session/line_bounds.hpp"
#include "read_model.hpp"

namespace modal::fuzz {
namespace {

constexpr int32_t kMaxText = 6000;
constexpr int kMaxSteps = 256;
// Texts up to this length are read whole after every edit.
constexpr int32_t kReadWhole = 24;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Far outside any piece, yet far enough from the int32 limits that the
// buffer's shifts of a vector (at most the text's length) cannot overflow.
constexpr int32_t kFar = 1000000000;

// The keys the program picks from most of the time: every key with a
// meaning, the ones reserved for later commands, and a few others.
const std::string kKeys =
    "hljk0$wWbBeE^%Gxz"
    "FTcdfgty123456789"
    "q?\x80\x01 ";

std::string escaped(const std::string& s) {
  std::string out;
  for (const char raw : s) {
    const auto ch = static_cast<unsigned char>(raw);
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\\' || ch == '"') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", ch);
      out += buf;
    }
  }
  return out;
}

std::string listOf(const std::vector<int32_t>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}

std::string keyName(unsigned char key) {
  return "'" + escaped(std::string(1, static_cast<char>(key))) + "' (" + std::to_string(key) + ")";
}

// The line breaks of a string: every LF, every lone CR, and CR LF once at
// the CR.
std::vector<int32_t> breaksOf(const std::string& s) {
  std::vector<int32_t> out;
  const auto n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n; ++i) {
    if (s[static_cast<std::size_t>(i)] == '\r') {
      out.push_back(i);
      if (i + 1 < n && s[static_cast<std::size_t>(i + 1)] == '\n') ++i;
    } else if (s[static_cast<std::size_t>(i)] == '\n') {
      out.push_back(i);
    }
  }
  return out;
}

// A vector that does not describe a piece of `length` bytes: one to six
// positions, each inside the piece in any order, negative, past the end, far
// outside, or the one before again.
std::vector<int32_t> badBreaks(uint32_t seed, int32_t length) {
  uint32_t x = seed * 2654435761u + 7;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  std::vector<int32_t> out;
  for (uint32_t i = next() % 6 + 1; i > 0; --i) {
    const auto r = static_cast<int32_t>(next() % static_cast<uint32_t>(length + 3));
    switch (next() % 5) {
      case 0:
        out.push_back(length > 0 ? r % length : 0);
        break;
      case 1:
        out.push_back(-1 - r);
        break;
      case 2:
        out.push_back(length + r);
        break;
      case 3:
        out.push_back(next() % 2 == 0 ? kFar : -kFar);
        break;
      default:
        out.push_back(out.empty() ? 0 : out.back());
        break;
    }
  }
  return out;
}

class Program {
 public:
  explicit Program(ByteReader& in) : in_(in) {}

  void run() {
    try {
      build();
      for (int steps = 0; in_.more() && steps < kMaxSteps; ++steps) {
        const int op = in_.below(22);
        switch (op) {
          case 0:
            gapToIdx();
            break;
          case 1:
            gapToLine();
            break;
          case 2:
            gapToEnd();
            break;
          case 3:
            deletion();
            break;
          case 4:
            jump();
            break;
          case 5:
            extremeKey();
            break;
          case 15:
            walk();
            break;
          case 16:
            insertion();
            break;
          case 17:
            erasure();
            break;
          case 18:
            typing();
            break;
          case 19:
            editOlderState();
            break;
          case 20:
            replacement();
            break;
          case 21:
            read();
            break;
          default:
            key();
            break;
        }
      }
    } catch (const Error& e) {
      // Inside the text every operation has an answer; no error may escape.
      fail("unexpected error: " + e.message());
    }
  }

 private:
  int32_t n() const { return static_cast<int32_t>(model_.text.size()); }

  [[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz-keys: %s\nsteps:\n", what.c_str());
    for (const std::string& line : log_) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fprintf(stderr, "model text \"%s\" breaks %s cursor %d\n", escaped(model_.text).c_str(),
                 listOf(model_.breaks).c_str(), model_.cursor);
    std::abort();
  }

  void build() {
    std::string text;
    const int chunks = in_.below(6);
    for (int i = 0; i < chunks; ++i) {
      int repeat = in_.byte();
      if (repeat == 0) repeat = 1;
      const std::string chunk = in_.bytes(static_cast<std::size_t>(in_.below(32)));
      for (int r = 0; r < repeat && !chunk.empty(); ++r) {
        if (static_cast<int32_t>(text.size() + chunk.size()) > kMaxText) break;
        text += chunk;
      }
    }
    const auto length = static_cast<int32_t>(text.size());
    std::vector<int32_t> cuts = {0, length};
    const int k = in_.byte();
    std::vector<int> modes;  // cycled over the pieces; empty: one byte per piece
    if (k < 128) {
      for (int i = k % 24; i > 0; --i) cuts.push_back(in_.u16() % (length + 1));
    } else {
      const int32_t step = (k & 63) + 1;
      for (int32_t at = step; at < length; at += step) {
        cuts.push_back(at);
        if ((k & 64) != 0) cuts.push_back(at);
      }
      for (int i = in_.below(4) + 1; i > 0; --i) modes.push_back(in_.byte());
    }
    std::sort(cuts.begin(), cuts.end());

    const Str whole(text);
    const std::vector<int32_t> wholeBreaks = breaksOf(text);
    const LineBreaks wholeVector(wholeBreaks);
    std::vector<Piece> pieces;
    std::vector<int32_t> recorded;
    std::ostringstream desc;
    desc << "pieces:";
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const int32_t from = cuts[i];
      const int32_t to = cuts[i + 1];
      const Str slice = whole.suffix(from).prefix(to - from);
      const std::string own(slice.view());
      const int mode = modes.empty() ? in_.byte() : modes[i % modes.size()];
      LineBreaks breaks;
      std::vector<int32_t> local;
      switch (mode & 3) {
        case 0:
          local = breaksOf(own);
          breaks = LineBreaks(local);
          break;
        case 1:
          break;
        case 2:
          breaks = wholeVector.suffixFrom(from).prefixBefore(to - from);
          for (int32_t b : wholeBreaks) {
            if (b >= from && b < to) local.push_back(b - from);
          }
          break;
        default: {
          if ((mode & 4) != 0) {
            local = badBreaks(static_cast<uint32_t>(mode >> 3) ^ (static_cast<uint32_t>(from) << 5),
                              to - from);
            breaks = LineBreaks(local);
            badVectors_ = true;
            break;
          }
          uint32_t x = static_cast<uint32_t>(mode >> 3) * 2654435761u + 1;
          for (int32_t p = 0; p < to - from; ++p) {
            x = x * 1103515245u + 12345u;
            if ((x >> 16) % 5 == 0) local.push_back(p);
          }
          breaks = LineBreaks(local);
          break;
        }
      }
      for (int32_t b : local) recorded.push_back(from + b);
      maxLength_ = std::max(maxLength_, to - from);
      maxBreaks_ = std::max(maxBreaks_, static_cast<int32_t>(local.size()));
      pieces.push_back(Piece{slice, breaks});
      desc << " \"" << escaped(own) << "\"" << listOf(local);
    }
    List<Piece> list;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) list = cons(*it, std::move(list));
    buffer_ = fromPieces(std::move(list));
    model_ = ModelState{text, recorded, 0};
    if (badVectors_) desc << " (vectors that do not describe their pieces)";
    log_.push_back(desc.str());
    check("fromPieces");
    readWhole("fromPieces");
  }

  // The buffer against the model, after `what`.
  void check(const std::string& what) {
    try {
      if (!badVectors_) checkInvariants(buffer_);
    } catch (const Error& e) {
      fail(what + ": invariant broken: " + e.message());
    }
    const std::string text = textOf(buffer_);
    if (text != model_.text) fail(what + ": text \"" + escaped(text) + "\"");
    const std::vector<int32_t> breaks = recordedBreaks(buffer_);
    if (badVectors_) {
      model_.breaks = breaks;  // what the vectors hold now; moveGapToLine counts them
    } else if (breaks != model_.breaks) {
      fail(what + ": recorded breaks " + listOf(breaks));
    }
    // A join makes at most 1024 bytes and 32 breaks, and cuts only shrink
    // pieces, so no piece outgrows both that bound and the largest given one.
    for (const PieceSeq* side : {&buffer_.leftPieces, &buffer_.rightPieces}) {
      for (const Piece& p : *side) {
        if (p.text.length() > std::max(1024, maxLength_) ||
            p.breaks.count() > std::max(32, maxBreaks_)) {
          fail(what + ": a piece of " + std::to_string(p.text.length()) + " bytes and " +
               std::to_string(p.breaks.count()) + " breaks");
        }
      }
    }
  }

  // A short text that an edit made is read whole: every line, and the
  // column and line start of every position.
  void readWhole(const std::string& what) {
    if (badVectors_ || n() > kReadWhole) return;
    for (int32_t line = 0; line < modelLineCount(model_); ++line) checkLine(line);
    for (int32_t p = 0; p < n(); ++p) checkColumns(p, 0, what + ": at " + std::to_string(p) + ", ");
  }

  // The buffer a step started from must still hold the text it held.
  void checkUntouched(const TextBuffer& before, const std::string& text, const std::string& what) {
    if (textOf(before) != text) fail(what + ": the buffer it started from changed");
  }

  int32_t position() { return static_cast<int32_t>(in_.u16() % (n() + 5)) - 2; }

  void gapToIdx() {
    const int32_t t = position();
    const std::string what = "moveGapToIdx(" + std::to_string(t) + ")";
    log_.push_back(what);
    const TextBuffer before = buffer_;
    buffer_ = moveGapToIdx(before, t);
    check(what);
    checkUntouched(before, model_.text, what);
    const bool hasHead = !buffer_.rightPieces.empty();
    const int32_t head = hasHead ? buffer_.rightPieces.head().text.length() : 0;
    const int32_t g = buffer_.gapIdx;
    if (t == before.gapIdx) {
      if (!buffer_.rightPieces.sameNodes(before.rightPieces) ||
          !buffer_.leftPieces.sameNodes(before.leftPieces) || g != before.gapIdx) {
        fail(what + ": a move to the gap itself changed the buffer");
      }
    } else if (t > n()) {
      if (g != n() || hasHead) fail(what + ": beyond the end, gapIdx " + std::to_string(g));
    } else if (t < 0) {
      if (g != 0) fail(what + ": before the start, gapIdx " + std::to_string(g));
    } else if (t < before.gapIdx) {
      if (!(g <= t && t < g + head)) {
        fail(what + ": moved left to gapIdx " + std::to_string(g) + " head " +
             std::to_string(head));
      }
    } else if (hasHead ? !(g <= t && t <= g + head) : g != n()) {
      fail(what + ": moved right to gapIdx " + std::to_string(g) + " head " + std::to_string(head));
    }
  }

  void gapToLine() {
    const auto lines = static_cast<int32_t>(model_.breaks.size());
    const int32_t target = in_.below(lines + 4) - 1;
    const std::string what = "moveGapToLine(" + std::to_string(target) + ")";
    log_.push_back(what);
    const TextBuffer before = buffer_;
    buffer_ = moveGapToLine(before, target);
    check(what);
    checkUntouched(before, model_.text, what);
    const bool hasHead = !buffer_.rightPieces.empty();
    const int32_t count = hasHead ? buffer_.rightPieces.head().breaks.count() : 0;
    const int32_t line = buffer_.gapLine;
    if (target < before.gapLine && target >= 0) {
      if (!(line <= target && target < line + count)) {
        fail(what + ": moved left to gapLine " + std::to_string(line));
      }
    } else if (target > before.gapLine) {
      if (hasHead ? !(line < target && target <= line + count) : buffer_.gapIdx != n()) {
        fail(what + ": moved right to gapLine " + std::to_string(line));
      }
    }
  }

  void gapToEnd() {
    log_.push_back("moveGapToEnd");
    const TextBuffer before = buffer_;
    buffer_ = moveGapToEnd(before);
    check("moveGapToEnd");
    checkUntouched(before, model_.text, "moveGapToEnd");
    if (buffer_.gapIdx != n() || !buffer_.rightPieces.empty())
      fail("moveGapToEnd: gap not at the end");
  }

  void deletion() {
    const int32_t start = in_.u16() % (n() + 2);
    const int32_t count = in_.u16() % (n() + 4) - 1;
    const std::string what = "moveGapToIdx(" + std::to_string(start) + ") deleteRange(" +
                             std::to_string(count) + ", " + std::to_string(start) + ")";
    log_.push_back(what);
    const TextBuffer before = moveGapToIdx(buffer_, start);
    const std::string oldText = model_.text;
    buffer_ = deleteRange(before, count, start);
    modelDelete(model_, count, start);
    if (model_.cursor > n()) model_.cursor = n();
    check(what);
    readWhole(what);
    checkUntouched(before, oldText, what);
    if (count <= 0 && (!buffer_.rightPieces.sameNodes(before.rightPieces) ||
                       !buffer_.leftPieces.sameNodes(before.leftPieces))) {
      fail(what + ": a deletion of nothing changed the buffer");
    }
  }

  void jump() {
    model_.cursor = in_.u16() % (n() + 1);
    log_.push_back("cursor " + std::to_string(model_.cursor));
  }

  void key() {
    const uint8_t pick = in_.byte();
    const unsigned char k = pick < 224 ? static_cast<unsigned char>(kKeys[pick % kKeys.size()])
                                       : static_cast<unsigned char>(in_.byte());
    const std::string what = "handleKey(" + keyName(k) + ") at " + std::to_string(model_.cursor);
    log_.push_back(what);
    const EditorState before = newEditorState(buffer_, model_.cursor);
    ModelState expected = modelKey(model_, k);
    const auto [least, greatest] =
        badVectors_ ? modelCursorRange(model_, k) : std::pair{expected.cursor, expected.cursor};
    const EditorState got = handleKey(k, before);
    const std::string oldText = model_.text;
    {
      EditorState given = before;
      const EditorState taken = handleKey(k, std::move(given));
      if (taken.cursorIdx != got.cursorIdx || taken.buffer.gapIdx != got.buffer.gapIdx ||
          textOf(taken.buffer) != textOf(got.buffer)) {
        fail(what + ": on a state given up, cursor " + std::to_string(taken.cursorIdx) +
             " instead of " + std::to_string(got.cursorIdx));
      }
    }
    if (motionOfKey(k) != nullptr && (got.cursorIdx < 0 || got.cursorIdx > std::max(n() - 2, 0))) {
      fail(what + ": cursor " + std::to_string(got.cursorIdx) + " outside the text");
    }
    if (got.cursorIdx < least || got.cursorIdx > greatest) {
      fail(what + ": cursor " + std::to_string(got.cursorIdx) + ", model " +
           (least == greatest ? std::to_string(least)
                              : std::to_string(least) + " .. " + std::to_string(greatest)));
    }
    expected.cursor = got.cursorIdx;  // within the model's answer
    buffer_ = got.buffer;
    model_ = expected;
    check(what);
    checkUntouched(before.buffer, oldText, what);
    if (!modelKeyActs(k) && k != 'z' &&
        (!got.buffer.rightPieces.sameNodes(before.buffer.rightPieces) ||
         !got.buffer.leftPieces.sameNodes(before.buffer.leftPieces) ||
         got.buffer.gapIdx != before.buffer.gapIdx)) {
      fail(what + ": a no-op key changed the buffer");
    }
  }

  // A TextCursor stepping around: after every move it reads what the
  // model holds at its position, and its piece, offset and the pieces before
  // it agree with that position.
  void walk() {
    int32_t pos = position();
    std::string what = "TextCursor at " + std::to_string(pos);
    TextCursor t(buffer_, pos);
    const int moves = in_.below(64);
    for (int i = 0; i <= moves; ++i) {
      if (i > 0) {
        const uint8_t m = in_.byte();
        const int32_t k = m >> 2;
        switch (m & 3) {
          case 0:
            t.next();
            ++pos;
            what += " next";
            break;
          case 1:
            t.prev();
            --pos;
            what += " prev";
            break;
          case 2:
            t.advance(k);
            pos += k;
            what += " advance " + std::to_string(k);
            break;
          default:
            t.retreat(k);
            pos -= k;
            what += " retreat " + std::to_string(k);
            break;
        }
      }
      if (t.position() != pos) fail(what + ": position " + std::to_string(t.position()));
      const bool inside = pos >= 0 && pos < n();
      if (t.valid() != inside) fail(what + ": valid() is " + (t.valid() ? "true" : "false"));
      if (!inside) {
        if (!t.ahead().empty() || !t.behind().empty()) fail(what + ": bytes outside the text");
        continue;
      }
      const auto at = static_cast<std::size_t>(pos);
      if (t.get() != static_cast<unsigned char>(model_.text[at])) fail(what + ": get()");
      const std::string_view ahead = t.ahead();
      const std::string_view behind = t.behind();
      if (ahead.empty() || model_.text.compare(at, ahead.size(), ahead) != 0)
        fail(what + ": ahead()");
      if (behind.size() > at ||
          model_.text.compare(at - behind.size(), behind.size(), behind) != 0) {
        fail(what + ": behind()");
      }
      if (t.offset() != static_cast<int32_t>(behind.size()) ||
          t.piece().text.view().substr(static_cast<std::size_t>(t.offset())) != ahead) {
        fail(what + ": piece() and offset() do not match ahead() and behind()");
      }
      int64_t before = 0;
      for (const Piece& p : t.piecesBefore()) before += p.text.length();
      if (before != pos - t.offset())
        fail(what + ": piecesBefore() hold " + std::to_string(before) + " bytes");
      if (!badVectors_) {
        const int32_t column = columnOf(pos, t.piecesBefore(), t.piece().breaks, t.offset());
        if (column != modelColumn(model_, pos))
          fail(what + ": columnOf from the cursor gives " + std::to_string(column));
      }
    }
    log_.push_back(what);
  }

  // ---- reading ----

  // One of the reading checks, by a byte: the chunks and a textRange, a run
  // of lines, a run of positions for the line queries, or text equality.
  void read() {
    const uint8_t kind = in_.byte();
    // Bit 2: read a copy of the buffer assembled field by field, whose sides
    // are lists of their own rather than runs of one tree.
    const TextBuffer held = buffer_;
    if ((kind & 4) != 0) {
      buffer_ = assembledCopy(held);
      log_.push_back("on a copy assembled field by field:");
    }
    switch (kind % 4) {
      case 0:
        readRange();
        break;
      case 1:
        readLines();
        break;
      case 2:
        readPositions();
        break;
      default:
        readSameText();
        break;
    }
    buffer_ = held;
  }

  // A list of the pieces, nearest first, made by cons.
  static PieceSeq seqOf(const std::vector<Piece>& nearestFirst) {
    PieceSeq out;
    for (auto it = nearestFirst.rbegin(); it != nearestFirst.rend(); ++it) out = cons(*it, out);
    return out;
  }

  static TextBuffer assembledCopy(const TextBuffer& b) {
    const std::vector<Piece> left(b.leftPieces.begin(), b.leftPieces.end());
    const std::vector<Piece> right(b.rightPieces.begin(), b.rightPieces.end());
    return TextBuffer{b.gapLine, b.gapIdx, seqOf(right), seqOf(left)};
  }

  // The chunks in text order, none empty, and textRange(start, count) for
  // start and count from -1 to n + 1; a run outside the text must raise
  // Subscript.
  void readRange() {
    const int32_t start = in_.u16() % (n() + 3) - 1;
    const int32_t count = in_.u16() % (n() + 3) - 1;
    const std::string what =
        "textRange(" + std::to_string(start) + ", " + std::to_string(count) + ")";
    log_.push_back(what);
    std::string chunks;
    bool emptyChunk = false;
    forEachChunk(buffer_, [&](std::string_view chunk) {
      emptyChunk = emptyChunk || chunk.empty();
      chunks += chunk;
    });
    if (emptyChunk) fail(what + ": forEachChunk gave an empty chunk");
    if (chunks != model_.text) fail(what + ": the chunks hold \"" + escaped(chunks) + "\"");
    if (start < 0 || count < 0 || start + count > n()) {
      try {
        textRange(buffer_, start, count);
      } catch (const SubscriptError&) {
        return;
      }
      fail(what + ": a run outside the text was taken");
    }
    const std::string got = textRange(buffer_, start, count);
    if (got != model_.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)))
      fail(what + ": \"" + escaped(got) + "\"");
  }

  // lineText of one line from -1 to the line count, or of a run of up to 16
  // lines from there; a line outside must raise Subscript. With vectors that
  // do not describe their pieces any answer but a crash will do.
  void readLines() {
    const int32_t lines = modelLineCount(model_);
    const int32_t first = in_.u16() % (lines + 2) - 1;
    const int32_t run = in_.below(16) + 1;
    log_.push_back("lineText from line " + std::to_string(first) + ", " + std::to_string(run) +
                   " lines");
    for (int32_t line = first; line < first + run; ++line) checkLine(line);
  }

  void checkLine(int32_t line) {
    const std::string what = "lineText(" + std::to_string(line) + ")";
    if (badVectors_) {
      try {
        lineText(buffer_, line);
      } catch (const Error&) {
      }
      return;
    }
    if (line < 0 || line >= modelLineCount(model_)) {
      try {
        lineText(buffer_, line);
      } catch (const SubscriptError&) {
        return;
      }
      fail(what + ": a line outside the text was taken");
    }
    const std::string got = lineText(buffer_, line);
    if (got != modelLineText(model_, line)) fail(what + ": \"" + escaped(got) + "\"");
  }

  // The line queries at a run of up to 16 positions from p (-1 .. n + 1):
  // columnOf with the pieces before a position held four ways (as a cursor
  // gives them, as the buffer's left side at a gap, walked one by one, and
  // as a tree run without edges), lineStartBefore, and the line bounds.
  void readPositions() {
    const int32_t first = in_.u16() % (n() + 3) - 1;
    const int32_t run = in_.below(16) + 1;
    const std::string what =
        "line queries from " + std::to_string(first) + ", " + std::to_string(run) + " positions";
    log_.push_back(what);
    const bool everyLf = !badVectors_ && modelRecordsEveryLf(model_);
    for (int32_t p = first; p < first + run; ++p) {
      const std::string at = what + ": at " + std::to_string(p) + ", ";
      if (badVectors_) {
        checkBoundsInRange(p, at);
        continue;
      }
      if (p >= 0 && p < n()) checkColumns(p, p == first ? 2 : 1, at);
      const auto expect = [&](const char* name, int32_t got, int32_t want) {
        if (got != want)
          fail(at + name + " gives " + std::to_string(got) + ", model " + std::to_string(want));
      };
      expect("breaksBefore", breaksBefore(buffer_, p), modelBreaksBefore(model_, std::max(p, 0)));
      if (p >= 0) {
        expect("nextRecordedBreak", nextRecordedBreak(buffer_, p),
               p >= n() ? n() : modelNextBreak(model_, p));
      }
      if (p < n())
        expect("lastRecordedBreak", lastRecordedBreak(buffer_, p), modelLastBreak(model_, p));
      if (everyLf && p >= 0 && p <= n()) {
        expect("lineBreakAfter", lineBreakAfter(buffer_, p), modelLfAtOrAfter(model_, p));
        expect("lineStartOf", lineStartOf(buffer_, p), modelLineStartAtOrBefore(model_, p - 1));
      }
    }
  }

  // With vectors that do not describe their pieces the line bounds may be
  // wrong, but lie inside the text and around p.
  void checkBoundsInRange(int32_t p, const std::string& at) {
    const auto within = [&](const char* name, int32_t got, int32_t least, int32_t greatest) {
      if (got < least || got > greatest) fail(at + name + " gives " + std::to_string(got));
    };
    if (p < 0) return;
    within("nextRecordedBreak", nextRecordedBreak(buffer_, p), std::min(p, n()), n());
    if (p < n()) within("lastRecordedBreak", lastRecordedBreak(buffer_, p), -1, p);
    if (p <= n()) {
      within("lineBreakAfter", lineBreakAfter(buffer_, p), p, n());
      within("lineStartOf", lineStartOf(buffer_, p), 0, p);
    }
    breaksBefore(buffer_, p);
  }

  // The forms: 0 the cursor's and the buffer's own, 1 also after a gap move
  // to p, 2 also walked and as a tree run (O(pieces)).
  void checkColumns(int32_t p, int forms, const std::string& at) {
    const int32_t column = modelColumn(model_, p);
    const int32_t lineStart = modelLineStartAtOrBefore(model_, p);
    const auto expect = [&](const std::string& form, const PieceSeq& before, const Piece& piece,
                            int32_t rel) {
      const int32_t got = columnOf(p, before, piece.breaks, rel);
      if (got != column) {
        fail(at + "columnOf " + form + " gives " + std::to_string(got) + ", model " +
             std::to_string(column));
      }
      const int32_t start = lineStartBefore(before, p, piece, rel);
      if (start != lineStart) {
        fail(at + "lineStartBefore " + form + " gives " + std::to_string(start) + ", model " +
             std::to_string(lineStart));
      }
    };
    const TextCursor t(buffer_, p);
    expect("from a cursor", t.piecesBefore(), t.piece(), t.offset());
    // The buffer as it is, when p lies in the piece after its gap, and after
    // a gap move to p.
    const auto onLeftSide = [&](const TextBuffer& b) {
      const Piece* head = pieceAfterGap(b);
      if (head != nullptr && p >= b.gapIdx && p - b.gapIdx < head->text.length())
        expect("on the left side at gap " + std::to_string(b.gapIdx), b.leftPieces, *head,
               p - b.gapIdx);
    };
    onLeftSide(buffer_);
    if (forms < 1) return;
    onLeftSide(moveGapToIdx(buffer_, p));
    if (forms < 2) return;
    std::vector<Piece> nearestFirst;
    for (const Piece& piece : t.piecesBefore()) nearestFirst.push_back(piece);
    expect("walked", seqOf(nearestFirst), t.piece(), t.offset());
    const std::vector<Piece> textOrder(nearestFirst.rbegin(), nearestFirst.rend());
    expect("as a tree run", PieceSeq(textOrder).reverse(), t.piece(), t.offset());
  }

  // sameText of the buffer with a kept state, with its own text as one
  // piece, and with itself after one byte changed (by an edit, so in the
  // form an edit leaves); each must agree with the texts' equality.
  void readSameText() {
    const int32_t pick = in_.byte();
    const int32_t raw = in_.u16();
    const int32_t q = n() > 0 ? raw % n() : 0;
    const std::string what =
        "sameText, kept state " + std::to_string(pick) + ", change at " + std::to_string(q);
    log_.push_back(what);
    const auto expect = [&](const std::string& form, const TextBuffer& a, const TextBuffer& b,
                            bool same) {
      if (sameText(a, b) != same || sameText(b, a) != same)
        fail(what + ": sameText " + form + " is not " + (same ? "true" : "false"));
    };
    if (!kept_.empty()) {
      const Kept& k = kept_[static_cast<std::size_t>(pick) % kept_.size()];
      expect("with a kept state", buffer_, k.buffer, k.model.text == model_.text);
    }
    expect("with its text as one piece", buffer_, fromString(model_.text), true);
    if (n() == 0) return;
    std::string changed = model_.text;
    const auto i = static_cast<std::size_t>(q);
    changed[i] = static_cast<char>(changed[i] ^ 1);
    const TextBuffer other = replaceText(buffer_, q, 1, changed.substr(i, 1));
    expect("with a byte changed", buffer_, other, false);
    expect("of the changed buffer with its text", other, fromString(changed), true);
  }

  // ---- edits ----

  // A state an edit made, kept to check later that nothing changed it.
  struct Kept {
    TextBuffer buffer;
    ModelState model;
  };

  // Bytes rich in line breaks, now and then any byte.
  std::string editText(int32_t length) {
    static const char kPick[] = "\r\n\r\nab x";
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t b = in_.byte();
      out += b < 192 ? kPick[b % 8] : static_cast<char>(b);
    }
    return out;
  }

  // What an edit from `from` (a kept model) must give, checked against the
  // buffer it gave; the new state becomes the current one and is kept.
  void afterEdit(const std::string& what, const ModelState& from, const ModelState& expected,
                 const TextBuffer& got) {
    // With vectors that do not describe their pieces only the text is
    // compared (check), and exactness means nothing.
    const bool wasExact = !badVectors_ && from.breaks == breaksOf(from.text);
    buffer_ = got;
    model_ = expected;
    check(what);
    readWhole(what);
    if (wasExact && model_.breaks != breaksOf(model_.text)) {
      fail(what + ": the model lost exact breaks: " + listOf(model_.breaks));
    }
    checkKept(what);
    kept_.push_back(Kept{buffer_, model_});
    if (kept_.size() > 8) kept_.erase(kept_.begin());
  }

  void checkKept(const std::string& what) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (textOf(kept_[i].buffer) != kept_[i].model.text ||
          recordedBreaks(kept_[i].buffer) != kept_[i].model.breaks) {
        fail(what + ": kept state " + std::to_string(i) + " changed");
      }
    }
  }

  // Pieces made by insertions are slices of blocks of 4 KiB, or as long as
  // the text inserted; their breaks are slices of blocks of 256 positions
  // (typing extends both in place), or that text's breaks at most.
  void allowPiecesOf(const std::string& text) {
    maxLength_ = std::max({maxLength_, int32_t{4096}, static_cast<int32_t>(text.size())});
    maxBreaks_ = std::max({maxBreaks_, int32_t{256}, static_cast<int32_t>(breaksOf(text).size())});
  }

  void insertInto(const TextBuffer& base, const ModelState& model, int32_t idx,
                  const std::string& text, const std::string& what) {
    log_.push_back(what);
    const auto n = static_cast<int32_t>(model.text.size());
    if (idx < 0 || idx > n) {
      try {
        insertText(base, idx, text);
      } catch (const SubscriptError&) {
        return;
      }
      fail(what + ": a position outside the text was taken");
    }
    allowPiecesOf(text);
    const TextBuffer got = insertText(base, idx, text);
    if (text.empty() &&
        (pieceBeforeGap(got) != pieceBeforeGap(base) || got.gapIdx != base.gapIdx)) {
      fail(what + ": inserting nothing changed the buffer");
    }
    if (!text.empty() && got.gapIdx != idx + static_cast<int32_t>(text.size())) {
      fail(what + ": the gap is not after the inserted text");
    }
    ModelState expected = model;
    modelInsert(expected, idx, text);
    expected.cursor = std::min(expected.cursor, static_cast<int32_t>(expected.text.size()));
    afterEdit(what, model, expected, got);
  }

  void eraseFrom(const TextBuffer& base, const ModelState& model, int32_t start, int32_t count,
                 const std::string& what) {
    log_.push_back(what);
    const auto n = static_cast<int32_t>(model.text.size());
    if (start + count > n) {
      try {
        eraseText(base, start, count);
      } catch (const SubscriptError&) {
        return;
      }
      fail(what + ": a run past the end was taken");
    }
    const TextBuffer got = eraseText(base, start, count);
    ModelState expected = model;
    if (count > 0) modelErase(expected, start, count);
    expected.cursor = std::min(expected.cursor, static_cast<int32_t>(expected.text.size()));
    afterEdit(what, model, expected, got);
  }

  std::string describeInsert(int32_t idx, const std::string& text) {
    return "insertText(" + std::to_string(idx) + ", \"" + escaped(text) + "\")";
  }

  void insertion() {
    const int32_t idx = in_.u16() % (n() + 3) - 1;
    const std::string text = editText(in_.below(24));
    insertInto(buffer_, model_, idx, text, describeInsert(idx, text));
  }

  std::pair<int32_t, int32_t> eraseRun() {
    const uint8_t kind = in_.byte();
    const int32_t start = in_.u16() % (n() + 2);
    const int32_t count = in_.u16() % ((kind & 1) != 0 ? n() + 3 : 8);
    return {start, count};
  }

  void replacement() {
    const auto [start, count] = eraseRun();
    const std::string text = editText(in_.below(24));
    const std::string what = "replaceText(" + std::to_string(start) + ", " + std::to_string(count) +
                             ", \"" + escaped(text) + "\")";
    log_.push_back(what);
    if (start + count > n()) {
      try {
        replaceText(buffer_, start, count, text);
      } catch (const SubscriptError&) {
        return;
      }
      fail(what + ": a run past the end was taken");
    }
    allowPiecesOf(text);
    const ModelState from = model_;
    const TextBuffer got = replaceText(buffer_, start, count, text);
    if ((count > 0 || !text.empty()) && got.gapIdx != start + static_cast<int32_t>(text.size())) {
      fail(what + ": the gap is not after the new text");
    }
    ModelState expected = from;
    if (count > 0) modelErase(expected, start, count);
    modelInsert(expected, start, text);
    expected.cursor = std::min(expected.cursor, static_cast<int32_t>(expected.text.size()));
    afterEdit(what, from, expected, got);
  }

  void erasure() {
    const auto [start, count] = eraseRun();
    eraseFrom(buffer_, model_, start, count,
              "eraseText(" + std::to_string(start) + ", " + std::to_string(count) + ")");
  }

  void typing() {
    const int keys = in_.below(16) + 1;
    EditorState state = newEditorState(buffer_, model_.cursor);
    for (int i = 0; i < keys; ++i) {
      const std::string key = editText(1);
      const std::string what = "typed " + describeInsert(state.cursorIdx, key);
      log_.push_back(what);
      allowPiecesOf(key);
      const ModelState from = model_;
      const EditorState next = insertText(state, state.cursorIdx, key);
      ModelState expected = from;
      modelInsert(expected, from.cursor, key);
      expected.cursor = from.cursor + 1;
      if (next.cursorIdx != expected.cursor)
        fail(what + ": cursor " + std::to_string(next.cursorIdx));
      afterEdit(what, from, expected, next.buffer);
      state = next;
    }
  }

  void editOlderState() {
    if (kept_.empty()) return;
    const Kept old = kept_[static_cast<std::size_t>(in_.below(static_cast<int32_t>(kept_.size())))];
    const auto length = static_cast<int32_t>(old.model.text.size());
    const std::string from = "from a state of " + std::to_string(length) + " bytes: ";
    if (in_.byte() % 2 == 0) {
      const int32_t idx = in_.u16() % (length + 1);
      const std::string text = editText(in_.below(24));
      insertInto(old.buffer, old.model, idx, text, from + describeInsert(idx, text));
    } else {
      const int32_t start = in_.u16() % (length + 1);
      const int32_t count = in_.u16() % (length - start + 1);
      eraseFrom(old.buffer, old.model, start, count,
                from + "eraseText(" + std::to_string(start) + ", " + std::to_string(count) + ")");
    }
  }

  // A cursor far outside the text: an error of the project's own family or
  // a state that keeps the invariants, and never a crash. The result is not
  // kept.
  void extremeKey() {
    const int32_t choices[] = {kMin, kMin + 1, -2, -1, n() + 1, n() + 2, kMax - 1, kMax};
    const int32_t cursor = choices[in_.below(8)];
    const unsigned char k = static_cast<unsigned char>(kKeys[in_.byte() % kKeys.size()]);
    const std::string what = "handleKey(" + keyName(k) + ") at " + std::to_string(cursor);
    log_.push_back(what);
    try {
      const EditorState got = handleKey(k, newEditorState(buffer_, cursor));
      try {
        if (!badVectors_) checkInvariants(got.buffer);
      } catch (const Error& e) {
        fail(what + ": invariant broken: " + e.message());
      }
      if (textLength(got.buffer) > n()) fail(what + ": the text grew");
    } catch (const Error&) {
      // A refusal is a fine answer for a cursor outside the text.
    }
    check(what + " (the buffer it was given)");
  }

  ByteReader& in_;
  TextBuffer buffer_;
  ModelState model_;
  std::vector<Kept> kept_;
  std::vector<std::string> log_;
  int32_t maxLength_ = 0;
  int32_t maxBreaks_ = 0;
  bool badVectors_ = false;  // some piece has a vector that does not describe it
};

}  // namespace
}  // namespace modal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  modal::fuzz::ByteReader in(data, size);
  modal::fuzz::Program program(in);
  program.run();
  return 0;
}
