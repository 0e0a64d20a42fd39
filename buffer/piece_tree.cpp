#include "modal/buffer/piece_tree.hpp"

#include <algorithm>
#include <new>
#include <type_traits>

#include "modal/base/node_pool.hpp"
#include "modal/base/shared.hpp"

namespace modal::detail {

namespace {

static_assert(std::is_nothrow_copy_constructible_v<Piece>);
// An edge block fits the allocator's 64-byte blocks, as a bare Piece with a
// count does: the tree reference it holds costs no memory.
static_assert(sizeof(EdgeBlock) <= 56);
// PieceSeq tags the low two bits of its pointers to nodes and edge blocks.
static_assert(alignof(EdgeBlock) >= 4 && alignof(TreeNode) >= 4);
static_assert(alignof(Piece) <= alignof(TreeNode) && alignof(TreeNode*) <= alignof(TreeNode));

constexpr int32_t kLeafMin = kLeafMax / 2;
// A tree built at once fills its nodes to one element below the maximum:
// the first piece put into a full node splits it and copies its parent in
// full, and in a tree of full nodes that happens on every level.
constexpr int32_t kLeafFill = kLeafMax - 1;
constexpr int32_t kInnerFill = kInnerMax - 1;
static_assert(kLeafFill > kLeafMin && kInnerFill > kInnerMax / 2);
// Room for the elements that one step gathers before it cuts them into
// nodes: two full nodes and a full one more (a splice in the tree keeps at
// most two leaves' worth of pieces, and a level at most 16 children).
constexpr int32_t kGather = 3 * std::max(kLeafMax, kInnerMax);

// The bytes of one child pointer of an inner node.
constexpr std::size_t kChildBytes = sizeof(TreeNode*);  // NOLINT(bugprone-sizeof-expression)

// Blocks of nodes come from per-thread pools, one per size (leaves and inner
// nodes of each element count): an edit frees and makes one node per level,
// which the general allocator makes dearer than the copy itself.
template <int32_t Count, bool Leaf>
using NodeBlocks = NodePool<sizeof(TreeNode) + Count*(Leaf ? sizeof(Piece) : kChildBytes)>;

template <bool Leaf, int32_t... Counts>
void* takeBlock(int32_t count, std::integer_sequence<int32_t, Counts...> /*counts*/) {
  void* block = nullptr;
  (void)((count == Counts + 1 ? (block = NodeBlocks<Counts + 1, Leaf>::take(), true) : false) ||
         ...);
  return block;
}

template <bool Leaf, int32_t... Counts>
void giveBlock(void* block, int32_t count,
               std::integer_sequence<int32_t, Counts...> /*counts*/) noexcept {
  (void)((count == Counts + 1 ? (NodeBlocks<Counts + 1, Leaf>::give(block), true) : false) || ...);
}

template <bool Leaf, int32_t... Counts>
void releaseBlocks(std::integer_sequence<int32_t, Counts...> /*counts*/) noexcept {
  (NodeBlocks<Counts + 1, Leaf>::release(), ...);
}

// A block for a node of `count` elements.
void* takeNodeBlock(int32_t count, bool leaf) {
  return leaf ? takeBlock<true>(count, std::make_integer_sequence<int32_t, kLeafMax>())
              : takeBlock<false>(count, std::make_integer_sequence<int32_t, kInnerMax>());
}

void freeBlock(TreeNode* node) noexcept {
  const bool leaf = node->height == 0;
  const int32_t count = node->count;
  if (leaf) {
    Piece* p = node->pieceArray();
    for (int32_t i = 0; i < count; ++i) p[i].~Piece();
  }
  node->~TreeNode();
  if (leaf) {
    giveBlock<true>(node, count, std::make_integer_sequence<int32_t, kLeafMax>());
  } else {
    giveBlock<false>(node, count, std::make_integer_sequence<int32_t, kInnerMax>());
  }
}

// A leaf of copies of *items[0 .. n) (1 <= n <= kLeafMax); the items
// [takeFrom, takeTo) are the caller's own and moved from instead.
TreeNode* makeLeaf(const Piece* const* items, int32_t n, int32_t takeFrom = 0, int32_t takeTo = 0) {
  void* block = takeNodeBlock(n, true);
  auto* node = ::new (block) TreeNode();
  node->height = 0;
  node->count = static_cast<uint8_t>(n);
  Piece* out = node->pieceArray();
  int64_t length = 0;
  int64_t breaks = 0;
  bool joinable = false;
  bool hasEmpty = false;
  for (int32_t i = 0; i < n; ++i) {
    if (i >= takeFrom && i < takeTo) {
      ::new (static_cast<void*>(out + i)) Piece(std::move(*const_cast<Piece*>(items[i])));
    } else {
      ::new (static_cast<void*>(out + i)) Piece(*items[i]);
    }
    hasEmpty = hasEmpty || out[i].text.empty();
    length += out[i].text.length();
    breaks += out[i].breaks.count();
    if (i > 0 && !joinable) joinable = joinableSizes(sizeOf(out[i - 1]), sizeOf(out[i]));
  }
  node->pieces = n;
  node->length = length;
  node->breaks = breaks;
  node->joinable = joinable;
  node->hasEmpty = hasEmpty;
  node->first = sizeOf(out[0]);
  node->last = sizeOf(out[n - 1]);
  return node;
}

// Fills an inner node's sums and summaries from its n children.
void summarize(TreeNode* node, const TreeNode* const* kids, int32_t n) noexcept {
  int32_t pieces = 0;
  int64_t length = 0;
  int64_t breaks = 0;
  bool joinable = false;
  bool hasEmpty = false;
  for (int32_t i = 0; i < n; ++i) {
    hasEmpty = hasEmpty || kids[i]->hasEmpty;
    pieces += kids[i]->pieces;
    length += kids[i]->length;
    breaks += kids[i]->breaks;
    joinable = joinable || kids[i]->joinable ||
               (i > 0 && joinableSizes(kids[i - 1]->last, kids[i]->first));
  }
  node->height = static_cast<uint8_t>(kids[0]->height + 1);
  node->count = static_cast<uint8_t>(n);
  node->pieces = pieces;
  node->length = length;
  node->breaks = breaks;
  node->joinable = joinable;
  node->hasEmpty = hasEmpty;
  node->first = kids[0]->first;
  node->last = kids[n - 1]->last;
}

// An inner node over kids[0 .. n) (2 <= n <= kInnerMax), each of which gains
// a reference.
TreeNode* makeInner(const TreeNode* const* kids, int32_t n) {
  void* block = takeNodeBlock(n, false);
  auto* node = ::new (block) TreeNode();
  TreeNode** out = node->children();
  for (int32_t i = 0; i < n; ++i) out[i] = TreeRef::share(kids[i]).release();
  summarize(node, kids, n);
  return node;
}

// The summary of `node`, a copy of `base` whose child k, `gone`, it has
// replaced, from the base's summary and the neighbours of k only; false
// when a flag of the base may have come from `gone` alone (the caller then
// sums every child).
bool updateSummary(TreeNode* node, const TreeNode* base, int32_t k, const TreeNode* gone) noexcept {
  const TreeNode* const* kids = node->children();
  const TreeNode* kid = kids[k];
  const int32_t n = base->count;
  const bool pairs = (k > 0 && joinableSizes(kids[k - 1]->last, kid->first)) ||
                     (k + 1 < n && joinableSizes(kid->last, kids[k + 1]->first));
  const bool gonePairs = (k > 0 && joinableSizes(kids[k - 1]->last, gone->first)) ||
                         (k + 1 < n && joinableSizes(gone->last, kids[k + 1]->first));
  bool joinable = kid->joinable || pairs;
  if (!joinable && base->joinable) {
    if (gone->joinable || gonePairs) return false;
    joinable = true;
  }
  bool hasEmpty = kid->hasEmpty;
  if (!hasEmpty && base->hasEmpty) {
    if (gone->hasEmpty) return false;
    hasEmpty = true;
  }
  node->height = base->height;
  node->count = static_cast<uint8_t>(n);
  node->pieces = base->pieces - gone->pieces + kid->pieces;
  node->length = base->length - gone->length + kid->length;
  node->breaks = base->breaks - gone->breaks + kid->breaks;
  node->joinable = joinable;
  node->hasEmpty = hasEmpty;
  node->first = k == 0 ? kid->first : base->first;
  node->last = k + 1 == n ? kid->last : base->last;
  return true;
}

// A copy of the inner node `base` with child k replaced by `kid`, whose
// reference it takes; the other children are borrowed from the base (see
// TreeNode). When `base` is itself such a copy and k is the child it owns,
// the copy borrows from the base's base instead; when k is another child,
// the copy owns all its children.
TreeNode* replaceKid(const TreeNode* base, int32_t k, TreeRef kid) {
  const TreeNode* const* old = base->children();
  if (base->base != nullptr && base->owned != k) {
    const TreeNode* kids[kInnerMax];
    for (int32_t i = 0; i < base->count; ++i) kids[i] = old[i];
    kids[k] = kid.get();
    return makeInner(kids, base->count);
  }
  if (base->base != nullptr) base = base->base;
  const int32_t n = base->count;
  void* block = takeNodeBlock(n, false);
  auto* node = ::new (block) TreeNode();
  TreeNode** out = node->children();
  TreeNode* const* from = base->children();
  for (int32_t i = 0; i < n; ++i) out[i] = from[i];
  const TreeNode* gone = from[k];
  out[k] = kid.release();
  node->base = TreeRef::share(base).release();
  node->owned = static_cast<uint8_t>(k);
  if (!updateSummary(node, base, k, gone)) summarize(node, out, n);
  return node;
}

// Elements of one level gathered before they are cut into nodes.
struct Gathered {
  bool leaf = true;
  int32_t n = 0;
  const Piece* pieces[kGather];
  const TreeNode* kids[kGather];
  // pieces[takeFrom, takeTo) may be moved from (see makeLeaf).
  int32_t takeFrom = 0;
  int32_t takeTo = 0;

