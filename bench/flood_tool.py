#!/usr/bin/env python3
"""A stand-in build tool that writes a flood of output as fast as it can.

Lines of 20 to 200 bytes (newline included), the 13 stage markers spread evenly, about one
line in twenty starting with "error", and about one in a hundred carrying invalid UTF-8.
One write per line, like a tool printing unbuffered. Exits 0.

With KVN_BENCH_BLOCK=1 it block-buffers its output instead (4 KiB, as the C library does
for a pipe or a file), as compilers, make and most programs do when not on a terminal: then
the tool alone is fast, and what a front end adds to it shows.

With KVN_BENCH_RICH=1 the output looks like a real compiler's instead: colour escapes on a
third of the lines (located errors and warnings, ninja-style progress), carriage-return
progress rows, one line in a hundred of 1,000 to 3,000 bytes, and a few lines of more than
100,000 bytes, one of them 300,000.

With KVN_BENCH_PROGRESS=1 it prints carriage-return progress instead, as a download or a
clone does: KVN_BENCH_REWRITES (default 30000) rewrites of one row at 10,000 a second
(paced to the clock), a line feed closing each stage's row, the 13 stage markers between.

The line count comes from KVN_BENCH_LINES (default 1000000), so the same file works as the
kit's build tool (which is given the app's own arguments) and when run by hand.
"""
import io
import os
import random
import sys

STAGES = ["preflight", "workspace", "upstream", "toolchain", "import", "control", "lift",
          "shaders", "runtime", "build", "fonts", "data", "app"]
WORDS = [b"compiling", b"linking", b"object", b"section", b"function", b"lifted", b"block",
         b"shader", b"texture", b"symbol", b"offset", b"0x7f3a", b"done", b"cache", b"hit"]


def make_pool(rng, size):
    pool = []
    for i in range(size):
        length = rng.randint(20, 200)  # bytes, newline included
        if i % 20 == 7:
            head = b"error: "
        elif i % 100 == 13:
            head = b"bad utf-8 \xff\xfe \xe2\x82 "  # a stray pair and a cut-off sequence
        else:
            head = b""
        body = bytearray(head)
        while len(body) < length - 1:
            body += rng.choice(WORDS) + b" "
        pool.append(bytes(body[:length - 1]) + b"\n")
    return pool


def make_rich_pool(rng, size):
    pool = []
    for i in range(size):
        words = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 20)))
        kind = i % 3
        if i % 100 == 42:  # a long compile command
            n = rng.randint(1000, 3000)
            body = b"c++ -c " + (b"-Isrc/include/" + words.replace(b" ", b"/") + b" ") * 40
            line = body[:n]
        elif i % 50 == 17:  # a progress row rewritten in place
            line = b"".join(b"Receiving objects: %3d%% (%d/20)\r" % (p * 100 // 20, p)
                            for p in range(1, 20)) + b"Receiving objects: 100% (20/20), done."
        elif kind == 0 and i % 6 == 0:
            line = (b"\x1b[01m\x1b[Ksrc/lift/block_%d.cpp:%d:%d:\x1b[m\x1b[K \x1b[01;31m\x1b[K"
                    b"error: \x1b[m\x1b[K" % (i, i % 900 + 1, i % 80 + 1) + words)
        elif kind == 0:
            line = (b"\x1b[01m\x1b[Ksrc/lift/block_%d.cpp:%d:%d:\x1b[m\x1b[K \x1b[01;35m\x1b[K"
                    b"warning: \x1b[m\x1b[Kunused \x1b[01m\x1b[K%s\x1b[m\x1b[K [\x1b[01;35m"
                    b"\x1b[K-Wunused-variable\x1b[m\x1b[K]" % (i, i % 900 + 1, i % 80 + 1, words))
        else:
            line = b"[%d/4096] Building CXX object " % i + words
            if i % 20 == 7:
                line = b"error: " + words
        pool.append(line + b"\n")
    return pool


def huge_line(rng, n):
    chunk = b" ".join(rng.choice(WORDS) for _ in range(64)) + b" "
    return (chunk * (n // len(chunk) + 1))[:n] + b"\n"


def progress():
    import time
    rewrites = int(os.environ.get("KVN_BENCH_REWRITES", "30000"))
    write = sys.stdout.buffer.write
    flush = sys.stdout.buffer.flush
    per_stage = max(1, rewrites // len(STAGES))
    start = time.monotonic()
    done = 0
    for k, name in enumerate(STAGES, 1):
        write(b"[%d/13] %s: starting\n" % (k, name.encode()))
        for i in range(1, per_stage + 1):
            write(b"\rReceiving objects: %3d%% (%d/%d)" % (i * 100 // per_stage, i, per_stage))
            flush()
            done += 1
            ahead = start + done / 10000.0 - time.monotonic()
            if ahead > 0.001:
                time.sleep(ahead)
        write(b", done.\n")
    flush()


def main():
    if os.environ.get("KVN_BENCH_PROGRESS") == "1":
        progress()
        return
    total = int(os.environ.get("KVN_BENCH_LINES", "1000000"))
    rich = os.environ.get("KVN_BENCH_RICH") == "1"
    rng = random.Random(1)
    pool = make_rich_pool(rng, 4096) if rich else make_pool(rng, 4096)
    # Rich: lines of more than 100,000 bytes at a few places, one of them 300,000.
    huge = {}
    if rich:
        for k, n in enumerate([120000, 300000, 150000, 110000], 1):
            huge[total * k // 5] = huge_line(rng, n)
    mask = len(pool) - 1
    stream = sys.stdout.buffer
    if os.environ.get("KVN_BENCH_BLOCK") == "1":
        stream = io.BufferedWriter(io.FileIO(1, "wb", closefd=False), 4096)
    write = stream.write
    markers = len(STAGES)
    per_stage = max(1, (total - markers) // markers)
    written = 0
    for k, name in enumerate(STAGES, 1):
        if written >= total:
            break
        write(b"[%d/13] %s: starting\n" % (k, name.encode()))
        written += 1
        count = per_stage if k < markers else total - written
        count = min(count, total - written)
        for i in range(written, written + count):
            write(huge.get(i) or pool[i & mask])
        written += count
    stream.flush()


if __name__ == "__main__":
    main()
