/*
 * Generates repeatable texts for the benchmarks and cuts a text into the pieces of a buffer.
 * Random numbers from a fixed seed pick words, and these are built up into sentences, paragraphs
 * and code blocks, which makeDocument joins while noting where the prose lies. Those ranges are
 * what proseWordAt searches and prefixOf trims. Generators that share one Random also share its
 * sequence, so an added, removed or reordered draw changes all the text that follows it. layOut
 * takes any finished text and keeps its bytes in order; the layouts differ in where the cuts fall
 * and in how storage is shared.
 */
#include "bench/texts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "modal/base/checked.hpp"
#include "modal/base/list.hpp"
#include "modal/buffer/piece.hpp"

namespace modal::bench {

namespace {

// A small, fast generator with a fixed sequence per seed (splitmix64).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  /// Uniform in [lo, hi].
  int32_t between(int32_t lo, int32_t hi) {
    // between(3, 7) takes next() % 5, which is 0 to 4, and adds 3. hi must not be below lo: with
    // hi == lo - 1 the divisor would be zero.
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(int32_t percent) { return between(1, 100) <= percent; }
  template <class Array>
  std::string_view pick(const Array& a) {
    return a[next() % a.size()];
  }

 private:
  uint64_t state_;
};

// The order of the words matters as much as the words: pick goes by index, so any change here
// alters every text built from them. None may be empty, since callers write to the first byte.
constexpr std::array<std::string_view, 96> kWords = {
    "the",     "of",      "and",     "a",        "to",       "in",      "is",      "that",
    "it",      "was",     "for",     "on",       "are",      "as",      "with",    "his",
    "they",    "at",      "be",      "this",     "from",     "have",    "or",      "by",
    "one",     "had",     "not",     "but",      "what",     "all",     "were",    "when",
    "we",      "there",   "can",     "an",       "your",     "which",   "their",   "said",
    "each",    "she",     "do",      "how",      "if",       "will",    "up",      "other",
    "about",   "out",     "many",    "then",     "them",     "these",   "so",      "some",
    "would",   "make",    "like",    "into",     "time",     "has",     "look",    "two",
    "more",    "write",   "go",      "see",      "number",   "no",      "way",     "could",
    "people",  "my",      "than",    "first",    "water",    "been",    "called",  "who",
    "editor",  "buffer",  "cursor",  "line",     "window",   "morning", "river",   "garden",
    "letters", "quietly", "evening", "distance", "remember", "stone",   "journey", "harbour",
};

constexpr std::array<std::string_view, 24> kTypes = {
    "int",  "int32_t",   "auto",        "bool",        "char",     "size_t", "double",   "Piece",
    "Str",  "List<int>", "std::string", "const char*", "uint64_t", "float",  "TextView", "Node*",
    "Span", "Index",     "Range",       "Result",      "Buffer&",  "long",   "unsigned", "void*",
};

constexpr std::array<std::string_view, 10> kOperators = {
    "+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
};

constexpr std::array<std::string_view, 6> kComparisons = {"<", "<=", ">", ">=", "==", "!="};

// Words of prose with the punctuation of sentences around them.
class ProseWords {
 public:
  // Keeps a reference, so the Random must outlive this object; the caller's own draws and these
  // come from the same sequence.
  explicit ProseWords(Random& random) : random_(random) {}

  std::string next() {
    std::string word(random_.pick(kWords));
    // Capitals come before the brackets below, while byte 0 is still a letter: a sentence can open
    // with "(River)".
    if (sentenceStart_)
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    sentenceStart_ = false;
    // The count goes up for each word because it stands left of the &&. A sentence therefore has
    // at least six words, and the 14 percent draw is made from the sixth word on.
    if (++length_ >= 6 && random_.chance(14)) {
      word += random_.chance(85) ? "." : (random_.chance(50) ? "?" : "!");
      sentenceStart_ = true;
      length_ = 0;
    } else if (random_.chance(8)) {
      word += random_.chance(80) ? "," : ";";
    } else if (random_.chance(2)) {
      word.insert(word.begin(), '(');
      word.push_back(')');
    }
    return word;
  }

