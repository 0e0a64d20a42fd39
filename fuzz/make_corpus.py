#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

Each seed is a short program in the byte format that the target's header
comment describes; the helpers below spell the operations out by name.
Run it again after changing the format: fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = "hljk0$wWbBeE^%Gxz" "FTcdfgty123456789" "q?\x80\x01 "


def u16(v):
    return struct.pack("<H", v)


class KeysSeed:
    """A text, its cuts and vectors, then steps, for fuzz-keys."""

    def __init__(self, chunks, cuts=(), modes=None, every=None, empties=False):
        """Cut at the offsets `cuts`, with one vector mode per piece, or
        every `every` bytes (1 .. 64), with `modes` used in turn."""
        self.n = sum(len(c) * max(r, 1) for c, r in chunks)
        out = bytes([len(chunks)])
        for chunk, repeat in chunks:
            assert len(chunk) < 32 and 0 < repeat < 256
            out += bytes([repeat, len(chunk)]) + chunk
        if every is None:
            assert len(cuts) < 24
            out += bytes([len(cuts)]) + b"".join(u16(c) for c in cuts)
            pieces = len(cuts) + 1
            modes = modes if modes is not None else [0] * pieces
            assert len(modes) == pieces
            out += bytes(modes)
        else:
            assert 1 <= every <= 64 and modes and len(modes) <= 4
            out += bytes([128 | (64 if empties else 0) | (every - 1), len(modes) - 1]) + bytes(modes)
        self.data = out

    # Operands are written so that the target decodes exactly the value given.
    def gap(self, t):
        self.data += bytes([0]) + u16(t + 2)
        return self

    def line(self, target):
        self.data += bytes([1, target + 1])
        return self

    def end(self):
        self.data += bytes([2])
        return self

    def delete(self, count, start):
        self.data += bytes([3]) + u16(start) + u16(count + 1)
        self.n = max(self.n - max(min(count, self.n - start), 0), 0) if start < self.n else self.n
        return self

    def cursor(self, c):
        self.data += bytes([4]) + u16(c)
        return self

    def keys(self, keys):
        for k in keys:
            self.data += bytes([6, KEYS.index(k)])
        return self

    def raw_key(self, b):
        self.data += bytes([6, 224, b])
        return self

    def walk(self, start, moves):
        """A TextCursor at `start`, then moves: ("n",), ("p",), ("a", k), ("r", k)."""
        self.data += bytes([15]) + u16(start + 2) + bytes([len(moves)])
        for m in moves:
            k = m[1] if len(m) > 1 else 0
            assert k < 64
            self.data += bytes([(k << 2) | "npar".index(m[0])])
        return self

    def typing(self, text):
        """Keys typed one by one at the cursor, each one of "\r\nab x"."""
        pick = "\r\n\r\nab x"
        for i in range(0, len(text), 16):
            part = text[i:i + 16]
            self.data += bytes([18, len(part) - 1]) + bytes(pick.index(c) for c in part)
        return self

    def replace(self, start, count, text):
        """replaceText of `count` (below 8) bytes from `start` by `text`."""
        pick = "\r\n\r\nab x"
        assert count < 8 and len(text) < 24
        self.data += bytes([20, 0]) + u16(start) + u16(count) + bytes([len(text)])
        self.data += bytes(pick.index(c) for c in text)
        return self

    # The reads below take assembled=True to read a copy of the buffer
    # assembled field by field instead.
    def text_range(self, start, count, assembled=False):
        """The chunks, then textRange(start, count), each from -1 to n + 1."""
        self.data += bytes([21, 4 * assembled]) + u16(start + 1) + u16(count + 1)
        return self

    def lines(self, first, run, assembled=False):
        """lineText of `run` (1 .. 16) lines from `first` (from -1)."""
        assert 1 <= run <= 16
        self.data += bytes([21, 1 + 4 * assembled]) + u16(first + 1) + bytes([run - 1])
        return self

    def positions(self, first, run, assembled=False):
        """The line queries at `run` (1 .. 16) positions from `first` (from -1)."""
        assert 1 <= run <= 16
        self.data += bytes([21, 2 + 4 * assembled]) + u16(first + 1) + bytes([run - 1])
        return self

    def same(self, kept, at, assembled=False):
        """sameText with kept state `kept`, its text, and a byte changed at `at` (below n)."""
        self.data += bytes([21, 3 + 4 * assembled, kept]) + u16(at)
        return self

    def extreme(self, choice, key):
        self.data += bytes([5, choice, KEYS.index(key)])
        return self


