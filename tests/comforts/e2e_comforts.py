#!/usr/bin/python3
"""The real app, started with a build (KVN_SETUP_AUTOSTART=1) whose tool waits halfway for a
go-ahead. Meanwhile the window is put in the background (another window takes the focus);
then the tool finishes. What the stand-in services recorded ($KVN_STAND_IN_RECORD) must show
the awake hold taken and released, the launcher progress shown and hidden, and the
notification of the finished build. Usage: e2e_comforts.py APP FIXTURES_DIR"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

app, fixtures = sys.argv[1], sys.argv[2]
record = os.environ["KVN_STAND_IN_RECORD"]


def entries():
    with open(record) as f:
        return [json.loads(line) for line in f if line.strip()]


def wait_for(what, test, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return
        time.sleep(0.05)
    print("timed out waiting for " + what, file=sys.stderr)
    for e in entries():
        print("  recorded:", e, file=sys.stderr)
    sys.exit(1)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    for e in entries():
        print("  recorded:", e, file=sys.stderr)
    sys.exit(1)


work = tempfile.mkdtemp()
kit = os.path.join(work, "kit")
os.makedirs(os.path.join(kit, "tools"))
shutil.copy(os.path.join(fixtures, "tool_go.py"), os.path.join(kit, "tools", "kvn_setup_cmd.py"))
go = os.path.join(work, "go")
env = dict(os.environ, HOME=os.path.join(work, "home"), KVN_SETUP_KIT=kit,
           KVN_SETUP_AUTOSTART="1", KVN_SETUP_PAGE="4", TOOL_GO_FILE=go,
           QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
os.makedirs(env["HOME"])
proc = subprocess.Popen([app], env=env)
other = None
try:
    wait_for("the awake hold", lambda: any(e.get("call") == "Inhibit" for e in entries()))
    wait_for("launcher progress",
             lambda: any(e.get("signal") == "Update" and e["visible"] and e["progress"] > 0
                         for e in entries()))
    # Another window takes the focus: ours is in the background when the run ends.
    other = subprocess.Popen(["xterm", "-title", "elsewhere", "-e", "sleep", "60"])
    # Focused once it is shown: a window that exists but is not mapped yet refuses the
    # focus (BadMatch), as a busy machine shows.
    focused = False
    end = time.monotonic() + 60
    while not focused and time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^elsewhere$"],
                               capture_output=True, text=True).stdout.split()
        focused = bool(found) and subprocess.run(
            ["xdotool", "windowfocus", "--sync", found[0]], capture_output=True,
            timeout=30).returncode == 0
        if not focused:
            time.sleep(0.1)
    if not focused:
        fail("no other window took the focus")
    time.sleep(0.5)  # the app sees its focus go
    open(go, "w").close()
    wait_for("the notification", lambda: any(e.get("call") == "Notify" for e in entries()))
    wait_for("the hold released", lambda: any(e.get("call") == "Close" for e in entries()))
finally:
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        proc.kill()
    if other:
        other.kill()
    shutil.rmtree(work, ignore_errors=True)

log = entries()
for e in log:
    print("recorded:", json.dumps(e))
inhibits = [e for e in log if e.get("call") == "Inhibit"]
closes = [e for e in log if e.get("call") == "Close"]
updates = [e for e in log if e.get("signal") == "Update"]
notes = [e for e in log if e.get("call") == "Notify"]
if len(inhibits) != 1 or inhibits[0]["flags"] != 12 or inhibits[0]["reason"] != "Building Korvane":
    fail("one hold of suspend and idle with a reason")
if [c["path"] for c in closes] != [inhibits[0]["path"]]:
    fail("the hold's request closed once")
if any(u["uri"] != "application://app.korvane.Setup.desktop" for u in updates):
    fail("launcher entry uri")
if not updates[0]["visible"] or updates[-1]["visible"]:
    fail("progress shown during the run and hidden at its end")
shown = [u["progress"] for u in updates if u["visible"]]
if shown != sorted(shown) or shown[-1] < 12 / 13 - 1e-6:
    fail("progress rising to the last stage: %s" % shown)
if len(notes) != 1 or notes[0]["summary"] != "Korvane is built" or notes[0]["actions"][:1] != ["default"]:
    fail("one notification of the finished build with a default action")
order = [log.index(inhibits[0]), log.index(closes[0]), log.index(notes[0])]
if order != sorted(order):
    fail("hold, release, then the notification")
print("ok: hold taken and released, progress %d updates, notification while in the background"
      % len(updates))
