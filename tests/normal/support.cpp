/*
 * Builds buffers and model states from piece layouts, runs one key through both and describes any
 * difference, then shrinks a failing layout to a smaller one. A layout goes through build for the
 * buffer and through modelOf for the plain text with whole-text break positions; prepare keeps
 * both, so many cursors and keys can be checked without rebuilding. checkKey answers nullopt on
 * agreement and a description otherwise, and minimalReproduction uses that answer to decide
 * whether a simpler layout still fails.
 */
#include "support.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "modal/base/errors.hpp"
#include "modal/buffer/text_cursor.hpp"
#include "modal/motions/commands.hpp"
#include "modal/motions/steps.hpp"
#include "modal/normal/handle_key.hpp"

namespace modal::test {
namespace {

int32_t sizeOf(const std::string& s) {
  return static_cast<int32_t>(s.size());
}

std::string showBreaks(const std::vector<int32_t>& breaks) {
  std::string out = "{";
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(breaks[i]);
  }
  return out + "}";
}

std::string show(int32_t cursor, const std::string& text, const std::vector<int32_t>& breaks) {
  return "cursor " + std::to_string(cursor) + " text \"" + escape(text) + "\" breaks " +
         showBreaks(breaks);
}

std::string show(const model::ModelState& s) {
  return show(s.cursor, s.text, s.breaks);
}

// The cursor travels with its layout because removing bytes before it shifts its index.
struct Candidate {
  Layout layout;
  int32_t cursor;
};

// Every layout one simplification away from `l`, with the cursor kept on the
// same byte where it can be.
std::vector<Candidate> simplerCases(const Layout& l, int32_t cursor) {
  // Coarse changes come first (gap, whole pieces, joins, break vectors) and single bytes last,
  // because minimalReproduction adopts the first candidate that still fails.
  std::vector<Candidate> out;
  if (l.gap != 0) {
    Layout c = l;
    c.gap = 0;
    out.push_back({c, cursor});
  }
  int32_t start = 0;
  for (std::size_t i = 0; i < l.pieces.size(); ++i) {
    int32_t len = sizeOf(l.pieces[i]);
    int32_t end = start + len;
    // The piece holding the cursor stays. An empty piece has start == end, so it cannot hold the
    // cursor and can go. With "ab", "cd", "e", cursor 4 and gap 3, dropping "cd" (2 to 4) moves
    // the cursor to 2 and pulls the gap, which was inside the piece, back to 2.
    if (!(cursor >= start && cursor < end)) {
      Layout c = l;
      c.pieces.erase(c.pieces.begin() + static_cast<std::ptrdiff_t>(i));
      c.breaks.erase(c.breaks.begin() + static_cast<std::ptrdiff_t>(i));
      if (c.gap >= end) {
        c.gap -= len;
      } else if (c.gap > start) {
        c.gap = start;
      }
      out.push_back({c, cursor >= end ? cursor - len : cursor});
    }
    start = end;
  }
  for (std::size_t i = 0; i + 1 < l.pieces.size(); ++i) {
    Layout c = l;
    // Read before the append, since the breaks of the right piece shift by the old length of the
    // left one: break 2 behind a piece of 3 bytes becomes 5.
    int32_t len = sizeOf(c.pieces[i]);
    c.pieces[i] += c.pieces[i + 1];
    for (int32_t b : c.breaks[i + 1]) c.breaks[i].push_back(b + len);
    c.pieces.erase(c.pieces.begin() + static_cast<std::ptrdiff_t>(i + 1));
    c.breaks.erase(c.breaks.begin() + static_cast<std::ptrdiff_t>(i + 1));
    out.push_back({c, cursor});
  }
  for (std::size_t i = 0; i < l.pieces.size(); ++i) {
    // Clearing an empty vector would give the same layout again, which still fails, so the
    // shrinking would spend its budget without getting anywhere.
    if (l.breaks[i].empty()) continue;
    Layout c = l;
    c.breaks[i].clear();
    out.push_back({c, cursor});
  }
  start = 0;
  for (std::size_t i = 0; i < l.pieces.size(); ++i) {
    int32_t len = sizeOf(l.pieces[i]);
    for (int32_t j = 0; j < len; ++j) {
      int32_t pos = start + j;
      Layout c = l;
      c.pieces[i].erase(static_cast<std::size_t>(j), 1);
      std::vector<int32_t> cut;
      // A break on the removed byte goes with it and later ones move down: removing byte 2 turns
      // {1, 2, 5} into {1, 4}.
      for (int32_t b : l.breaks[i]) {
        if (b < j) cut.push_back(b);
        if (b > j) cut.push_back(b - 1);
      }
      c.breaks[i] = cut;
      // A gap exactly at pos lies before the removed byte and stays. A cursor on that byte keeps
      // its index and so lands on the byte after it.
      if (c.gap > pos) --c.gap;
      out.push_back({c, cursor > pos ? cursor - 1 : cursor});
    }
    start += len;
  }
  return out;
}

}  // namespace