 private:
  Random& random_;
  bool sentenceStart_ = true;
  int32_t length_ = 0;
};

std::string identifier(Random& random) {
  std::string out(random.pick(kWords));
  // One to three words in all, such as "river", "river_stone" or "riverStoneLine". The style is
  // drawn even when no further word follows.
  const int32_t parts = random.between(0, 2);
  const bool snake = random.chance(50);
  for (int32_t i = 0; i < parts; ++i) {
    std::string part(random.pick(kWords));
    if (snake) {
      out += '_';
      out += part;
    } else {
      part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
      out += part;
    }
  }
  return out;
}

std::string expression(Random& random) {
  std::string out = identifier(random);
  const int32_t terms = random.between(0, 3);
  for (int32_t i = 0; i < terms; ++i) {
    out += " ";
    out += random.pick(kOperators);
    out += " ";
    // The second draw is made for the 60 percent left over by the first, so about 40 percent of
    // the terms are numbers, 18 percent calls and 42 percent index expressions.
    if (random.chance(40)) {
      out += std::to_string(random.between(0, 4096));
    } else if (random.chance(30)) {
      out += identifier(random);
      out += '(';
      out += identifier(random);
      out += ", ";
      out += std::to_string(random.between(0, 99));
      out += ')';
    } else {
      out += identifier(random);
      out += '[';
      out += identifier(random);
      out += ']';
    }
  }
  return out;
}

void appendProseParagraph(std::string& out, Random& random, std::string_view eol) {
  ProseWords words(random);
  const int32_t lines = random.between(3, 7);
  for (int32_t l = 0; l < lines; ++l) {
    const int32_t width = random.between(56, 72);
    std::string line;
    while (true) {
      std::string word = words.next();
      // The word that would pass the width is dropped, not carried over; the next line starts with
      // a fresh one. An empty line takes its first word whatever its length, so each line holds at
      // least one. The width leaves out the line break.
      if (!line.empty() && lengthOf(line.size() + 1 + word.size()) > width) break;
      if (!line.empty()) line += ' ';
      line += word;
    }
    out += line;
    out += eol;
  }
}

void appendCodeBlock(std::string& out, Random& random, std::string_view eol) {
  const int32_t lines = random.between(4, 14);
  const bool tabs = random.chance(30);
  int32_t depth = 0;
  auto indent = [&] {
    out += tabs ? std::string(static_cast<std::size_t>(depth), '\t')
                : std::string(static_cast<std::size_t>(4 * depth), ' ');
  };
  for (int32_t l = 0; l < lines; ++l) {
    const int32_t kind = random.between(1, 100);
    // A kind whose depth test fails falls through to a later branch: 10 at depth 3 closes a block
    // instead of opening one, and 20 at depth 0 becomes a comment line.
    if (kind <= 15 && depth < 3) {
      indent();
      out += random.chance(50) ? "if (" : "while (";
      out += identifier(random);
      out += ' ';
      out += random.pick(kComparisons);
      out += ' ';
      out += expression(random);
      out += ") {";
      ++depth;
    } else if (kind <= 30 && depth > 0) {
      // Lowered before the indent, so that the brace lines up with the line that opened the block.
      --depth;
      indent();
      out += "}";
    } else if (kind <= 40) {
      indent();
      out += "// ";
      ProseWords words(random);
      const int32_t n = random.between(3, 9);
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        out += words.next();
      }
    } else if (kind <= 48) {
      indent();
      out += "return ";
      out += expression(random);
      out += ';';
    } else if (kind <= 55) {
      indent();
      out += identifier(random);
      out += "(\"";
      out += identifier(random);
      // Writes a backslash and an "n" into the text, not a line break, so the statement stays on
      // one line.
      out += ": %d\\n\", ";
      out += identifier(random);
      out += ");";
    } else {
      indent();
      out += random.pick(kTypes);
      out += ' ';
      out += identifier(random);
      out += " = ";
      out += expression(random);
      out += ';';
    }
    out += eol;
  }
  // Closes the blocks still open, which can add up to three lines to the number drawn.
  while (depth > 0) {
    --depth;
    indent();
    out += "}";
    out += eol;
  }
}

}  // namespace

