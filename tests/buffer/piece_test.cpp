#include "modal/buffer/piece.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "buffer_test_support.hpp"
#include "modal/base/errors.hpp"
#include "modal/buffer/piece_seq.hpp"

namespace modal {
namespace {

using buffertest::escaped;

struct BreaksCase {
  const char* label;
  std::string text;
  std::vector<int32_t> breaks;
};

class ComputeLineBreaks : public ::testing::TestWithParam<BreaksCase> {};

TEST_P(ComputeLineBreaks, RecordsLfLoneCrAndCrLfOnce) {
  const BreaksCase& c = GetParam();
  EXPECT_EQ(computeLineBreaks(c.text).toVector(), c.breaks) << escaped(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComputeLineBreaks,
    ::testing::Values(BreaksCase{"Empty", "", {}}, BreaksCase{"NoBreak", "hello world", {}},
                      BreaksCase{"TwoLf", "hello\nworld\n", {5, 11}},
                      BreaksCase{"LfAlone", "\n", {0}}, BreaksCase{"CrAlone", "\r", {0}},
                      BreaksCase{"CrLfAlone", "\r\n", {0}},
                      BreaksCase{"CrCrLfLf", "\r\r\n\n", {0, 1, 3}},
                      BreaksCase{"CrLfBetweenLetters", "a\r\nb", {1}},
                      BreaksCase{"LfCrIsTwo", "\n\r", {0, 1}},
                      BreaksCase{"LoneCrInside", "a\rb", {1}}, BreaksCase{"CrAtEnd", "ab\r", {2}}),
    [](const auto& info) { return info.param.label; });

// The breaks byte by byte, as the word-at-a-time scan must find them.
std::vector<int32_t> breaksOneByOne(const std::string& text, bool followsCR) {
  std::vector<int32_t> out;
  bool afterCR = followsCR;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && !afterCR)) out.push_back(static_cast<int32_t>(i));
    afterCR = text[i] == '\r';
  }
  return out;
}

TEST(ComputeLineBreaksScan, AgreesWithAByteByByteScanAtEveryAlignment) {
  // Breaks at every offset of an 8-byte word, pairs across word edges, and
  // bytes that differ from "\n" or "\r" in one bit or in the high bit.
  std::string text;
  for (int i = 0; i < 600; ++i) {
    const char kinds[] = {'a', '\n', '\r', '\x0b', '\x8a', '\x8d', '\x0c', '\x0e', 'x'};
    text += kinds[(i * 7 + i / 9) % 9];
    if (i % 13 == 0) text += "\r\n";
  }
  for (std::size_t start = 0; start < 16; ++start) {
    for (bool followsCR : {false, true}) {
      const std::string part = text.substr(start, text.size() - 2 * start);
      EXPECT_EQ(computeLineBreaks(part, followsCR).toVector(), breaksOneByOne(part, followsCR))
          << "from " << start << (followsCR ? ", after a CR" : "");
    }
  }
  // Short texts, which are scanned byte by byte, and the lengths around
  // where the scan of blocks takes over.
  for (std::size_t length = 0; length <= 200; ++length) {
    for (bool followsCR : {false, true}) {
      const std::string part = text.substr(3, length);
      EXPECT_EQ(computeLineBreaks(part, followsCR).toVector(), breaksOneByOne(part, followsCR))
          << "length " << length << (followsCR ? ", after a CR" : "");
    }
  }
  EXPECT_EQ(computeLineBreaks("\nx", true).toVector(), (std::vector<int32_t>{}));
  EXPECT_EQ(computeLineBreaks("\rx", true).toVector(), (std::vector<int32_t>{0}));
}

// Texts of `length` bytes "a" with "\r" and "\n" at the given offsets, where
// the scan's 64-byte blocks meet and where its tail begins.
struct BlockEdgeCase {
  const char* label;
  int32_t length;
  std::vector<int32_t> crs;
  std::vector<int32_t> lfs;
  bool followsCR;
  std::vector<int32_t> breaks;
};