Layout wholeLayout(const std::string& text) {
  return cutLayout(text, {});
}

Layout cutLayout(const std::string& text, const std::vector<int32_t>& cuts) {
  // Cuts must be ascending and within the text. k cuts give k + 1 pieces, and a repeated cut or
  // one at either end gives an empty piece: "abcd" cut at {0, 2, 2} becomes "", "ab", "", "cd".
  Layout out;
  int32_t from = 0;
  auto add = [&](int32_t to) {
    std::string piece =
        text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // Must run before the piece is moved from on the next line.
    out.breaks.push_back(computeLineBreaks(piece).toVector());
    out.pieces.push_back(std::move(piece));
    from = to;
  };
  for (int32_t cut : cuts) add(cut);
  add(sizeOf(text));
  return out;
}

TextBuffer build(const Layout& layout) {
  ListBuilder<Piece> pieces;
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    // The break vectors go in as the layout gives them, without being recomputed, so a test can
    // record breaks that do not match the text. Each piece needs its own entry in layout.breaks.
    pieces.push(Piece{Str(layout.pieces[i]), LineBreaks(layout.breaks[i])});
  }
  return moveGapToIdx(fromPieces(pieces.finish()), layout.gap);
}

Layout layoutOf(const TextBuffer& buffer) {
  Layout out;
  // The left list starts with the piece nearest the gap, so it is reversed to get text order.
  for (const Piece& p : buffer.leftPieces.reverse()) {
    out.pieces.emplace_back(p.text.view());
    out.breaks.push_back(p.breaks.toVector());
  }
  for (const Piece& p : buffer.rightPieces) {
    out.pieces.emplace_back(p.text.view());
    out.breaks.push_back(p.breaks.toVector());
  }
  out.gap = buffer.gapIdx;
  return out;
}

model::ModelState modelOf(const Layout& layout, int32_t cursor) {
  model::ModelState s;
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    // The offset is the length of the text so far, so the breaks have to be added before the piece
    // itself is appended.
    for (int32_t b : layout.breaks[i]) s.breaks.push_back(sizeOf(s.text) + b);
    s.text += layout.pieces[i];
  }
  s.cursor = cursor;
  return s;
}

std::string escape(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative in the printable test.
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (b >= 0x20 && b < 0x7f) {
          out += ch;
        } else {
          char octal[8];
          // Exactly three digits, the most an octal escape can take, so a digit that follows in
          // the text is not read as part of the escape.
          std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(b));
          out += octal;
        }
    }
  }
  return out;
}

std::string describeKey(unsigned char key) {
  const char ch = static_cast<char>(key);
  std::string out = "'";
  // The explicit length lets key 0 through as a byte instead of ending the string. Key 10 shows as
  // '\n' (10).
  out += escape(std::string_view(&ch, 1));
  out += "' (";
  out += std::to_string(key);
  out += ")";
  return out;
}

std::string describe(const Layout& layout) {
  std::string out = "pieces {";
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    out += (i > 0 ? ", \"" : "\"") + escape(layout.pieces[i]) + "\"";
  }
  out += "} breaks {";
  for (std::size_t i = 0; i < layout.breaks.size(); ++i) {
    out += (i > 0 ? ", " : "") + showBreaks(layout.breaks[i]);
  }
  return out + "} gap " + std::to_string(layout.gap);
}

Subject prepare(const Layout& layout) {
  // Cursor 0 is only a placeholder; checkKey sets the real one on its own copy of the model.
  return Subject{layout, build(layout), modelOf(layout, 0)};
}

std::optional<std::string> checkKey(const Layout& layout, int32_t cursor, unsigned char key) {
  try {
    return checkKey(prepare(layout), cursor, key);
  } catch (const Error& e) {
    // An error while building counts as a failure like any other, so shrinking can work on it too.
    return "building the buffer raised " + e.message();
  }
}

