#include "modal/buffer/text_cursor.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "modal/base/checked.hpp"

namespace modal {

// Offsets stay within [0, length) of their piece and piece starts within the
// text, whose length the walks check as they sum it; so the offset
// arithmetic below cannot overflow and is left unchecked on the hot paths.
// Only position_, which callers may move anywhere, goes through the checked
// operations.

TextCursor::TextCursor(const TextBuffer& buffer, int32_t position) : position_(position) {
  detail::GapForm g;
  if (!detail::gapFormOf(buffer, g)) {
    detail::Fused f = detail::fused(buffer);
    owned_ = std::move(f.root);
    gap_ = f.gap;
    root_ = owned_.get();
    slots_ = owned_.pieces();
    anchor(root_ == nullptr ? 0 : root_->length);
    return;
  }
  root_ = g.root;
  const int32_t n = root_ == nullptr ? 0 : root_->pieces;
  const int64_t treeBytes = root_ == nullptr ? 0 : root_->length;
  gap_ = g.a;
  slots_ = n;
  if (g.plain()) {
    anchor(treeBytes);
    return;
  }
  if (g.left != nullptr) edge_[edges_++] = g.left;
  if (g.right != nullptr) edge_[edges_++] = g.right;
  edgeSlot_ = g.a;
  skip_ = g.b - g.a;
  gap_ = g.a + (g.left != nullptr ? 1 : 0);
  slots_ = g.a + edges_ + (n - g.b);
  left_ = &buffer.leftPieces;
  // The sums before the left edge from gapIdx and gapLine, with no descent;
  // on a buffer put together by hand whose claim is wrong, the descent tells
  // the two apart when it finds a piece that the claim would not, and the
  // tree's own sums are read instead.
  detail::Sums claimed;
  if (detail::claimedRunSums(buffer, g, claimed) && anchorAroundEdges(g, claimed, treeBytes)) {
    return;
  }
  anchorAroundEdges(g, g.a == 0 ? detail::Sums{} : detail::sumsBefore(root_, g.a), treeBytes);
}

void TextCursor::anchor(int64_t total) {
  if (total <= 0) return;  // the text is empty
  // The byte to anchor on: the one at position, or the nearest end byte.
  const int64_t target = position_ < 0 ? 0 : std::min<int64_t>(position_, total - 1);
  detail::Sums start;
  index_ = descendToByte(walk_, target, start);
  piece_ = &walk_.spot.leaf->pieceArray()[index_ - walk_.spot.first];
  setAnchor(target, start);
}

bool TextCursor::anchorAroundEdges(const detail::GapForm& g, detail::Sums edgeStart,
                                   int64_t treeBytes) {
  detail::Sums afterEdges = edgeStart;
  for (int32_t e = 0; e < edges_; ++e) {
    afterEdges.length += edge_[e]->text.length();
    afterEdges.breaks += edge_[e]->breaks.count();
  }
  // The shift from a tree position after the edges to a text position.
  detail::Sums shift;
  int64_t total = afterEdges.length;
  if (std::max(position_, 0) >= total) {
    // Past the edges: the text goes on after them (on the left run or an
    // edge, it is at least that long and the pieces after need no descent).
    const detail::Sums atB = g.b == g.a             ? edgeStart
                             : g.b == root_->pieces ? detail::Sums{treeBytes, root_->breaks}
                                                    : detail::sumsBefore(root_, g.b);
    shift = detail::Sums{afterEdges.length - atB.length, afterEdges.breaks - atB.breaks};
    total = treeBytes + shift.length;
  }
  if (total <= 0) return true;  // the text is empty
  const int64_t target = position_ < 0 ? 0 : std::min<int64_t>(position_, total - 1);
  detail::Sums start;
  if (target < edgeStart.length) {
    const int32_t i = descendToByte(walk_, target, start);
    if (i >= g.a) return false;  // the left run holds fewer bytes than claimed
    index_ = i;
    piece_ = &walk_.spot.leaf->pieceArray()[i - walk_.spot.first];
  } else if (target < afterEdges.length) {
    // On an edge: the first one whose bytes reach the target.
    start = edgeStart;
    int32_t e = 0;
    while (start.length + edge_[e]->text.length() <= target) {
      start.length += edge_[e]->text.length();
      start.breaks += edge_[e++]->breaks.count();
    }
    piece_ = edge_[e];
    index_ = edgeSlot_ + e;
  } else {
    const int32_t i = descendToByte(walk_, target - shift.length, start);
    piece_ = &walk_.spot.leaf->pieceArray()[i - walk_.spot.first];
    index_ = i - skip_ + edges_;
    start.length += shift.length;
    start.breaks += shift.breaks;
  }
  setAnchor(target, start);
  return true;
}

void TextCursor::setAnchor(int64_t target, detail::Sums start) {
  // The piece's end is summed on the way to it: it must fit.
  addChecked(static_cast<int32_t>(start.length), piece_->text.length());
  start_ = static_cast<int32_t>(start.length);
  offset_ = static_cast<int32_t>(target - start.length);
  overshoot_ = static_cast<int64_t>(position_) - target;
  hasAnchor_ = true;
  linesBefore_ = start.breaks;
  linesSlot_ = index_;
}

bool detail::movePlaceOf(const TextCursor& t, bool toLeft, Place& out) noexcept {
  if (!t.valid() || t.owned_.get() != nullptr || t.index_ != t.linesSlot_) return false;
  // A move right looks for the first piece that reaches the target: on the
  // first byte of a piece, that is an earlier one.
  if (!toLeft && t.offset_ == 0) return false;
  out.index = t.index_;
  out.before = Sums{t.start_, t.linesBefore_};
  // The leaf, as the tree's own search gives it, for a buffer without edges.
  out.spot = t.edges_ + t.skip_ == 0 ? t.walk_.spot : LeafSpot{};
  return true;
}

namespace {

// Pieces whose storages lie apart cost a scan a miss to memory at the start
// of each: the hardware sees no stream across them. A piece's bytes lie in
// its storage's own block, at an address that the leaf's array gives
// without a load (see SharedBlock), so a walk asks for the bytes of the
// pieces ahead of it, across leaves too, until kAheadBytes bytes beyond the
// anchor's piece are asked for (at most kAheadPieces pieces in one step):
// its first step asks for all of them, each later step for what came into
// reach. Of a longer piece only the kFetchBytes nearest the walk are asked
// for; the hardware follows the stream from there. For the same reason a
// piece is not asked for whose bytes go on from those of a piece before it
// longer than kFetchBytes (slices of one storage in order): asking for what
// the hardware streams already got in its way (`$` over the edited text's
// slices went from about 0.9 to 0.7 of memchr), while over slices of 1 KiB it
// helps (`j` from 0.55 to 0.65). Asking for 16 KiB rather than 8 KiB
// ahead took `j` over 1 KiB pieces from 0.45-0.59 to 0.53-0.70 of memchr;
// further ahead, or asking for fewer lines of each piece, or into a farther
// cache level, did not help: over pieces whose storages lie in random order
// the scan is then bound by the misses the core can have in flight.
constexpr int64_t kAheadBytes = 16 << 10;
constexpr int32_t kAheadPieces = 32;
constexpr std::size_t kFetchBytes = 1024;
constexpr std::size_t kLine = 64;
// findForward reads the pieces kRing ahead of the one it scans from a ring
// of their addresses, filled by one walk of the tree, and asks for their
// bytes as they come in: the loop then runs as over an array. Over pieces
// whose storages lie apart, `$` went from 0.48-0.51 to 0.63-0.73 of memchr
// (a second walk ahead of the cursor's own, for the bytes, cost that).
constexpr int32_t kRing = 16;

// Leaves lie wherever the node cache had blocks, so a walk asks for the
// leaf after the one it steps onto, whose address the parent holds: its
// header and pieces are then at hand when the walk gets there.
void prefetchLeaf(const detail::TreeNode* leaf) noexcept {
  const char* const first = reinterpret_cast<const char*>(leaf);
  // Reading the leaf's count would wait for the very miss asked for.
  constexpr std::size_t bytes = sizeof(detail::TreeNode) + detail::kLeafMax * sizeof(Piece);
  for (std::size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(first + at);
}

const detail::TreeNode* lastChild(const detail::TreeNode* node) noexcept {
  return node->children()[node->count - 1];
}

}  // namespace

// A descent from the root to the leaf that holds piece `target` (byBytes
// false) or byte `target` (byBytes true), which `walk` gets with the leaf's
// parent and the parent's parent; returns the sums before the leaf.
detail::Sums TextCursor::descendBy(LeafWalk& walk, int64_t target, bool byBytes) const noexcept {
  const detail::TreeNode* node = root_;
  const detail::TreeNode* parent = nullptr;
  const detail::TreeNode* grand = nullptr;
  int32_t first = 0;
  int32_t k = 0;
  int32_t parentChild = 0;
  detail::Sums before;
  while (node->height > 0) {
    grand = parent;
    parentChild = k;
    k = 0;
    for (; k + 1 < node->count; ++k) {
      const detail::TreeNode* kid = node->children()[k];
      if (byBytes ? before.length + kid->length > target : target < first + kid->pieces) break;
      before.length += kid->length;
      before.breaks += kid->breaks;
      first += kid->pieces;
    }
    parent = node;
    node = node->children()[k];
  }
  walk = LeafWalk{detail::LeafSpot{node, first}, parent, k, grand, parentChild};
  return before;
}

void TextCursor::descend(LeafWalk& walk, int32_t i) const noexcept {
  descendBy(walk, i, false);
}

// The piece that holds byte `target` (0 <= target < root_->length), moving
// `walk` to its leaf as descend does; `start` gets the sums before it.
int32_t TextCursor::descendToByte(LeafWalk& walk, int64_t target,
                                  detail::Sums& start) const noexcept {
  detail::Sums before = descendBy(walk, target, true);
  const detail::TreeNode* leaf = walk.spot.leaf;
  const Piece* p = leaf->pieceArray();
  int32_t i = 0;
  while (i + 1 < leaf->count && before.length + p[i].text.length() <= target) {
    before.length += p[i].text.length();
    before.breaks += p[i++].breaks.count();
  }
  start = before;
  return walk.spot.first + i;
}

// Piece i (0 <= i < pieces), moving `walk` to its leaf: through the parent
// when that leaf is a neighbour of walk's, through the parent's parent when
// it is the first (last) leaf of the parent after (before) walk's, by a
// descent otherwise.
const Piece& TextCursor::pieceAway(LeafWalk& walk, int32_t i) const noexcept {
  detail::LeafSpot& s = walk.spot;
  if (s.leaf == nullptr) {
    descend(walk, i);
  } else if (i < s.first || i >= s.first + s.leaf->count) {
    const detail::TreeNode* p = walk.parent;
    const detail::TreeNode* g = walk.grand;
    const int32_t end = s.first + s.leaf->count;
    if (p != nullptr && i >= end && walk.child + 1 < p->count &&
        i < end + p->children()[walk.child + 1]->pieces) {
      s = detail::LeafSpot{p->children()[++walk.child], end};
      if (walk.child + 1 < p->count) prefetchLeaf(p->children()[walk.child + 1]);
    } else if (p != nullptr && i < s.first && walk.child > 0 &&
               i >= s.first - p->children()[walk.child - 1]->pieces) {
      const detail::TreeNode* before = p->children()[--walk.child];
      s = detail::LeafSpot{before, s.first - before->pieces};
      if (walk.child > 0) prefetchLeaf(p->children()[walk.child - 1]);
    } else if (g != nullptr && i >= end && walk.child + 1 == p->count &&
               walk.parentChild + 1 < g->count &&
               i < end + g->children()[walk.parentChild + 1]->children()[0]->pieces) {
      walk.parent = p = g->children()[++walk.parentChild];
      walk.child = 0;
      s = detail::LeafSpot{p->children()[0], end};
      if (p->count > 1) prefetchLeaf(p->children()[1]);
    } else if (g != nullptr && i < s.first && walk.child == 0 && walk.parentChild > 0 &&
               i >= s.first - lastChild(g->children()[walk.parentChild - 1])->pieces) {
      walk.parent = p = g->children()[--walk.parentChild];
      walk.child = p->count - 1;
      const detail::TreeNode* before = p->children()[walk.child];
      s = detail::LeafSpot{before, s.first - before->pieces};
      if (walk.child > 0) prefetchLeaf(p->children()[walk.child - 1]);
    } else {
      descend(walk, i);
    }
  }
  return s.leaf->pieceArray()[i - s.first];
}

// Asks for the bytes ahead of the anchor, piece i, just stepped onto (see
// kAheadBytes).
void TextCursor::prefetchAhead(int32_t i, int32_t direction) noexcept {
  const std::string_view anchor = piece_->text.view();
  if (direction == fetchDirection_ && (fetched_ - i) * direction >= 0) {
    // Piece i was asked for: the window now starts after it.
    aheadBytes_ -= static_cast<int64_t>(anchor.size());
  } else {
    // A new window: its walk starts from the anchor's leaf, not the root.
    fetchWalk_ = walk_;
    fetched_ = i;
    aheadBytes_ = 0;
    fetchEdge_ = direction > 0 ? anchor.data() + anchor.size() : anchor.data();
    fetchLength_ = static_cast<int32_t>(anchor.size());
    fetchDirection_ = static_cast<int8_t>(direction);
  }
  int32_t passed = 0;
  for (int64_t j = fetched_ + direction;
       aheadBytes_ < kAheadBytes && passed < kAheadPieces && j >= 0 && j < slots_;
       j += direction, ++passed) {
    const std::string_view bytes = slotPiece(static_cast<int32_t>(j), fetchWalk_).text.view();
    fetched_ = j;
    aheadBytes_ += static_cast<int64_t>(bytes.size());
    if (bytes.empty()) continue;
    // Bytes that go on from those of a longer piece before them are a
    // stream that the hardware follows already.
    const bool streams =
        (direction > 0 ? bytes.data() : bytes.data() + bytes.size()) == fetchEdge_ &&
        static_cast<std::size_t>(fetchLength_) > kFetchBytes;
    fetchEdge_ = direction > 0 ? bytes.data() + bytes.size() : bytes.data();
    fetchLength_ = static_cast<int32_t>(bytes.size());
    if (streams) continue;
    // The prefetches stay in this loop: a function that only prefetches
    // counts for the compiler as one without effects, and its calls go.
    const std::size_t n = std::min(bytes.size(), kFetchBytes);
    const char* first = direction > 0 ? bytes.data() : bytes.data() + bytes.size() - n;
    // One address in each line of first[0 .. n), and the last byte's line.
    for (std::size_t at = 0; at < n; at += kLine) __builtin_prefetch(first + at);
    __builtin_prefetch(first + n - 1);
  }
}

// Moves the anchor to the first byte of the next non-empty piece; false at
// the end (the anchor then stays).
bool TextCursor::stepForwardPiece() {
  LeafWalk walk = walk_;
  int32_t start = addChecked(start_, piece_->text.length());
  for (int32_t i = index_ + 1; i < slots_; ++i) {
    const Piece& p = slotPiece(i, walk);
    if (p.text.empty()) continue;
    walk_ = walk;
    piece_ = &p;
    index_ = i;
    start_ = start;
    offset_ = 0;
    prefetchAhead(i, 1);
    return true;
  }
  return false;
}

// Moves the anchor to the last byte of the previous non-empty piece; false
// at the start (the anchor then stays).
bool TextCursor::stepBackwardPiece() {
  LeafWalk walk = walk_;
  for (int32_t i = index_ - 1; i >= 0; --i) {
    const Piece& p = slotPiece(i, walk);
    if (p.text.empty()) continue;
    walk_ = walk;
    piece_ = &p;
    index_ = i;
    start_ -= p.text.length();
    offset_ = p.text.length() - 1;
    prefetchAhead(i, -1);
    return true;
  }
  return false;
}

void TextCursor::next() {
  position_ = addChecked(position_, 1);
  if (!hasAnchor_) return;
  if (overshoot_ != 0) {
    ++overshoot_;
    return;
  }
  if (offset_ + 1 < (*piece_).text.length()) {
    ++offset_;
  } else if (!stepForwardPiece()) {
    overshoot_ = 1;
  }
}

void TextCursor::prev() {
  position_ = subChecked(position_, 1);
  if (!hasAnchor_) return;
  if (overshoot_ != 0) {
    --overshoot_;
    return;
  }
  if (offset_ > 0) {
    --offset_;
  } else if (!stepBackwardPiece()) {
    overshoot_ = -1;
  }
}

void TextCursor::advanceAcross(int32_t k) {
  if (k < 0) throwSubscript();
  position_ = addChecked(position_, k);
  if (!hasAnchor_) return;
  int64_t rest = k;
  if (overshoot_ < 0) {
    const int64_t back = -overshoot_;
    if (rest < back) {
      overshoot_ += rest;
      return;
    }
    rest -= back;
    overshoot_ = 0;
  }
  if (overshoot_ > 0) {
    overshoot_ += rest;
    return;
  }
  while (rest > 0) {
    const int64_t left = (*piece_).text.length() - offset_ - 1;  // bytes after the anchor
    if (rest <= left) {
      offset_ += static_cast<int32_t>(rest);
      return;
    }
    rest -= left;
    offset_ += static_cast<int32_t>(left);
    if (!stepForwardPiece()) {
      overshoot_ = rest;
      return;
    }
    --rest;
  }
}

void TextCursor::retreatAcross(int32_t k) {
  if (k < 0) throwSubscript();
  position_ = subChecked(position_, k);
  if (!hasAnchor_) return;
  int64_t rest = k;
  if (overshoot_ > 0) {
    if (rest < overshoot_) {
      overshoot_ -= rest;
      return;
    }
    rest -= overshoot_;
    overshoot_ = 0;
  }
  if (overshoot_ < 0) {
    overshoot_ -= rest;
    return;
  }
  while (rest > 0) {
    if (rest <= offset_) {
      offset_ -= static_cast<int32_t>(rest);
      return;
    }
    rest -= offset_;
    offset_ = 0;
    if (!stepBackwardPiece()) {
      overshoot_ = -rest;
      return;
    }
    --rest;
  }
}

void TextCursor::toNextPiece() {
  if (!valid()) throwSubscript();
  const int32_t rest = (*piece_).text.length() - offset_;  // >= 1: the anchor's byte and after
  position_ = addChecked(position_, rest);
  offset_ += rest - 1;  // the anchor on the piece's last byte, then one step on
  if (!stepForwardPiece()) overshoot_ = 1;
}

bool TextCursor::findForward(unsigned char ch, int64_t limit) {
  if (limit <= 0 || !valid()) return false;
  {
    std::string_view v = ahead();
    const bool clipped = static_cast<int64_t>(v.size()) > limit;
    if (clipped) v = v.substr(0, static_cast<std::size_t>(limit));
    if (const void* hit = std::memchr(v.data(), ch, v.size())) {
      advance(static_cast<int32_t>(static_cast<const char*>(hit) - v.data()));
      return true;
    }
    if (clipped) {
      advance(static_cast<int32_t>(v.size()));
      return false;
    }
    limit -= static_cast<int64_t>(v.size());
  }
  // The slots after the anchor's, read through a ring of the next kRing
  // pieces, each asked for as it comes in: one walk, as over an array.
  const Piece* ring[kRing];
  LeafWalk fill = walk_;
  int32_t fillNext = index_ + 1;  // the first slot not in the ring yet
  const char* edge = nullptr;     // where the bytes of the last piece asked for end
  std::size_t edgeLength = 0;
  const auto take = [&] {
    const Piece& p = slotPiece(fillNext, fill);
    ring[fillNext % kRing] = &p;
    ++fillNext;
    const std::string_view b = p.text.view();
    if (b.empty()) return;
    const bool streams = b.data() == edge && edgeLength > kFetchBytes;
    edge = b.data() + b.size();
    edgeLength = b.size();
    if (streams) return;
    const std::size_t n = std::min(b.size(), kFetchBytes);
    for (std::size_t at = 0; at < n; at += kLine) __builtin_prefetch(b.data() + at);
    __builtin_prefetch(b.data() + n - 1);
  };
  while (fillNext < slots_ && fillNext <= index_ + kRing) take();
  int64_t pos = int64_t{start_} + piece_->text.length();  // where slot s starts
  // Each piece's end is summed on the way past it, as the steps do: it must fit.
  if (pos > std::numeric_limits<int32_t>::max()) throwOverflow();
  int32_t last = index_;  // the last non-empty slot passed
  int64_t lastStart = start_;
  for (int32_t s = index_ + 1; s < slots_; ++s) {
    const Piece& p = *ring[s % kRing];
    if (fillNext < slots_) take();
    const std::string_view v = p.text.view();
    if (v.empty()) continue;
    const auto size = static_cast<int64_t>(v.size());
    const std::size_t look = static_cast<std::size_t>(std::min(size, limit));
    const void* hit = std::memchr(v.data(), ch, look);
    if (hit != nullptr || size > limit) {
      // The cursor on piece s, at the hit or where the limit ends.
      const int64_t o = hit != nullptr ? static_cast<const char*>(hit) - v.data() : limit;
      walk_ = fill;
      piece_ = &slotPiece(s, walk_);
      index_ = s;
      start_ = static_cast<int32_t>(pos);
      offset_ = static_cast<int32_t>(o);
      position_ = addChecked(start_, offset_);
      fetchDirection_ = 0;
      return hit != nullptr;
    }
    limit -= size;
    last = s;
    lastStart = pos;
    pos += size;
    if (pos > std::numeric_limits<int32_t>::max()) throwOverflow();
    if (limit == 0) break;
  }
  // On the last byte of the last piece passed, then one step on: onto the
  // next non-empty piece, or to the end.
  walk_ = fill;
  piece_ = &slotPiece(last, walk_);
  index_ = last;
  start_ = static_cast<int32_t>(lastStart);
  offset_ = piece_->text.length() - 1;
  position_ = addChecked(start_, offset_);
  fetchDirection_ = 0;
  next();
  return false;
}

const Piece& TextCursor::piece() const {
  if (!valid()) throwSubscript();
  return *piece_;
}

int32_t TextCursor::offset() const {
  if (!valid()) throwSubscript();
  return offset_;
}

PieceSeq TextCursor::piecesBefore() const {
  if (!valid()) throwSubscript();
  detail::TreeRef root = detail::TreeRef::share(root_);
  if (edges_ + skip_ > 0) {
    // Before the edges the pieces are a run of the tree; before the right
    // edge they are the buffer's left side; past the edges the cursor puts
    // them into one tree, as a gap move would (O(log pieces)).
    if (index_ <= edgeSlot_) return PieceSeq(root, 0, index_, true);
    if (index_ < edgeSlot_ + edges_) return *left_;  // the right edge, after the left one
    Piece edges[2];
    for (int32_t e = 0; e < edges_; ++e) edges[e] = *edge_[e];
    root = detail::spliceTree(root, edgeSlot_, edgeSlot_ + skip_, edges, edges_);
  }
  if (index_ <= gap_ || !detail::anyEmptyPiece(root.get(), gap_, index_)) {
    return PieceSeq(root, 0, index_, true);
  }
  // Empty right pieces before this one hold no byte and no break; the
  // sequence leaves them out, as a walk from the gap passes them.
  std::vector<Piece> pieces;
  for (int32_t i = 0; i < index_; ++i) {
    const Piece& p = detail::pieceAt(root.get(), i);
    if (i < gap_ || !p.text.empty()) pieces.push_back(p);
  }
  const auto n = static_cast<int32_t>(pieces.size());
  return PieceSeq(detail::buildTree(pieces.data(), n), 0, n, true);
}

unsigned char charAt(const TextBuffer& buffer, int32_t i) {
  return TextCursor(buffer, i).get();
}

}  // namespace modal