Document makeDocument(int32_t n, uint64_t seed) {
  Random random(seed);
  Document doc;
  // The last block usually runs past n before it is cut off; the extra room is meant to spare a
  // reallocation for it.
  doc.text.reserve(static_cast<std::size_t>(n) + 4096);
  for (int64_t block = 0; lengthOf(doc.text.size()) < n; ++block) {
    // Blocks go round in fours: prose and code with "\n", then prose and code with "\r\n".
    const std::string_view eol = (block / 2) % 2 == 1 ? "\r\n" : "\n";
    const int32_t start = lengthOf(doc.text.size());
    if (block % 2 == 0) {
      appendProseParagraph(doc.text, random, eol);
      // The range is half-open: it takes in the paragraph's last line break but not the blank line
      // after it.
      doc.prose.emplace_back(start, lengthOf(doc.text.size()));
    } else {
      appendCodeBlock(doc.text, random, eol);
    }
    doc.text += eol;  // the blank line between blocks
  }
  // Cuts to n bytes exactly, which may split a word or a "\r\n" pair.
  return prefixOf(doc, n);
}

const Document& largeDocument() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Document doc = makeDocument(64 * kMiB);
  return doc;
}

Document prefixOf(const Document& doc, int32_t n) {
  Document out;
  out.text = doc.text.substr(0, static_cast<std::size_t>(n));
  for (const auto& [b, e] : doc.prose) {
    // The ranges ascend, so the first one at or past n ends the work. With n = 100, a range 80 to
    // 150 becomes 80 to 100, and one starting at 100 is left out.
    if (b >= n) break;
    out.prose.emplace_back(b, std::min(e, n));
  }
  return out;
}

// Finds the first place at or after `from` where the word stands between two blanks inside one
// prose range, and returns the index of its first letter, or -1. A word next to punctuation or a
// line break does not match.
int32_t proseWordAt(const Document& doc, int32_t from, std::string_view word) {
  std::string blanked(word.size() + 2, ' ');
  blanked.replace(1, word.size(), word);
  for (const auto& [b, e] : doc.prose) {
    if (e <= from) continue;
    // One byte early, because the blank before the word may lie just ahead of `from`: for a word
    // at 10 and from = 10, the match starts at 9.
    const std::size_t start = static_cast<std::size_t>(std::max(from - 1, b));
    const std::size_t at = doc.text.find(blanked, start);
    // find runs on past the end of the range, so a hit may lie in code or in a later paragraph. It
    // is refused here, and the next range is searched from its own start.
    if (at != std::string::npos && at + blanked.size() <= static_cast<std::size_t>(e)) {
      return lengthOf(at) + 1;
    }
  }
  return -1;
}

std::string proseRun(int32_t n, uint64_t seed) {
  Random random(seed);
  ProseWords words(random);
  std::string out;
  out.reserve(static_cast<std::size_t>(n) + 64);
  while (lengthOf(out.size()) < n) {
    if (!out.empty()) out += ' ';
    out += words.next();
  }
  // Cuts the overshoot, so the run has exactly n bytes and may end inside a word or on a blank. It
  // holds no line break.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string longLines(int32_t n, uint64_t seed) {
  Random random(seed);
  std::string out;
  out.reserve(static_cast<std::size_t>(n));
  for (int64_t line = 0; lengthOf(out.size()) < n; ++line) {
    const std::string_view eol = line % 2 == 1 ? "\r\n" : "\n";
    const int32_t room = n - lengthOf(out.size());
    // The length includes the line break, and the last line is cut to the room left so that the
    // total is exactly n.
    const int32_t length = std::min(random.between(32 * kKiB, 96 * kKiB), room);
    const int32_t body = std::max(length - lengthOf(eol.size()), 0);
    out += proseRun(body, random.next());
    // Normally the whole line break. With room for one byte on a "\r\n" line, body is 0 and just
    // the "\r" is added.
    out += eol.substr(0, static_cast<std::size_t>(length - body));
  }
  // Turns such a lone "\r" into "\n", so the text ends in a line feed. n must be above zero, as an
  // empty string has no last byte.
  out.back() = '\n';
  return out;
}

std::string blankRun(int32_t n, uint64_t seed) {
  Random random(seed);
  std::string out(static_cast<std::size_t>(n), ' ');
  for (char& ch : out) {
    if (random.chance(3)) ch = '\t';
  }
  return out;
}

std::string wordRun(int32_t n, uint64_t seed) {
  static constexpr std::string_view kWordBytes =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  Random random(seed);
  std::string out(static_cast<std::size_t>(n), 'a');
  for (char& ch : out) ch = kWordBytes[random.next() % kWordBytes.size()];
  return out;
}