  void addPieces(const TreeNode* node, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) pieces[n++] = node->pieceArray() + i;
  }
  void addKids(const TreeNode* node, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) kids[n++] = node->children()[i];
  }
  void addAll(const TreeNode* node) {
    if (node->height == 0) {
      addPieces(node, 0, node->count);
    } else {
      addKids(node, 0, node->count);
    }
  }

  // Cuts the elements (1 <= n <= 2 * max) into one node, or two of about
  // the same size; returns how many.
  int32_t cut(TreeRef out[2]) const {
    const int32_t max = leaf ? kLeafMax : kInnerMax;
    const int32_t firstPart = n <= max ? n : (n + 1) / 2;
    out[0] = TreeRef::adopt(leaf ? makeLeaf(pieces, firstPart, takeFrom, takeTo)
                                 : makeInner(kids, firstPart));
    if (firstPart == n) return 1;
    out[1] = TreeRef::adopt(
        leaf ? makeLeaf(pieces + firstPart, n - firstPart, takeFrom - firstPart, takeTo - firstPart)
             : makeInner(kids + firstPart, n - firstPart));
    return 2;
  }
};

// The nodes of one level as one tree: the node itself, or a new parent.
TreeRef rootOf(TreeRef out[2], int32_t n) {
  if (n == 1) return std::move(out[0]);
  const TreeNode* kids[2] = {out[0].get(), out[1].get()};
  return TreeRef::adopt(makeInner(kids, 2));
}

