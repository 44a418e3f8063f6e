#!/usr/bin/env python3
"""A stand-in build tool for the screen reader session: `check` finds everything but one
optional tool; `run` ends as the file OUTCOME beside the kit says: success (leaves
Korvane.app in the build folder), fail (an error line, exit 1) or slow (stages that take
long, for a cancel; SIGINT ends it with 130)."""
import json
import os
import signal
import sys
import time

NAMES = ["preflight", "workspace", "upstream", "toolchain", "import", "control", "lift",
         "shaders", "runtime", "build", "fonts", "data", "app"]
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def say(line):
    print(line, flush=True)


def check():
    def rec(id_, title, ok, required, detail):
        return {"id": id_, "title": title, "ok": ok, "required": required, "detail": detail,
                "fix": "" if ok else "apt-get install xz-utils"}
    print(json.dumps([rec("python", "Python 3", True, True, "3.11"),
                      rec("git", "Git", True, True, "git 2.39"),
                      rec("xz", "xz compression (optional)", False, False, "not found")]))
    return 0


def run(args):
    out = args[args.index("--out") + 1]
    try:
        with open(os.path.join(HERE, "OUTCOME")) as f:
            outcome = f.read().strip()
    except OSError:
        outcome = "success"
    signal.signal(signal.SIGINT, lambda *_: (say("Stopped at your request."), sys.exit(130)))
    pause = 3.0 if outcome == "slow" else 0.3
    for i, name in enumerate(NAMES, 1):
        say(f"[{i}/13] {name}: working")
        say(f"  {name} step one of {name} done")
        if outcome == "fail" and name == "import":
            say("error: the keys file does not open the dump at import")
            say("  see the keys file's first line")
            return 1
        time.sleep(pause)
    if outcome == "success":
        os.makedirs(os.path.join(out, "Korvane.app", "Contents"), exist_ok=True)
    say("all stages done")
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "check":
        sys.exit(check())
    if len(sys.argv) > 1 and sys.argv[1] == "run":
        sys.exit(run(sys.argv[2:]))
    sys.exit(2)