TEST(ComputeLineBreaksScan, PairsAcrossBlockEdgesAndIntoTheTail) {
  const BlockEdgeCase cases[] = {
      {"CrLfAcrossTheFirstEdge", 130, {63}, {64}, false, {63}},
      {"CrCrLfAcrossTheFirstEdge", 130, {63, 64}, {65}, false, {63, 64}},
      {"LfAloneAtAnEdge", 130, {}, {64}, false, {64}},
      {"LfAfterCrOfAnEmptyBlock", 200, {127}, {128}, false, {127}},
      {"CrLfIntoTheTail", 65, {63}, {64}, false, {63}},
      {"CrEndsAWholeBlock", 64, {63}, {}, false, {63}},
      {"LfAtEveryEdge",
       257,
       {},
       {0, 63, 64, 127, 128, 191, 192, 255, 256},
       false,
       {0, 63, 64, 127, 128, 191, 192, 255, 256}},
      {"PairAfterTheTextBefore", 70, {}, {0}, true, {}},
      {"LoneCrAfterTheTextBefore", 70, {0}, {1}, true, {0}},
      {"TailOnlyAfterACr", 3, {}, {0, 2}, true, {2}},
  };
  for (const BlockEdgeCase& c : cases) {
    std::string text(static_cast<std::size_t>(c.length), 'a');
    for (int32_t i : c.crs) text[static_cast<std::size_t>(i)] = '\r';
    for (int32_t i : c.lfs) text[static_cast<std::size_t>(i)] = '\n';
    EXPECT_EQ(computeLineBreaks(text, c.followsCR).toVector(), c.breaks) << c.label;
    EXPECT_EQ(breaksOneByOne(text, c.followsCR), c.breaks) << c.label;
  }
}

TEST(ComputeLineBreaksScan, ALongTextScannedInPartsGivesEveryBreakOnce) {
  // Long enough to be cut into parts wherever the cuts fall: CR LF pairs on
  // even and on odd offsets put a pair across any cut, and a seeded mix of
  // "\r", "\n" and letters puts every other neighbour pair there.
  const std::size_t length = (std::size_t{17} << 20) + 3;
  std::string pairs;
  pairs.reserve(length);
  while (pairs.size() < length) pairs += "\r\n";
  pairs.resize(length);
  std::string mixed(length, 'a');
  uint32_t seed = 12;
  for (char& c : mixed) {
    seed = seed * 1664525 + 1013904223;
    const char kinds[] = {'\r', '\n', 'a', '\r', '\n'};
    c = kinds[(seed >> 16) % 5];
  }
  const std::string texts[] = {pairs, "x" + pairs, mixed};
  for (const std::string& text : texts) {
    for (bool followsCR : {false, true}) {
      EXPECT_TRUE(computeLineBreaks(text, followsCR).toVector() == breaksOneByOne(text, followsCR))
          << "text starting " << escaped(text.substr(0, 4)) << (followsCR ? ", after a CR" : "");
    }
  }
  // pieceOf copies the text into its storage in runs, scanning each run as
  // it goes: pairs across the runs' edges, in one part and in many.
  const std::string pieceTexts[] = {pairs, "x" + pairs, pairs.substr(0, 300'001),
                                    "x" + pairs.substr(0, 300'000), mixed.substr(0, 300'002)};
  for (const std::string& text : pieceTexts) {
    const Piece p = pieceOf(text);
    EXPECT_TRUE(p.text.view() == text) << text.size() << " bytes";
    EXPECT_TRUE(p.breaks.toVector() == breaksOneByOne(text, false)) << text.size() << " bytes";
  }
}

TEST(LineBreaks, WrittenTakesWhatTheWriterWrote) {
  const LineBreaks b = LineBreaks::written(3, [](int32_t* room) {
    room[0] = 1;
    room[1] = 4;
    room[2] = 9;
  });
  EXPECT_EQ(b.toVector(), (std::vector<int32_t>{1, 4, 9}));
  EXPECT_EQ(b.suffixFrom(4).toVector(), (std::vector<int32_t>{0, 5}));
  bool called = false;
  EXPECT_TRUE(LineBreaks::written(0, [&](int32_t*) { called = true; }).empty());
  EXPECT_FALSE(called);
  EXPECT_THROW(LineBreaks::written(-1, [](int32_t*) {}), SubscriptError);
}

TEST(Str, AppendOnlyStorageGrowsWithoutChangingOldSlices) {
  const Str first = Str::appendOnly("abc");
  const std::optional<Str> longer = first.extended("de");
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->view(), "abcde");
  EXPECT_TRUE(longer->sharesStorageWith(first));
  EXPECT_EQ(first.view(), "abc");
  // The used end moved on: extending the old slice again must not write over
  // "de"; the bytes go elsewhere.
  EXPECT_FALSE(first.extended("XY").has_value());
  EXPECT_EQ(longer->view(), "abcde");
  // A prefix does not end at the used end; a slice of a taken-over string
  // has no room.
  EXPECT_FALSE(longer->prefix(2).extended("z").has_value());
  EXPECT_FALSE(Str(std::string("owned")).extended("z").has_value());
  EXPECT_FALSE(Str().extended("z").has_value());
  // A text longer than a quarter of a block gets storage of its own.
  const std::string big(2000, 'b');
  EXPECT_FALSE(Str::appendOnly(big).sharesStorageWith(Str::appendOnly("small")));
  EXPECT_EQ(Str::appendOnly(big).view(), big);
}