// Two trees of the same height side by side, as one or two nodes of it.
int32_t mergeSame(const TreeNode* a, const TreeNode* b, TreeRef out[2]) {
  Gathered g;
  g.leaf = a->height == 0;
  g.addAll(a);
  g.addAll(b);
  return g.cut(out);
}

// b (not taller than a) appended to a, as one or two nodes of a's height.
int32_t appendAt(const TreeNode* a, const TreeNode* b, TreeRef out[2]) {
  if (a->height == b->height) return mergeSame(a, b, out);
  TreeRef sub[2];
  const int32_t ns = appendAt(a->children()[a->count - 1], b, sub);
  Gathered g;
  g.leaf = false;
  g.addKids(a, 0, a->count - 1);
  for (int32_t i = 0; i < ns; ++i) g.kids[g.n++] = sub[i].get();
  return g.cut(out);
}

// a (shorter than b) put in front of b, as one or two nodes of b's height.
int32_t prependAt(const TreeNode* a, const TreeNode* b, TreeRef out[2]) {
  if (a->height == b->height) return mergeSame(a, b, out);
  TreeRef sub[2];
  const int32_t ns = prependAt(a, b->children()[0], sub);
  Gathered g;
  g.leaf = false;
  for (int32_t i = 0; i < ns; ++i) g.kids[g.n++] = sub[i].get();
  g.addKids(b, 1, b->count);
  return g.cut(out);
}

