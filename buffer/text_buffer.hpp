// TextBuffer: an immutable text held as pieces around a movable gap.
//
// The text is the left pieces from the last to the head, followed by the
// right pieces from the head to the last. Invariants kept by every operation:
//   1. each piece travels with its own LineBreaks (`Piece::breaks`), so the
//      piece and break lists of a side can never differ in length;
//   2. gapIdx is the sum of the left pieces' lengths and gapLine the sum of
//      their break counts;
//   3. the gap lies on a piece boundary: no gap move splits a piece;
//   4. pieces made by joining hold at most 1024 bytes and 32 breaks; pieces
//      given to fromString / fromPieces are taken as they are.
//
// Both sides are runs of one persistent tree of the pieces in text order
// (see piece_seq.hpp and piece_tree.hpp): the left side is the run before
// the gap read backward, the right side the run from the gap. Each side may
// also hold its first piece, the one at the gap, outside the tree, as its
// edge (one small counted block); then the tree pieces between the two runs
// are not part of the text: the edges stand in their place. Every buffer an
// operation returns has that form (detail::GapForm). A buffer assembled
// field by field from sides of other trees is accepted too: an operation
// that needs the tree first makes one of its pieces (O(pieces), once).
// Operations trust invariant 2 (checkInvariants checks it): on a buffer put
// together by hand whose gapIdx or gapLine are not its left side's sums,
// their text and positions are unspecified, but they stay within its
// pieces (or raise one of the project's errors).
//
// Why edges: typing, a backspace or a cut at the gap replaces only the
// pieces next to the gap. Held in the tree, each such edit copied the path
// from the root to their leaf (about 550 bytes); held as edges, it makes
// one 56-byte block and copies no path, and the side it does not change is
// shared as it is. An edit that leaves more than one piece on a side of the
// gap puts the others into the tree in one splice. A gap move that passes
// no piece keeps the edges; any other move puts them back into the tree:
// one that passes at most 16 pieces joins them as the move on the whole
// tree would and splices the edges and the joined pieces in at once, a
// longer one splices the edges in first and then moves as over a tree
// without edges.
//
// Costs: a gap move is one descent plus one splice per run of joins it
// makes (one splice for all of a short move from a buffer with edges); a
// move that joins nothing and starts without edges builds no node.
// textLength, the gap edges and the line queries read the tree's cached
// sums. Every operation returns a new buffer that shares all the nodes and
// slices it did not rebuild.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modal/base/list.hpp"
#include "modal/buffer/piece.hpp"
#include "modal/buffer/piece_seq.hpp"