def keys_seeds():
    # Insertions, erasures, typing and edits of older states, as bytes.
    yield "edits", bytes.fromhex(
        "020305610d0a620a01030d0d7882010000100400040100050411000200030012"
        "0500010001050404070012030101001300000200030100011301010100020000"
        "03000600100100020001110100000900")
    # Typing runs of line breaks that one piece takes in, more than a join
    # would give it.
    yield "typed_line_breaks", (KeysSeed([(b"ab\ncd", 1)]).cursor(2)
                                .typing("\r\r\n\r\n\n\r\r\r\nab\r\n\r\r\n\r\r\r\r\r\r\r\r\n\n\n\n\n\n\n"
                                        "\r\n\r\n\r\n\r\n\r\r\r\r x\r\r")
                                .keys("kjx").cursor(5).keys("x"))
    # Replacements away from the gap and at it, some that bring a "\r" and
    # a "\n" together or apart.
    yield "replacements", (KeysSeed([(b"ab\r\ncd\r", 3)], cuts=[4, 9], modes=[0, 0, 0])
                           .replace(2, 1, "x").replace(10, 2, "\r").replace(5, 3, "ab\n")
                           .replace(0, 4, "").replace(3, 0, "\n\r").cursor(1).keys("x")
                           .replace(1, 1, "b x"))
    yield "hello_world", (KeysSeed([(b"hello world", 1)])
                          .keys("lll").cursor(8).keys("l").cursor(9).keys("l").cursor(11).keys("l")
                          .cursor(10).keys("x").cursor(3).keys("x").cursor(0).keys("wwhbeE"))
    yield "two_lines", (KeysSeed([(b"hello\nworld\n", 1)], cuts=[6], modes=[0, 0])
                        .cursor(2).keys("j").cursor(8).keys("k").cursor(5).keys("$").cursor(6)
                        .keys("0^").line(1).line(0).end().cursor(11).keys("kG").cursor(4).keys("x"))
    yield "split_empty_vectors", (KeysSeed([(b"hello", 1), (b" world", 1), (b"\n", 1)],
                                           cuts=[5, 11], modes=[1, 1, 1])
                                  .cursor(5).keys("hlwjk").cursor(10).keys("lhx").gap(12).keys("G"))
    yield "brackets", (KeysSeed([(b"(a[b]{c}<d>)((x)", 1)], cuts=[3, 3, 9], modes=[0, 1, 2, 0])
                       .cursor(0).keys("%").cursor(11).keys("%").cursor(2).keys("%").cursor(12)
                       .keys("%").cursor(16).keys("%"))
    yield "crlf", (KeysSeed([(b"ab\r\ncd\r\n\r\nef\rg", 1)], cuts=[3, 7, 9], modes=[2, 2, 0, 3])
                   .delete(1, 2).line(2).cursor(5).keys("jk$0").delete(2, 4).end().gap(-1)
                   .cursor(0).keys("x"))
    yield "long_lines", (KeysSeed([(b"abc\n", 250), (b"tail", 1)], cuts=[10, 600, 999, 1000, 1003],
                                  modes=[0, 0, 1, 2, 0, 3])
                         .end().gap(0).gap(1004).line(5).line(200).delete(30, 20).cursor(500)
                         .keys("jjkkwbx$0").end().keys("G"))
    yield "many_breaks", (KeysSeed([(b"\n", 40), (b"x\n", 20)], cuts=[16, 17, 32, 33, 50],
                                   modes=[0, 0, 0, 0, 0, 0])
                          .end().gap(0).line(17).line(33).cursor(41).keys("jkhlx").delete(3, 0))
    yield "words", (KeysSeed([(b"  foo.bar\t\x80\x01 baz__9 ", 3)], cuts=[5, 30], modes=[0, 1, 2])
                    .cursor(0).keys("wwwWWbBeEEe^").cursor(40).keys("bB").raw_key(0xff)
                    .keys("dq3").extreme(0, "l").extreme(7, "x").extreme(3, "%"))
    yield "many_small_pieces", (KeysSeed([(b"abc def\n", 60), (b"longword" * 3, 4)], every=3, empties=True,
                                         modes=[0, 2, 1])
                                .cursor(490).keys("wwbb0^kkjj$%").gap(250).cursor(100).keys("kjBWeE")
                                .end().cursor(300).keys("0^bx").gap(-1).cursor(575).keys("BbkG"))
    yield "cursor_walks", (KeysSeed([(b"ab\ncd ef", 40)], every=5, empties=True, modes=[0, 1])
                           .gap(180)
                           .walk(170, [("a", 20), ("a", 63), ("r", 50), ("n",), ("p",), ("r", 60), ("a", 9)])
                           .walk(-2, [("n",), ("n",), ("a", 40), ("r", 45), ("a", 3)])
                           .walk(355, [("a", 10), ("r", 14), ("p",), ("r", 63), ("r", 63), ("a", 63)])
                           .walk(0, [("a", 63)] * 6 + [("r", 63)] * 6)
                           .end().walk(359, [("n",), ("r", 63), ("r", 63), ("a", 63), ("p",)]))
    # Pieces of 17 breaks never join, so the walks pass every one of them.
    yield "walks_over_unjoinable_pieces", (KeysSeed([(b"a\n", 255), (b"a\n", 255), (b"a\n", 100)],
                                                    every=34, modes=[0])
                                           .walk(1200, [("a", 63)] * 5 + [("r", 63)] * 30 + [("a", 63)] * 20)
                                           .end().walk(1210, [("r", 63)] * 30 + [("a", 63)] * 25)
                                           .cursor(1150).keys("kkkkbBb0^").gap(-1).cursor(1100).keys("jjwWeE$"))
    # Vectors that do not describe their pieces (mode 7 with a seed above).
    yield "bad_vectors", (KeysSeed([(b"ab\ncd\n\nef gh\n", 12)], cuts=[3, 8, 20, 21, 60],
                                   modes=[7, 1, 0, 7 | 16, 1, 7 | 248])
                          .cursor(3).keys("jjjjkkkk").cursor(40).keys("jkjk$0^").gap(70).cursor(90)
                          .keys("kkkjjj").line(3).delete(5, 10).cursor(12).keys("jkx").end()
                          .cursor(150).keys("kkkkkGjj"))
    # A "\r" and the "\n" after it in two pieces whose vectors were computed
    # apart (two breaks) or sliced from the whole text's (one), empty pieces
    # among them, read before and after edits next to such a pair.
    yield "reads_split_crlf", (KeysSeed([(b"ab\r\ncd\r\n\r\nef\rg\n", 3)],
                                        cuts=[3, 7, 9, 19, 23, 25, 25, 40],
                                        modes=[0, 0, 0, 2, 0, 2, 0, 1, 0])
                               .lines(-1, 16).lines(8, 16).positions(-1, 16).positions(15, 16)
                               .positions(30, 16).positions(40, 9).text_range(2, 10)
                               .text_range(40, 9).same(0, 5).cursor(4).typing("\r\nx")
                               .replace(22, 1, "\n\r").lines(0, 16).lines(12, 6)
                               .positions(0, 16).positions(20, 16).same(1, 3)
                               .walk(3, [("n",), ("a", 7), ("r", 9), ("p",), ("a", 30)])
                               .gap(24).positions(16, 16).end().positions(40, 12).lines(4, 16)
                               .gap(20).positions(10, 16, True).lines(0, 16, True)
                               .text_range(5, 30, True).same(0, 7, True))
    # Longer lines in small pieces with computed, sliced and scattered vectors.
    yield "reads_long_lines", (KeysSeed([(b"line one\nline two\r\n", 12), (b"tail \r", 2)],
                                        every=7, empties=True, modes=[0, 2, 3 | 40, 0])
                               .positions(0, 16).positions(100, 16).lines(0, 16).lines(20, 8)
                               .text_range(0, 254).cursor(120).typing("ab\r\n x")
                               .positions(110, 16).lines(9, 8).same(0, 200)
                               .replace(50, 3, "\r").positions(45, 10).end()
                               .lines(20, 8).positions(240, 16))
    yield "empty", (KeysSeed([]).keys("hljk0$wWbBeE^%Gxz").delete(1, 0).gap(1).gap(-1)
                    .extreme(1, "^").extreme(4, "G").walk(0, [("n",), ("p",), ("r", 3), ("a", 5)])
                    .text_range(0, 0).lines(-1, 3).positions(-1, 3).same(0, 0))