// The children [from, to) of `node` as one tree.
TreeRef kidsAsTree(const TreeNode* node, int32_t from, int32_t to) {
  if (to <= from) return {};
  if (to - from == 1) return TreeRef::share(node->children()[from]);
  return TreeRef::adopt(makeInner(node->children() + from, to - from));
}

std::pair<TreeRef, TreeRef> splitNode(const TreeNode* node, int32_t i) {
  if (node->height == 0) {
    const Piece* items[kLeafMax];
    for (int32_t k = 0; k < node->count; ++k) items[k] = node->pieceArray() + k;
    return {TreeRef::adopt(makeLeaf(items, i)),
            TreeRef::adopt(makeLeaf(items + i, node->count - i))};
  }
  int32_t k = 0;
  int32_t before = 0;
  while (i >= before + node->children()[k]->pieces) before += node->children()[k++]->pieces;
  if (i == before) return {kidsAsTree(node, 0, k), kidsAsTree(node, k, node->count)};
  auto [l, r] = splitNode(node->children()[k], i - before);
  return {concatTrees(kidsAsTree(node, 0, k), std::move(l)),
          concatTrees(std::move(r), kidsAsTree(node, k + 1, node->count))};
}

// The replacement within one leaf, or within a leaf and the ones after it
// under the same parent and the first ones of the parent after that,
// copying the paths above them; false when the range runs on further, when
// a leaf would be left short with no neighbour to take in, or when what
// the leaves keep and the replacement make more than two leaves.
// With `take`, the pieces of repl are moved from.
bool spliceInLeaf(const TreeRef& t, int32_t a, int32_t b, const Piece* repl, int32_t m, bool take,
                  TreeRef& result) {
  struct Step {
    const TreeNode* node;
    int32_t kid;
  };
  Step path[kMaxHeight];
  int32_t depth = 0;
  const TreeNode* node = t.get();
  int32_t first = 0;
  // The leaf that holds piece a, or the last one when a is the end.
  const int32_t at = a < node->pieces ? a : a - 1;
  while (node->height > 0) {
    int32_t k = 0;
    while (k + 1 < node->count && at >= first + node->children()[k]->pieces) {
      first += node->children()[k++]->pieces;
    }
    path[depth++] = Step{node, k};
    node = node->children()[k];
  }
  // A range that runs on into the leaves after this one (joins across
  // leaves, the edges put back over a gap at a leaf's end, a move's joined
  // run) takes those leaves in too: `span` leaves of the parent, then, past
  // its last child, the first `span2` leaves of the parent's next sibling
  // `parent2`; the last of them is `last`, whose first piece is lastFirst.
  const TreeNode* last = node;
  int32_t lastFirst = first;
  int32_t span = 1;
  const TreeNode* parent2 = nullptr;
  int32_t span2 = 0;
  while (b > lastFirst + last->count) {
    if (depth == 0) return false;
    const Step& s = path[depth - 1];
    lastFirst += last->count;
    if (parent2 == nullptr && s.kid + span < s.node->count) {
      last = s.node->children()[s.kid + span];
      ++span;
      continue;
    }
    if (parent2 == nullptr) {
      if (depth < 2) return false;
      const Step& above = path[depth - 2];
      if (above.kid + 1 >= above.node->count) return false;
      parent2 = above.node->children()[above.kid + 1];
    }
    if (span2 == parent2->count) return false;
    last = parent2->children()[span2++];
  }
  const int32_t held = lastFirst + last->count - first;
  int32_t n = held - (b - a) + m;
  // Too few pieces for a leaf: the leaf after (or else before) these, under
  // the same parent, is taken in as well.
  const TreeNode* before = nullptr;
  const TreeNode* after = nullptr;
  if (depth > 0 && n < kLeafMin) {
    Step& s = path[depth - 1];
    if (parent2 != nullptr && span2 < parent2->count) {
      after = parent2->children()[span2++];
      n += after->count;
    } else if (parent2 == nullptr && s.kid + span < s.node->count) {
      after = s.node->children()[s.kid + span];
      n += after->count;
      ++span;
    } else if (s.kid > 0) {
      before = s.node->children()[--s.kid];
      n += before->count;
      ++span;
    }
  }
  if (n > 2 * kLeafMax || (depth > 0 && n < kLeafMin)) return false;
  if (n == 0) {
    result = TreeRef();
    return true;
  }
  Gathered g;
  g.leaf = true;
  if (before != nullptr) g.addPieces(before, 0, before->count);
  g.addPieces(node, 0, a - first);
  g.takeFrom = g.n;
  for (int32_t i = 0; i < m; ++i) g.pieces[g.n++] = repl + i;
  g.takeTo = take ? g.n : g.takeFrom;
  g.addPieces(last, b - lastFirst, last->count);
  if (after != nullptr) g.addPieces(after, 0, after->count);
  TreeRef level[2];
  int32_t nl = g.cut(level);  // they replace `span` children above
  while (depth > 0) {
    const Step s = path[--depth];
    // The leaves' level reaches into parent2 only at the first level up;
    // the nodes made there replace both parents.
    const TreeNode* second = std::exchange(parent2, nullptr);
    if (nl == 1 && span == 1 && second == nullptr) {
      level[0] = TreeRef::adopt(replaceKid(s.node, s.kid, std::move(level[0])));
      continue;
    }
    const int32_t replaced = second != nullptr ? 2 : 1;
    const int32_t kept =
        s.node->count - span + nl + (second != nullptr ? second->count - span2 : 0);
    // A node left with too few children takes in its neighbour under the
    // same parent (one that is not the root has one), which the nodes made
    // here then replace as well.
    const TreeNode* sibBefore = nullptr;
    const TreeNode* sibAfter = nullptr;
    if (depth > 0 && kept < kInnerMax / 2) {
      Step& above = path[depth - 1];
      if (above.kid + replaced < above.node->count) {
        sibAfter = above.node->children()[above.kid + replaced];
      } else if (above.kid > 0) {
        sibBefore = above.node->children()[--above.kid];
      }
    }
    Gathered up;
    up.leaf = false;
    if (sibBefore != nullptr) up.addAll(sibBefore);
    up.addKids(s.node, 0, s.kid);
    for (int32_t i = 0; i < nl; ++i) up.kids[up.n++] = level[i].get();
    up.addKids(s.node, s.kid + span, s.node->count);
    if (second != nullptr) up.addKids(second, span2, second->count);
    if (sibAfter != nullptr) up.addAll(sibAfter);
    span = replaced + (sibBefore != nullptr || sibAfter != nullptr ? 1 : 0);
    if (up.n == 1) {
      // A root left with one child (or a root of two children that the
      // nodes made here both replace): the child is the tree.
      result = std::move(level[0]);
      return true;
    }
    TreeRef next2[2];
    nl = up.cut(next2);
    level[0] = std::move(next2[0]);
    level[1] = std::move(next2[1]);
  }
  result = rootOf(level, nl);
  return true;
}