TEST(Str, OfTwoThreadsExtendingOneSliceExactlyOneWins) {
  for (int round = 0; round < 500; ++round) {
    const Str base = Str::appendOnly("x");
    std::optional<Str> results[2];
    std::thread a([&] { results[0] = base.extended("A"); });
    std::thread b([&] { results[1] = base.extended("B"); });
    a.join();
    b.join();
    ASSERT_NE(results[0].has_value(), results[1].has_value()) << "round " << round;
    EXPECT_EQ(results[0] ? results[0]->view() : results[1]->view(), results[0] ? "xA" : "xB");
    EXPECT_EQ(base.view(), "x");
  }
}

TEST(LineBreaks, AppendOnlyStorageGrowsWithoutChangingOldSlices) {
  const LineBreaks first = LineBreaks::appendOnly(LineBreaks{1, 4});
  EXPECT_EQ(first.toVector(), (std::vector<int32_t>{1, 4}));
  const std::optional<LineBreaks> longer = first.extended(LineBreaks{0, 2}, 6);
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->toVector(), (std::vector<int32_t>{1, 4, 6, 8}));
  EXPECT_TRUE(longer->sharesStorageWith(first));
  EXPECT_EQ(first.toVector(), (std::vector<int32_t>{1, 4}));
  // The used end moved on: the old slice cannot write over 6 and 8 again.
  EXPECT_FALSE(first.extended(LineBreaks{0}, 5).has_value());
  EXPECT_EQ(longer->toVector(), (std::vector<int32_t>{1, 4, 6, 8}));
  // A suffix keeps its bias: what it appends reads back as given.
  const LineBreaks tail = longer->suffixFrom(5);
  const std::optional<LineBreaks> tailLonger = tail.extended(LineBreaks{1}, 9);
  ASSERT_TRUE(tailLonger.has_value());
  EXPECT_EQ(tailLonger->toVector(), (std::vector<int32_t>{1, 3, 10}));
  EXPECT_EQ(longer->toVector(), (std::vector<int32_t>{1, 4, 6, 8}));
  // A prefix does not end at the used end, vectors made whole have no room,
  // and an empty slice gets a copy of the shifted elements.
  EXPECT_FALSE(longer->prefixBefore(5).extended(LineBreaks{0}, 9).has_value());
  EXPECT_FALSE(LineBreaks{3}.extended(LineBreaks{0}, 9).has_value());
  EXPECT_EQ(LineBreaks().extended(LineBreaks{0, 3}, 2)->toVector(), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(first.extended(LineBreaks(), 7)->toVector(), first.toVector());
  // An element that would not fit is refused, not wrapped.
  EXPECT_FALSE(
      tailLonger->extended(LineBreaks{1}, std::numeric_limits<int32_t>::max()).has_value());
  // A long vector gets storage of its own.
  std::vector<int32_t> many(200);
  for (int32_t i = 0; i < 200; ++i) many[static_cast<std::size_t>(i)] = 2 * i;
  EXPECT_FALSE(LineBreaks::appendOnly(LineBreaks(many))
                   .sharesStorageWith(LineBreaks::appendOnly(LineBreaks{0})));
  EXPECT_EQ(LineBreaks::appendOnly(LineBreaks(many)).toVector(), many);
}