std::optional<std::string> checkKey(const Subject& subject, int32_t cursor, unsigned char key) {
  model::ModelState before = subject.model;
  before.cursor = cursor;
  const model::ModelState want = model::applyKey(before, key);
  const int32_t n = sizeOf(before.text);
  const TextBuffer& buffer = subject.buffer;
  std::ostringstream problems;
  const EditorState state = newEditorState(buffer, cursor);
  try {
    const EditorState got = handleKey(key, state);
    const std::string text = textOf(got.buffer);
    const std::vector<int32_t> breaks = recordedBreaks(got.buffer);
    if (got.cursorIdx != want.cursor || text != want.text || breaks != want.breaks) {
      problems << "handleKey: expected " << show(want) << "\n              got "
               << show(got.cursorIdx, text, breaks) << "\n";
    }
    // Caught separately, so that a broken buffer is reported next to any wrong answer and the
    // checks below still run.
    try {
      checkInvariants(got.buffer);
    } catch (const Error& e) {
      problems << "handleKey left a broken buffer: " << e.message() << "\n";
    }
    // The form that takes the state over gives the same state.
    EditorState given = state;
    // Only the copy is given up; `state` is still needed for the comparison with the original
    // buffer below.
    const EditorState taken = handleKey(key, std::move(given));
    if (taken.cursorIdx != got.cursorIdx || textOf(taken.buffer) != text ||
        taken.buffer.gapIdx != got.buffer.gapIdx || recordedBreaks(taken.buffer) != breaks) {
      problems << "handleKey on a state given up: got "
               << show(taken.cursorIdx, textOf(taken.buffer), recordedBreaks(taken.buffer)) << "\n";
    }
    // The model has no gap, so the gap that "z" leaves is compared with a direct moveGapToIdx.
    if (key == 'z') {
      int32_t wantGap = moveGapToIdx(buffer, cursor).gapIdx;
      if (got.buffer.gapIdx != wantGap) {
        problems << "z: gap at " << got.buffer.gapIdx << ", moveGapToIdx gives " << wantGap << "\n";
      }
    }
  } catch (const Error& e) {
    problems << "handleKey raised \"" << e.message() << "\"; expected " << show(want) << "\n";
  }
  // Nodes never change, so the same nodes mean the same text.
  if (state.cursorIdx != cursor || state.buffer.gapIdx != buffer.gapIdx ||
      !state.buffer.leftPieces.sameNodes(buffer.leftPieces) ||
      !state.buffer.rightPieces.sameNodes(buffer.rightPieces)) {
    problems << "the state given to handleKey changed\n";
  }

  // The pieces the interpreter is built from, before the end-of-text rule.
  try {
    // model::step is defined only for a cursor inside the text; from n on, the end-of-text rule
    // alone decides.
    if (auto kind = model::motionOfKey(key); kind && cursor < n) {
      int32_t wantStep = model::step(*kind, before, cursor);
      int32_t gotStep = stepFrom(*kind, buffer, cursor);
      if (gotStep != wantStep) {
        problems << "the step alone: expected " << wantStep << ", got " << gotStep << "\n";
      }
    }
    if (key == '%' || key == '^' || key == 'G') {
      CommandResult r = key == '%'   ? matchBracket(buffer, cursor)
                        : key == '^' ? firstNonBlank(buffer, cursor)
                                     : textEnd(buffer);
      if (r.cursorIdx != want.cursor || textOf(r.buffer) != before.text) {
        problems << "the command alone: expected cursor " << want.cursor << ", got "
                 << show(r.cursorIdx, textOf(r.buffer), recordedBreaks(r.buffer)) << "\n";
      }
    }
  } catch (const Error& e) {
    problems << "the step or command alone raised \"" << e.message() << "\"\n";
  }

  std::string out = problems.str();
  if (out.empty()) return std::nullopt;
  return out;
}

std::string minimalReproduction(const Layout& layout, int32_t cursor, unsigned char key) {
  Layout best = layout;
  int32_t bestCursor = cursor;
  // Bounds the candidates tried, since each round can offer one for every byte of the text and
  // each costs a full build and check.
  int budget = 5000;
  for (bool progress = true; progress && budget > 0;) {
    progress = false;
    for (const Candidate& c : simplerCases(best, bestCursor)) {
      if (--budget <= 0) break;
      // Any failure of the key counts, not necessarily the one first seen.
      if (checkKey(c.layout, c.cursor, key)) {
        best = c.layout;
        bestCursor = c.cursor;
        progress = true;
        // The remaining candidates were derived from the previous best, so a new list is made from
        // the smaller case.
        break;
      }
    }
  }
  std::ostringstream out;
  out << "reproduction: " << describe(best) << " cursor " << bestCursor << " key "
      << describeKey(key) << "\n  text \"" << escape(modelOf(best, bestCursor).text) << "\"\n  "
      << checkKey(best, bestCursor, key).value_or("(the smaller case passes)\n");
  if (bestCursor != cursor || best.pieces != layout.pieces || best.gap != layout.gap) {
    out << "original: " << describe(layout) << " cursor " << cursor << "\n";
  }
  return out.str();
}

}  // namespace modal::test