// The first (or, `fromEnd`, the last) j with lo <= j, j + 1 < hi whose
// pieces j and j + 1 have joinable sizes, among the pieces of `node`, which
// start at index off; -1 when there is none.
int32_t pairIn(const TreeNode* node, int32_t off, int32_t lo, int32_t hi, bool fromEnd) noexcept {
  const int32_t s = std::max(lo, off);
  const int32_t e = std::min(hi, off + node->pieces);
  // No pair inside the node joins, so none inside any part of it does.
  if (e - s < 2 || !node->joinable) return -1;
  const int32_t count = node->height == 0 ? e - s - 1 : node->count;
  for (int32_t step = 0; step < count; ++step) {
    if (node->height == 0) {
      const int32_t j = fromEnd ? e - 2 - step : s + step;
      const Piece* p = node->pieceArray();
      if (joinableSizes(sizeOf(p[j - off]), sizeOf(p[j + 1 - off]))) return j;
      continue;
    }
    const int32_t k = fromEnd ? count - 1 - step : step;
    int32_t koff = off;
    for (int32_t i = 0; i < k; ++i) koff += node->children()[i]->pieces;
    const TreeNode* kid = node->children()[k];
    // The pair across this child's end and the next child's start.
    const int32_t j = koff + kid->pieces - 1;
    const bool across = k + 1 < node->count && j >= lo && j + 1 < hi &&
                        joinableSizes(kid->last, node->children()[k + 1]->first);
    if (fromEnd && across) return j;
    const int32_t r = pairIn(kid, koff, lo, hi, fromEnd);
    if (r >= 0) return r;
    if (!fromEnd && across) return j;
  }
  return -1;
}