// Whatever the slice, a shifted element that does not fit in int32_t, or
// whose stored value (element plus the slice's bias) does not, is refused:
// nothing is returned, nothing raised, and no room is claimed.
TEST(LineBreaks, ExtendingRefusesAShiftedElementThatDoesNotFit) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* name;
    // Made when the case runs, so that it ends at its storage's used end.
    LineBreaks (*slice)();
    LineBreaks more;
    int32_t shift;
  };
  const Case cases[] = {
      {"empty slice", [] { return LineBreaks(); }, LineBreaks{1}, kMax},
      {"empty slice, below the range", [] { return LineBreaks(); }, LineBreaks{-1}, kMin},
      {"negative bias", [] { return LineBreaks::appendOnly(LineBreaks{0}).suffixFrom(-5); },
       LineBreaks{1}, kMax},
      {"positive bias", [] { return LineBreaks::appendOnly(LineBreaks{9}).suffixFrom(5); },
       LineBreaks{-1}, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineBreaks slice = c.slice();
    const std::vector<int32_t> before = slice.toVector();
    std::optional<LineBreaks> out;
    EXPECT_NO_THROW(out = slice.extended(c.more, c.shift));
    EXPECT_FALSE(out.has_value());
    // The room was not taken: a fitting extension still succeeds in place.
    const std::optional<LineBreaks> fits = slice.extended(LineBreaks{7}, 100);
    std::vector<int32_t> want = before;
    want.push_back(107);
    EXPECT_EQ(fits ? fits->toVector() : std::vector<int32_t>{}, want);
    EXPECT_EQ(slice.toVector(), before);
  }
}

TEST(LineBreaks, OfTwoThreadsExtendingOneSliceExactlyOneWins) {
  for (int round = 0; round < 500; ++round) {
    const LineBreaks base = LineBreaks::appendOnly(LineBreaks{0});
    std::optional<LineBreaks> results[2];
    std::thread a([&] { results[0] = base.extended(LineBreaks{0}, 5); });
    std::thread b([&] { results[1] = base.extended(LineBreaks{0}, 7); });
    a.join();
    b.join();
    ASSERT_NE(results[0].has_value(), results[1].has_value()) << "round " << round;
    EXPECT_EQ(results[0] ? results[0]->toVector() : results[1]->toVector(),
              (std::vector<int32_t>{0, results[0] ? 5 : 7}));
    EXPECT_EQ(base.toVector(), std::vector<int32_t>{0});
  }
}

// The search guesses where a position lies from the first and last breaks,
// then gallops: it must find the same index as a plain scan however unevenly
// the breaks lie, on slices with an offset and a bias too.
TEST(LineBreaks, IndexOfLastAtMostAgreesWithAScanOnEveryLayout) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int32_t n = std::uniform_int_distribution<int32_t>(1, 400)(rng);
    std::vector<int32_t> v;
    int32_t at = std::uniform_int_distribution<int32_t>(0, 5)(rng);
    const int layout = round % 4;  // even, clustered at an end, one far outlier, random gaps
    for (int32_t i = 0; i < n; ++i) {
      v.push_back(at);
      int32_t gap = 1;
      if (layout == 0) gap = 40;
      if (layout == 1) gap = i < n / 10 ? 5000 : 1;
      if (layout == 2) gap = i == n / 2 ? 1000000 : 2;
      if (layout == 3) gap = std::uniform_int_distribution<int32_t>(1, 300)(rng);
      at += gap;
    }
    const LineBreaks whole(v);
    // A slice [k, n) shifted by its first kept position's neighbour.
    const int32_t k = std::uniform_int_distribution<int32_t>(0, n - 1)(rng);
    const int32_t cut = k == 0 ? 0 : v[static_cast<std::size_t>(k) - 1] + 1;
    const LineBreaks tail = whole.suffixFrom(cut);
    const std::vector<int32_t> tv = tail.toVector();
    for (int probe = 0; probe < 60; ++probe) {
      const int32_t x = std::uniform_int_distribution<int32_t>(-3, at + 3)(rng);
      auto scan = [](const std::vector<int32_t>& e, int32_t key) {
        int32_t r = -1;
        for (std::size_t i = 0; i < e.size(); ++i) {
          if (e[i] <= key) r = static_cast<int32_t>(i);
        }
        return r;
      };
      ASSERT_EQ(whole.indexOfLastAtMost(x), scan(v, x)) << "round " << round << " x " << x;
      ASSERT_EQ(tail.indexOfLastAtMost(x - cut), scan(tv, x - cut))
          << "round " << round << " x " << x << " cut " << cut;
    }
  }
}