def framework_seeds():
    def desc(text):
        assert len(text) < 8
        return bytes([2 * len(text)]) + text

    def again(i, padded=False):
        assert i < 32
        return bytes([(i << 1) | 1 | (64 if padded else 0)])

    def test(d, passes=True):
        return bytes([0]) + d + bytes([1 if passes else 0])

    def describe(d, k):
        return bytes([1]) + d + bytes([k])

    def concat(k):
        return bytes([2, k])

    def share(i):
        return bytes([3, i])

    def blank_test(n):
        return bytes([4, n]) + bytes(range(n)) + bytes([1])

    yield "cursor_operations", (test(desc(b"h")) + test(desc(b"l"), False) + test(desc(b"w"))
                                + describe(desc(b"cursor"), 3))
    yield "duplicates", (test(desc(b"a")) + test(desc(b"b")) + test(again(0)) + test(again(1))
                         + test(again(0)) + describe(desc(b"g"), 4) + test(desc(b"c")) + test(again(4))
                         + concat(2))
    yield "blank_and_empty", (blank_test(3) + test(desc(b"x")) + describe(desc(b" \t"), 2)
                              + concat(0) + describe(desc(b"d"), 0) + blank_test(0) + describe(desc(b"e"), 1))
    yield "same_name", (test(desc(b"g")) + describe(again(0), 1) + test(again(0, True))
                        + describe(again(0), 1) + describe(desc(b"x"), 1) + describe(again(3), 1))
    yield "shared_subtrees", (test(desc(b"a")) + test(desc(b"b"), False) + concat(2) + share(0)
                              + describe(desc(b"p"), 1) + share(1) + describe(desc(b"q"), 1) + concat(2)
                              + share(0) + concat(2))
    yield "odd_bytes", (test(desc(b"\x00\xa0.\xff")) + test(desc(b" a.b ")) + test(again(1, True))
                        + describe(desc(b"'\n'"), 3))