bool anyEmptyIn(const TreeNode* node, int32_t off, int32_t lo, int32_t hi) noexcept {
  const int32_t s = std::max(lo, off);
  const int32_t e = std::min(hi, off + node->pieces);
  if (e <= s || !node->hasEmpty) return false;
  if (node->height == 0) {
    for (int32_t j = s; j < e; ++j) {
      if (node->pieceArray()[j - off].text.empty()) return true;
    }
    return false;
  }
  int32_t koff = off;
  for (int32_t k = 0; k < node->count && koff < hi; ++k) {
    if (anyEmptyIn(node->children()[k], koff, lo, hi)) return true;
    koff += node->children()[k]->pieces;
  }
  return false;
}

}  // namespace

void releaseCachedTreeNodes() noexcept {
  releaseBlocks<true>(std::make_integer_sequence<int32_t, kLeafMax>());
  releaseBlocks<false>(std::make_integer_sequence<int32_t, kInnerMax>());
  NodePool<sizeof(EdgeBlock)>::release();
}

EdgeBlock* makeEdgeBlock(Piece piece, TreeRef tree) {
  void* block = NodePool<sizeof(EdgeBlock)>::take();
  return ::new (block) EdgeBlock{{1}, std::move(piece), std::move(tree)};
}

void releaseEdgeBlock(const EdgeBlock* block) noexcept {
  if (block == nullptr || !dropReference(block->refs)) return;
  auto* b = const_cast<EdgeBlock*>(block);
  b->~EdgeBlock();
  NodePool<sizeof(EdgeBlock)>::give(b);
}

void releaseNode(const TreeNode* root) noexcept {
  if (root == nullptr || !dropReference(root->refs)) return;
  struct Frame {
    TreeNode* node;
    int32_t next;
  };
  // A node pushes its children (one level lower) or, when it borrows from a
  // base, its one child and then the base (the same level, never a copy
  // itself): at most two frames per level.
  Frame stack[2 * kMaxHeight + 2];
  int32_t top = 0;
  stack[0] = Frame{const_cast<TreeNode*>(root), 0};
  while (top >= 0) {
    Frame& f = stack[top];
    TreeNode* next = nullptr;
    if (f.node->height > 0) {
      if (f.node->base == nullptr) {
        if (f.next < f.node->count) next = f.node->children()[f.next++];
      } else if (f.next == 0) {
        next = f.node->children()[f.node->owned];
        f.next = 1;
      } else if (f.next == 1) {
        next = const_cast<TreeNode*>(f.node->base);
        f.next = 2;
      }
    }
    if (next != nullptr) {
      if (dropReference(next->refs)) stack[++top] = Frame{next, 0};
      continue;
    }
    freeBlock(f.node);
    --top;
  }
}

TreeRef buildTree(const Piece* pieces, int32_t n) {
  if (n <= 0) return {};
  std::vector<TreeRef> level;
  {
    const int32_t leaves = (n + kLeafFill - 1) / kLeafFill;
    level.reserve(static_cast<std::size_t>(leaves));
    const Piece* items[kLeafMax];
    int32_t at = 0;
    for (int32_t i = 0; i < leaves; ++i) {
      // Even parts: each holds n / leaves or one more, at least kLeafMin.
      const int32_t size = n / leaves + (i < n % leaves ? 1 : 0);
      for (int32_t k = 0; k < size; ++k) items[k] = pieces + at + k;
      level.push_back(TreeRef::adopt(makeLeaf(items, size)));
      at += size;
    }
  }
  while (level.size() > 1) {
    const auto count = static_cast<int32_t>(level.size());
    const int32_t parents = (count + kInnerFill - 1) / kInnerFill;
    std::vector<TreeRef> up;
    up.reserve(static_cast<std::size_t>(parents));
    const TreeNode* kids[kInnerMax];
    int32_t at = 0;
    for (int32_t i = 0; i < parents; ++i) {
      const int32_t size = count / parents + (i < count % parents ? 1 : 0);
      for (int32_t k = 0; k < size; ++k)
        kids[k] = level[static_cast<std::size_t>(at) + static_cast<std::size_t>(k)].get();
      up.push_back(TreeRef::adopt(makeInner(kids, size)));
      at += size;
    }
    level = std::move(up);
  }
  return std::move(level[0]);
}

TreeRef concatTrees(TreeRef a, TreeRef b) {
  if (a.get() == nullptr) return b;
  if (b.get() == nullptr) return a;
  TreeRef out[2];
  const int32_t n = a.get()->height >= b.get()->height ? appendAt(a.get(), b.get(), out)
                                                       : prependAt(a.get(), b.get(), out);
  return rootOf(out, n);
}