TEST(Str, WrittenTakesWhatTheWriterWrote) {
  const Str s = Str::written(10, [](char* room, int32_t capacity) {
    EXPECT_EQ(capacity, 10);
    std::memcpy(room, "hello", 5);
    return 5;
  });
  EXPECT_EQ(s.view(), "hello");
  EXPECT_TRUE(Str::written(0, [](char*, int32_t) { return 0; }).empty());
  EXPECT_THROW(Str::written(4, [](char*, int32_t) { return 5; }), SubscriptError);
  EXPECT_THROW(Str::written(-1, [](char*, int32_t) { return 0; }), SubscriptError);
}

TEST(Str, SlicesShareStorageAndCheckBounds) {
  const Str s("hello world");
  const Str pre = s.prefix(5);
  const Str suf = s.suffix(6);
  EXPECT_EQ(pre.view(), "hello");
  EXPECT_EQ(suf.view(), "world");
  EXPECT_EQ(suf.suffix(1).prefix(3).view(), "orl");
  EXPECT_TRUE(pre.sharesStorageWith(s));
  EXPECT_TRUE(suf.suffix(1).prefix(3).sharesStorageWith(s));
  EXPECT_FALSE(Str("hello world").sharesStorageWith(s));
  EXPECT_EQ(suf.at(0), 'w');
  EXPECT_EQ(s.prefix(0).length(), 0);
  EXPECT_EQ(s.suffix(11).length(), 0);

  EXPECT_THROW(s.at(11), SubscriptError);
  EXPECT_THROW(s.at(-1), SubscriptError);
  EXPECT_THROW(suf.at(5), SubscriptError);  // inside the storage, outside the slice
  EXPECT_THROW(s.prefix(12), SubscriptError);
  EXPECT_THROW(s.prefix(-1), SubscriptError);
  EXPECT_THROW(s.suffix(12), SubscriptError);
  EXPECT_THROW(s.suffix(-1), SubscriptError);
  EXPECT_THROW(Str().at(0), SubscriptError);
}