namespace modal {

struct TextBuffer {
  /// Number of line breaks (by the vectors) before the gap.
  int32_t gapLine = 0;
  /// Position of the gap, in bytes from the start of the text.
  int32_t gapIdx = 0;
  /// The text from the gap to its end, in text order; the head starts at
  /// gapIdx. Each piece carries its own line breaks.
  PieceSeq rightPieces;
  /// The text before the gap, nearest first: the head ends at gapIdx.
  /// Each piece carries its own line breaks.
  PieceSeq leftPieces;
};

/// The text as its only piece, breaks computed, gap at 0. The empty string
/// gives one empty piece. Raises SizeError above 2147483647 bytes.
TextBuffer fromString(std::string text);

/// The pieces, in text order, all right of the gap at 0; `breaks[i]` belongs
/// to `pieces[i]` and is taken unchecked. Raises SubscriptError when the two
/// lists differ in length (a piece without its vector, or the reverse).
TextBuffer fromPieces(const std::vector<std::string>& pieces,
                      const std::vector<LineBreaks>& breaks);

/// The pieces, in text order, all right of the gap at 0.
TextBuffer fromPieces(const PieceSeq& pieces);
/// The pieces of a list, in text order, all right of the gap at 0.
TextBuffer fromPieces(const List<Piece>& pieces);

/// The same text with the gap moved towards character index `target`,
/// joining the pieces it passes where the join rule allows. After a move to
/// the left, gapIdx <= target < gapIdx + length(right head); after a move to
/// the right or none, gapIdx <= target <= gapIdx + length(right head); a
/// target beyond the text leaves the gap at the end, a negative one at 0.
/// Raises OverflowError when a position sum overflows.
TextBuffer moveGapToIdx(const TextBuffer& buffer, int32_t target);

/// The same text with the gap moved towards line `line` (counted by the
/// vectors, from 0): after a move left gapLine <= line < gapLine + count(head
/// breaks); after a move right gapLine < line <= gapLine + count(head breaks)
/// unless the right side ran out.
TextBuffer moveGapToLine(const TextBuffer& buffer, int32_t line);

/// The left side `left` (nearest first) with `piece`, which follows its head
/// in the text, put in front: joined with the head when canJoinPieces allows,
/// as a new element otherwise.
PieceSeq pushJoinedLeft(const PieceSeq& left, const Piece& piece);

/// The same text with every right piece moved to the left side in text
/// order, joined where the rule allows: the gap ends at the end of the text.
TextBuffer moveGapToEnd(const TextBuffer& buffer);

// The edges of the gap. These are the only operations, beside the gap moves
// and deleteRange, that make a buffer with other pieces: editing is built on
// them. None of them joins pieces or moves the gap over text; each costs at
// most O(log pieces) and shares everything else, and one that leaves at
// most one piece on each side of the gap where it changed them costs O(1)
// (the new pieces become the edges).

/// The piece that ends at the gap, or null when the left side is empty. The
/// pointer lives as long as `buffer` and is not given up (moved from): an
/// edit of a state given up may grow that piece in place.
const Piece* pieceBeforeGap(const TextBuffer& buffer) noexcept;
/// The piece that starts at the gap, or null when the right side is empty.
const Piece* pieceAfterGap(const TextBuffer& buffer) noexcept;
/// The text with `piece` inserted at the gap as a piece of its own, which
/// ends at the new gap: gapIdx and gapLine grow by its length and break
/// count. Raises OverflowError when they overflow.
TextBuffer pushBeforeGap(const TextBuffer& buffer, Piece piece);
/// The text with `piece` inserted at the gap as a piece of its own, which
/// starts at the gap; the gap stays.
TextBuffer pushAfterGap(const TextBuffer& buffer, Piece piece);
/// The text without the piece that ends at the gap; the gap moves back by
/// its length. Raises SubscriptError when there is none.
TextBuffer dropBeforeGap(const TextBuffer& buffer);
/// The text without the piece that starts at the gap. Raises SubscriptError
/// when there is none.
TextBuffer dropAfterGap(const TextBuffer& buffer);
/// The text with the piece that ends at the gap replaced by `piece`, which
/// ends at the gap: one change where a drop and a push make two. Raises
/// SubscriptError when there is none, OverflowError when gapIdx or gapLine
/// overflow.
TextBuffer replaceBeforeGap(const TextBuffer& buffer, Piece piece);
/// The text with the piece that starts at the gap replaced by `pieces`, the
/// first `before` of them before the gap (gapIdx and gapLine grow by them),
/// the rest after it. Raises SubscriptError when there is no such piece or
/// `before` is outside 0 .. pieces.size(), OverflowError when gapIdx or
/// gapLine overflow.
TextBuffer replaceAfterGap(const TextBuffer& buffer, const std::vector<Piece>& pieces,
                           int32_t before);

/// Calls f(std::string_view) with the bytes of every non-empty piece, in
/// text order, without copying. The views live as long as `buffer`.
template <class F>
void forEachChunk(const TextBuffer& buffer, F f);

/// The text's length: gapIdx plus the lengths of the right pieces (from the
/// tree's cached sums); raises OverflowError past int32_t.
int32_t textLength(const TextBuffer& buffer);

// Diagnostics. These serve library users as well as the tests: a program
// that assembles buffers field by field or from its own pieces can check
// them, and one that keeps long histories can watch how fragmented a text
// has become.

/// The whole text as one string.
std::string textOf(const TextBuffer& buffer);

/// The line breaks the vectors record, as positions in the whole text.
std::vector<int32_t> recordedBreaks(const TextBuffer& buffer);

/// The number of pieces on both sides.
int32_t pieceCount(const TextBuffer& buffer);

/// Checks invariant 2 (and that the sums do not overflow) and that every
/// vector is strictly ascending and inside its piece; raises FailError naming
/// the broken rule. O(pieces + breaks).
void checkInvariants(const TextBuffer& buffer);

namespace detail {
// The left pieces in text order (the side holds them nearest first).
std::vector<const Piece*> leftInTextOrder(const TextBuffer& buffer);

// A buffer of the one-tree form taken apart: the tree, its left run [0, a)
// and right run [b, n), and the edges (null when absent). The text is the
// tree's pieces [0, a), the left edge, the right edge, then the pieces
// [b, n); the pieces [a, b) are not part of it (edits at the gap replaced
// them, and the next gap move splices the edges in their place).
struct GapForm {
  const TreeNode* root = nullptr;
  int32_t a = 0;
  int32_t b = 0;
  const Piece* left = nullptr;
  const Piece* right = nullptr;
  /// True when the sides are exactly the two runs: no edge, nothing left out.
  bool plain() const noexcept { return a == b && left == nullptr && right == nullptr; }
};
// True when both sides are runs of one tree around the gap, each with at
// most its first edge: fills `form`.
bool gapFormOf(const TextBuffer& buffer, GapForm& form) noexcept;
// The sums of the left run (the tree's pieces [0, g.a)) as the buffer's
// gapIdx and gapLine give them, less the left edge's, with no descent.
// False when they lie outside what the run could hold; a claim inside that
// range may still be wrong on a buffer put together by hand, which a search
// of the left run tells (it finds a piece past the run).
// Inline: a cursor on a buffer with edges asks it first.
inline bool claimedRunSums(const TextBuffer& buffer, const GapForm& g, Sums& out) noexcept {
  out = Sums{buffer.gapIdx, buffer.gapLine};
  if (g.left != nullptr) {
    out.length -= g.left->text.length();
    out.breaks -= g.left->breaks.count();
  }
  if (g.a == 0) return out.length == 0 && out.breaks == 0;
  return out.length >= 0 && out.length <= g.root->length && out.breaks >= 0 &&
         out.breaks <= g.root->breaks;
}
// True when the buffer has the one-tree form (gapFormOf succeeds).
bool isOneTree(const TextBuffer& buffer) noexcept;

// The buffer's pieces as one tree in text order, with the number of left
// pieces: the buffer's own tree when its sides are exactly two runs of it,
// the edges spliced into it when it has the one-tree form (O(log pieces)),
// else a new one (O(pieces)).
struct Fused {
  TreeRef root;
  int32_t gap = 0;
};
Fused fused(const TextBuffer& buffer);
// The buffer whose pieces are `root`'s, the first `gap` of them left.
TextBuffer bufferOf(const TreeRef& root, int32_t gap, int32_t gapIdx, int32_t gapLine);
// replaceAfterGap with the pieces `pieces[0 .. m)`.
TextBuffer replaceAfterGap(const TextBuffer& buffer, const Piece* pieces, int32_t m,
                           int32_t before);
// moveGapToIdx(buffer, target) with `found` what its search for the target
// finds, as detail::movePlaceOf gives it for a cursor on `buffer` at
// target (for a move towards target), so that the move does not search.
TextBuffer moveGapToIdxAt(const TextBuffer& buffer, int32_t target, const Place& found);
// insertText's work for an idx away from the gap, in one change: the gap
// moved to idx as moveGapToIdx moves it, the piece that holds idx cut
// there, and `text` put before the gap as insertText puts it there
// (appended to the storage of the piece before it where that allows, see
// Str::extended; its breaks computed as fromString computes them). The
// pieces the move passes and the new ones go into the tree in one splice,
// where the move and the insertion made one each. Nothing (and nothing
// claimed) when the buffer has no one-tree form, the move passes more than
// 16 pieces, a piece next to the new gap is empty, or a "\n" right after
// idx would change from break to none or back: the caller then moves, cuts
// and inserts step by step.
std::optional<TextBuffer> insertAway(const TextBuffer& buffer, int32_t idx, std::string_view text);
// insertAway with the `count` bytes from idx erased first, as eraseText
// then insertText make it, in the same one splice. Nothing also when those
// bytes do not lie inside the piece that holds idx with some of it left
// after them, or when the erasure would change whether a "\n" after them
// is a break (the steps then cut that "\n" into a piece of its own).
std::optional<TextBuffer> replaceAway(const TextBuffer& buffer, int32_t idx, int32_t count,
                                      std::string_view text);
}  // namespace detail

template <class F>
void forEachChunk(const TextBuffer& buffer, F f) {
  // Reading the left side in reverse is its text order; nothing is copied.
  for (const Piece& p : buffer.leftPieces.reverse()) {
    if (!p.text.empty()) f(p.text.view());
  }
  for (const Piece& p : buffer.rightPieces) {
    if (!p.text.empty()) f(p.text.view());
  }
}

}  // namespace modal