def history_seeds():
    """Programs for fuzz-history: a text byte, then operation bytes."""
    def typed(text):
        keys = "ab\r\n\n \r\t"
        return bytes(keys.index(c) * 16 for c in text)

    undo, redo, move, begin, end, copy = 10, 11, 12, 13, 14, 15
    yield "typing_undo_redo", bytes([0]) + typed("ab ab\n") + bytes([undo] * 4 + [redo] * 2) + typed("a")
    yield "breaks_typed_by_breaks", bytes([1]) + bytes([move, 3]) + typed("\r\n\r\r\n") + bytes([7, 7]) + typed("\n")
    yield "edits_between_runs", (bytes([3]) + typed("ab") + bytes([8, 2, 1]) + typed("a\r")
                                 + bytes([9, 0, 2, copy]) + typed("b") + bytes([undo, undo, undo]) + typed(" "))
    yield "groups_and_moves", (bytes([2]) + typed("a") + bytes([begin]) + typed("ab") + bytes([end])
                               + typed("b") + bytes([move, 1]) + typed("a") + bytes([copy, undo, undo, redo]))


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(path):
        os.remove(os.path.join(path, name))
    for name, seed in seeds:
        data = seed.data if isinstance(seed, KeysSeed) else seed
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


write("keys", keys_seeds())
write("framework", framework_seeds())
write("history", history_seeds())