TEST(LineBreaks, CutsShareStorageAndShiftSuffixes) {
  const LineBreaks b{0, 3, 7, 12};
  EXPECT_EQ(b.prefixBefore(7).toVector(), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(b.prefixBefore(8).toVector(), (std::vector<int32_t>{0, 3, 7}));
  EXPECT_EQ(b.prefixBefore(0).toVector(), std::vector<int32_t>{});
  // A break exactly at the cut survives in the suffix, at 0.
  EXPECT_EQ(b.suffixFrom(7).toVector(), (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(b.suffixFrom(4).suffixFrom(3).toVector(), (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(b.suffixFrom(2).prefixBefore(6).toVector(), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(b.suffixFrom(13).count(), 0);
  EXPECT_TRUE(b.suffixFrom(4).prefixBefore(6).sharesStorageWith(b));
  EXPECT_TRUE(b.prefixBefore(4).sharesStorageWith(b));

  EXPECT_EQ(b.indexOfLastAtMost(-1), -1);
  EXPECT_EQ(b.indexOfLastAtMost(0), 0);
  EXPECT_EQ(b.indexOfLastAtMost(6), 1);
  EXPECT_EQ(b.indexOfLastAtMost(100), 3);
  EXPECT_EQ(b.last(), 12);
  EXPECT_EQ(b.suffixFrom(4).last(), 8);

  EXPECT_THROW(b[4], SubscriptError);
  EXPECT_THROW(b[-1], SubscriptError);
  EXPECT_THROW(b.suffixFrom(1)[3], SubscriptError);
  EXPECT_THROW(LineBreaks().last(), SubscriptError);
  EXPECT_EQ(b.suffixFrom(4), (LineBreaks{3, 8}));
  EXPECT_FALSE(b.suffixFrom(4) == (LineBreaks{3, 9}));
}

using buffertest::JoinCase;

// A piece of `length` bytes whose first `breaks` bytes are "\n".
Piece pieceWith(int32_t length, int32_t breaks) {
  return pieceOf(buffertest::textWithBreaks(length, breaks));
}

class CanJoinPieces : public ::testing::TestWithParam<JoinCase> {};

TEST_P(CanJoinPieces, AllowsAtMost1024BytesAnd32Breaks) {
  const JoinCase& c = GetParam();
  const Piece a = pieceWith(c.lengthA, c.breaksA);
  const Piece b = pieceWith(c.lengthB, c.breaksB);
  EXPECT_EQ(canJoinPieces(a, b), c.joins);
  EXPECT_EQ(canJoinPieces(b, a), c.joins);
}

INSTANTIATE_TEST_SUITE_P(Table, CanJoinPieces,
                         ::testing::Values(JoinCase{"Bytes1024", 1000, 0, 24, 0, true},
                                           JoinCase{"Bytes1025", 1000, 0, 25, 0, false},
                                           JoinCase{"Breaks32", 20, 16, 20, 16, true},
                                           JoinCase{"Breaks33", 20, 16, 20, 17, false},
                                           JoinCase{"BothAtTheBound", 1000, 20, 24, 12, true},
                                           JoinCase{"Empty", 0, 0, 0, 0, true},
                                           JoinCase{"EmptyWithFull", 0, 0, 1024, 32, true}),
                         [](const auto& info) { return info.param.label; });

TEST(JoinPieces, ConcatenatesTextsAndShiftsTheLaterBreaks) {
  const Piece joined = joinPieces(pieceOf("hello\n"), pieceOf("hello\nworld\n"));
  EXPECT_EQ(joined.text.view(), "hello\nhello\nworld\n");
  EXPECT_EQ(joined.breaks.toVector(), (std::vector<int32_t>{5, 11, 17}));

  // The breaks are combined, never recomputed: a CR that ends the earlier
  // piece and an LF that starts the later one stay two breaks, and vectors
  // that describe nothing are carried as they are.
  EXPECT_EQ(joinPieces(pieceOf("a\r"), pieceOf("\nb")).breaks.toVector(),
            (std::vector<int32_t>{1, 2}));
  const Piece unrecorded{Str("x\ny"), LineBreaks{}};
  EXPECT_EQ(joinPieces(unrecorded, Piece{Str("z"), LineBreaks{0}}).breaks.toVector(),
            std::vector<int32_t>{3});

  // Slices are joined by what they show, not by their storage.
  const Piece whole = pieceOf("ab\ncd\nef");
  const Piece tail{whole.text.suffix(4), whole.breaks.suffixFrom(4)};
  const Piece head{whole.text.prefix(3), whole.breaks.prefixBefore(3)};
  const Piece again = joinPieces(tail, head);
  EXPECT_EQ(again.text.view(), "d\nefab\n");
  EXPECT_EQ(again.breaks.toVector(), (std::vector<int32_t>{1, 6}));
  EXPECT_FALSE(again.text.sharesStorageWith(whole.text));
}

// A value moved from reads as empty, never as its old length over storage
// it no longer holds.
TEST(MovedFrom, StrLineBreaksAndPieceSeqReadAsEmpty) {
  Str text("hello\nworld");
  LineBreaks breaks{5};
  PieceSeq seq{Piece{"ab\n", {2}}, Piece{"cd", {}}};
  const Str movedText = std::move(text);
  const LineBreaks movedBreaks = std::move(breaks);
  const PieceSeq movedSeq = std::move(seq);
  EXPECT_EQ(movedText.view(), "hello\nworld");
  EXPECT_EQ(movedBreaks.toVector(), (std::vector<int32_t>{5}));
  EXPECT_EQ(movedSeq.size(), 2);
  // NOLINTBEGIN(bugprone-use-after-move): reading the moved-from values is the point
  EXPECT_EQ(text.length(), 0);
  EXPECT_EQ(text.view(), "");
  EXPECT_EQ(breaks.count(), 0);
  EXPECT_TRUE(breaks.toVector().empty());
  EXPECT_TRUE(seq.empty());
  EXPECT_EQ(seq.size(), 0);
  EXPECT_EQ(seq.begin(), seq.end());
  Str assigned("x");
  assigned = std::move(text);
  EXPECT_EQ(assigned.length(), 0);
  // NOLINTEND(bugprone-use-after-move)
}

}  // namespace
}  // namespace modal
