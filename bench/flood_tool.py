#!/usr/bin/env python3
"""A stand-in build tool that writes a flood of output as fast as it can.

Lines of 20 to 200 bytes (newline included), the 13 stage markers spread evenly, about one
line in twenty starting with "error", and about one in a hundred carrying invalid UTF-8.
One write per line, like a tool printing unbuffered. Exits 0.

The line count comes from KVN_BENCH_LINES (default 1000000), so the same file works as the
kit's build tool (which is given the app's own arguments) and when run by hand.
"""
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


def main():
    total = int(os.environ.get("KVN_BENCH_LINES", "1000000"))
    rng = random.Random(1)
    pool = make_pool(rng, 4096)
    mask = len(pool) - 1
    write = sys.stdout.buffer.write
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
            write(pool[i & mask])
        written += count
    sys.stdout.flush()


if __name__ == "__main__":
    main()
