#!/usr/bin/env python3
"""A stand-in build tool for the screen reader session: `check` finds everything but one
optional tool (and Git too when the file OUTCOME beside the kit says no-git); `run` ends as
OUTCOME says: success (leaves Korvane.app in the build folder), fail (an error line, exit
1) or slow (stages that take long, for a cancel; SIGINT ends it with 130). Each stage
begun is written to the file STAGE beside the kit, for a scene to wait on."""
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


def outcome():
    try:
        with open(os.path.join(HERE, "OUTCOME")) as f:
            return f.read().strip()
    except OSError:
        return "success"


def check():
    def rec(id_, title, ok, required, detail):
        return {"id": id_, "title": title, "ok": ok, "required": required, "detail": detail,
                "fix": "" if ok else "apt-get install xz-utils"}
    git = outcome() != "no-git"
    print(json.dumps([rec("python", "Python 3", True, True, "3.11"),
                      rec("git", "Git", git, True, "git 2.39" if git else "not found"),
                      rec("xz", "xz compression (optional)", False, False, "not found")]))
    return 0


def run(args):
    out = args[args.index("--out") + 1]
    end = outcome()
    signal.signal(signal.SIGINT, lambda *_: (say("Stopped at your request."), sys.exit(130)))
    pause = 3.0 if end == "slow" else 0.3
    for i, name in enumerate(NAMES, 1):
        with open(os.path.join(HERE, "STAGE"), "w") as f:
            f.write(str(i))
        say(f"[{i}/13] {name}: working")
        say(f"  {name} step one of {name} done")
        if end == "fail" and name == "import":
            say("error: the keys file does not open the dump at import")
            say("  see the keys file's first line")
            return 1
        time.sleep(pause)
    if end == "success":
        os.makedirs(os.path.join(out, "Korvane.app", "Contents"), exist_ok=True)
    say("all stages done")
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "check":
        sys.exit(check())
    if len(sys.argv) > 1 and sys.argv[1] == "run":
        sys.exit(run(sys.argv[2:]))
    sys.exit(2)