const char* nameOf(Layout layout) {
  switch (layout) {
    case Layout::OnePiece:
      return "one-piece";
    case Layout::KiBPieces:
      return "1k-pieces";
    case Layout::BytePieces:
      return "1b-pieces";
    case Layout::KiBOwnPieces:
      return "1k-own";
    case Layout::ScatteredPieces:
      return "1k-scattered";
    case Layout::EditedPieces:
      return "edited";
  }
  return "?";
}

namespace {

// 1 KiB pieces that own their bytes; `order` says in which order of their
// places in the text the storages are allocated.
TextBuffer ownPieces(const std::string& text, bool shuffled) {
  // Rounds up: 2,500 bytes make three pieces, the last of 452 bytes.
  const std::size_t n = (text.size() + kKiB - 1) / kKiB;
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  if (shuffled) {
    Random random(9);
    // A Fisher-Yates shuffle; its fixed seed gives the same order on each run for the same number
    // of pieces.
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.next() % i]);
  }
  std::vector<Piece> pieces(n);
  for (const std::size_t i : order) {
    std::string bytes = text.substr(i * kKiB, kKiB);
    LineBreaks breaks = computeLineBreaks(bytes);
    // Stored by place in the text, so the shuffle changes when a piece is allocated but not where
    // it stands. The line breaks are computed first, because the bytes are moved away here.
    pieces[i] = Piece{Str(std::move(bytes)), std::move(breaks)};
  }
  return fromPieces(PieceSeq(pieces));
}

// Slices of one storage, cut at 10,000 random places.
TextBuffer editedPieces(const std::string& text) {
  const Str whole(text);
  Random random(10);
  // Both ends count as cuts, so the slices cover the whole text. It must not be empty, since its
  // length is the divisor below.
  std::vector<int32_t> cuts{0, whole.length()};
  for (int i = 0; i < 10'000; ++i) {
    cuts.push_back(static_cast<int32_t>(random.next() % static_cast<uint64_t>(whole.length())));
  }
  std::sort(cuts.begin(), cuts.end());
  // Two equal cuts would give an empty piece. At most 10,001 pieces remain.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const Str slice = whole.suffix(cuts[i]).prefix(cuts[i + 1] - cuts[i]);
    pieces.push_back(Piece{slice, computeLineBreaks(slice.view())});
  }
  return fromPieces(PieceSeq(pieces));
}

}  // namespace

// Handles four layouts by early return; of the rest, anything but KiBPieces ends in the one-byte
// branch, so a new layout needs its own case here.
TextBuffer layOut(const std::string& text, Layout layout) {
  if (layout == Layout::OnePiece) return fromString(text);
  if (layout == Layout::KiBOwnPieces) return ownPieces(text, false);
  if (layout == Layout::ScatteredPieces) return ownPieces(text, true);
  if (layout == Layout::EditedPieces) return editedPieces(text);
  const Str whole(text);
  const int32_t n = whole.length();
  List<Piece> pieces;
  if (layout == Layout::KiBPieces) {
    // Start of the last piece: 2,048 for n = 2,500, but 1,024 for n = 2,048, so no empty piece
    // trails. An empty text gives one empty piece. The loop runs backwards because cons adds at
    // the front.
    const int32_t last = n == 0 ? 0 : (n - 1) / kKiB * kKiB;
    for (int32_t at = last; at >= 0; at -= kKiB) {
      const Str slice = whole.suffix(at).prefix(std::min(kKiB, n - at));
      pieces = cons(Piece{slice, computeLineBreaks(slice.view())}, std::move(pieces));
    }
  } else {
    // A one-byte piece either is a break, at offset 0 of the piece, or has none, so these two
    // values serve every byte without a scan. Here "\r" and "\n" of a pair each count in their own
    // piece.
    const LineBreaks atStart{0};
    const LineBreaks none;
    for (int32_t at = n - 1; at >= 0; --at) {
      const char ch = text[static_cast<std::size_t>(at)];
      const bool isBreak = ch == '\n' || ch == '\r';
      pieces = cons(Piece{whole.suffix(at).prefix(1), isBreak ? atStart : none}, std::move(pieces));
    }
  }
  return fromPieces(std::move(pieces));
}

}  // namespace modal::bench
