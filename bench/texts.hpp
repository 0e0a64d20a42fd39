// Texts for the benchmarks: generated documents of prose and source code,
// the degenerate texts that the scans run over, and the three ways of
// cutting a text into pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modal/buffer/text_buffer.hpp"

namespace modal::bench {

constexpr int32_t kKiB = 1024;
constexpr int32_t kMiB = 1024 * 1024;

/// A document: paragraphs of prose wrapped at 72 columns between blocks of
/// C-like source code; every other pair of blocks ends its lines in "\r\n",
/// the others in "\n". `prose` holds the [begin, end) ranges of the prose
/// paragraphs, ascending.
struct Document {
  std::string text;
  std::vector<std::pair<int32_t, int32_t>> prose;
};

/// A document of exactly n bytes; the same seed gives the same text, and a
/// shorter document is a prefix of a longer one.
Document makeDocument(int32_t n, uint64_t seed = 1);

/// The document of 64 MiB that the benchmarks take their prefixes from,
/// made once.
const Document& largeDocument();

/// The first n bytes of `doc`, with the prose ranges cut to fit.
Document prefixOf(const Document& doc, int32_t n);

/// The position of the first occurrence at or after `from`, inside a prose
/// paragraph, of `word` between two blanks (the position of its first
/// letter); -1 when there is none.
int32_t proseWordAt(const Document& doc, int32_t from, std::string_view word);

/// n bytes of prose (words, punctuation, blanks) without any line break.
std::string proseRun(int32_t n, uint64_t seed = 2);

/// Exactly n bytes of prose in lines of 32 to 96 KiB, ending in "\n" and
/// "\r\n" by turns; the text ends with "\n".
std::string longLines(int32_t n, uint64_t seed = 3);

/// n bytes of blanks: spaces with a tab now and then.
std::string blankRun(int32_t n, uint64_t seed = 4);

/// n bytes of word characters: letters, digits and "_".
std::string wordRun(int32_t n, uint64_t seed = 5);

/// How a text is cut into pieces.
enum class Layout { OnePiece, KiBPieces, BytePieces, KiBOwnPieces, ScatteredPieces, EditedPieces };

/// "one-piece", "1k-pieces", "1b-pieces", "1k-own", "1k-scattered" or
/// "edited".
const char* nameOf(Layout layout);

/// The text as a buffer with the gap at 0: one piece (fromString), pieces of
/// 1024 bytes, or pieces of one byte, all slices of one storage; pieces of
/// 1024 bytes that each own their storage (fromPieces from separate
/// strings), allocated in text order or in a shuffled order; or slices of
/// one storage cut at 10,000 random places, as scattered edits leave a text.
/// Each piece has the line breaks computed from its own bytes.
TextBuffer layOut(const std::string& text, Layout layout);

}  // namespace modal::bench