std::pair<TreeRef, TreeRef> splitTree(const TreeRef& t, int32_t i) {
  if (i <= 0) return {TreeRef(), t};
  if (i >= t.pieces()) return {t, TreeRef()};
  return splitNode(t.get(), i);
}

namespace {

TreeRef splice(const TreeRef& t, int32_t a, int32_t b, const Piece* repl, int32_t m, bool take) {
  // Callers find a and b from sums they trust; those of a buffer put
  // together by hand may not hold, and a range outside the tree must not
  // reach the node code.
  if (a < 0 || a > b || b > t.pieces() || m < 0) throwSubscript();
  if (t.get() == nullptr) return buildTree(repl, m);
  TreeRef result;
  if (m <= 2 * kLeafMax && spliceInLeaf(t, a, b, repl, m, take, result)) return result;
  auto [left, rest] = splitTree(t, a);
  TreeRef right = splitTree(rest, b - a).second;
  return concatTrees(concatTrees(std::move(left), buildTree(repl, m)), std::move(right));
}

}  // namespace

TreeRef spliceTree(const TreeRef& t, int32_t a, int32_t b, const Piece* repl, int32_t m) {
  return splice(t, a, b, repl, m, false);
}

TreeRef spliceTreeTaking(const TreeRef& t, int32_t a, int32_t b, Piece* repl, int32_t m) {
  return splice(t, a, b, repl, m, true);
}

LeafSpot leafOf(const TreeNode* node, int32_t i) noexcept {
  int32_t first = 0;
  while (node->height > 0) {
    int32_t k = 0;
    while (k + 1 < node->count && i >= first + node->children()[k]->pieces) {
      first += node->children()[k++]->pieces;
    }
    node = node->children()[k];
  }
  return LeafSpot{node, first};
}

Sums sumsBefore(const TreeNode* node, int32_t i) noexcept {
  Sums s;
  if (node == nullptr) return s;
  while (node->height > 0) {
    int32_t k = 0;
    while (k + 1 < node->count && i >= node->children()[k]->pieces) {
      const TreeNode* kid = node->children()[k++];
      i -= kid->pieces;
      s.length += kid->length;
      s.breaks += kid->breaks;
    }
    node = node->children()[k];
  }
  const Piece* p = node->pieceArray();
  for (int32_t k = 0; k < i && k < node->count; ++k) {
    s.length += p[k].text.length();
    s.breaks += p[k].breaks.count();
  }
  return s;
}

Place firstReaching(const TreeNode* node, int64_t target, bool byBreaks) noexcept {
  Place out;
  if (node == nullptr) return out;
  if ((byBreaks ? node->breaks : node->length) < target) {
    return Place{node->pieces, Sums{node->length, node->breaks}, LeafSpot{}};
  }
  while (node->height > 0) {
    int32_t k = 0;
    for (;; ++k) {
      const TreeNode* kid = node->children()[k];
      const int64_t through = out.before.length + kid->length;
      const int64_t throughBreaks = out.before.breaks + kid->breaks;
      if ((byBreaks ? throughBreaks : through) >= target || k + 1 == node->count) break;
      out.before = Sums{through, throughBreaks};
      out.index += kid->pieces;
    }
    node = node->children()[k];
  }
  const Piece* p = node->pieceArray();
  const int32_t first = out.index;
  for (int32_t k = 0; k < node->count; ++k) {
    const int64_t through = out.before.length + p[k].text.length();
    const int64_t throughBreaks = out.before.breaks + p[k].breaks.count();
    if ((byBreaks ? throughBreaks : through) >= target) {
      out.spot = LeafSpot{node, first};
      return out;
    }
    out.before = Sums{through, throughBreaks};
    ++out.index;
  }
  return out;
}

int32_t firstJoinablePair(const TreeNode* t, int32_t lo, int32_t hi) noexcept {
  return t == nullptr ? -1 : pairIn(t, 0, lo, hi, false);
}

int32_t lastJoinablePair(const TreeNode* t, int32_t lo, int32_t hi) noexcept {
  return t == nullptr ? -1 : pairIn(t, 0, lo, hi, true);
}

bool anyEmptyPiece(const TreeNode* t, int32_t lo, int32_t hi) noexcept {
  return t != nullptr && anyEmptyIn(t, 0, lo, hi);
}

}  // namespace modal::detail
