#!/usr/bin/python3
"""Starts the screen reader, drives the app with the keyboard only (xdotool) and checks
what the reader spoke: the lines its speech client sent, from $SPEECH_LOG (speech_log/),
where each key pressed here is written too. Each scene starts the app afresh with its own
saved choices and a stand-in kit ($A11Y_KIT, whose OUTCOME file says how a run ends). With
$A11Y_TRANSCRIPTS set, each scene's keys and utterances are also written there as
SCENE.txt. Usage: orca_walk.py [SCENE...]

The reader is a program of its own, which can stall on a loaded machine. A scene that
fails is run once more with a new reader only when the reader is shown to be at fault: it
exited, or its main loop stayed in one handler across several samples of its stack (taken
with SIGUSR1, see speech_log/). An app that says the wrong thing, or nothing, fails."""
import os
import re
import signal
import subprocess
import sys
import time

LOG = os.environ["SPEECH_LOG"]
STACKS = os.environ["SPEECH_LOG_STACKS"]
APP = os.environ["A11Y_APP"]
KIT = os.environ["A11Y_KIT"]
HOME = os.environ["HOME"]
WORK = os.environ.get("A11Y_WORK", HOME)
TRANSCRIPTS = os.environ.get("A11Y_TRANSCRIPTS")
WAIT = 45.0  # seconds for one utterance: generous, for a loaded machine
READER_START = 90.0  # seconds for the reader to say that it is on


def entries():
    """Every line of the log so far as (kind, text): SPEAK for an utterance, CHAR for a
    character and KEY for a key name the reader said, PRESS for a key pressed here."""
    try:
        with open(LOG, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    out = []
    for line in lines:
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("SPEAK", "CHAR", "KEY", "PRESS"):
            out.append((parts[1], parts[2]))
    return out


def said():
    """Every utterance so far, in order."""
    return [text for kind, text in entries() if kind == "SPEAK"]


def note(kind, text):
    with open(LOG, "a", encoding="utf-8") as f:
        f.write(f"{time.monotonic():.3f} {kind} {text}\n")


class SceneFailed(Exception):
    pass


class Reader:
    """The screen reader: started here, so that a stalled one can be replaced."""

    def __init__(self):
        self.proc = None
        self.starts = 0

    def start(self):
        self.stop()
        self.starts += 1
        since = len(said())
        env = dict(os.environ, PYTHONPATH=os.environ["A11Y_SPEECH_LOG_DIR"])
        debug = os.path.join(WORK, f"reader-debug-{self.starts}.txt")
        out = open(os.path.join(WORK, f"reader-output-{self.starts}.txt"), "w")
        starter = os.path.join(os.path.dirname(os.path.abspath(__file__)), "start_reader.py")
        self.proc = subprocess.Popen([sys.executable, starter, debug], env=env,
                                     stdout=out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        end = time.time() + READER_START
        while time.time() < end:
            if any("Screen reader on" in line for line in said()[since:]):
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.2)
        print(f"note: the screen reader did not start (start {self.starts})")
        return False

    def stop(self):
        if not self.proc:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def main_stack(self):
        """The frames of the reader's main thread, innermost first; None if it did not
        answer."""
        try:
            size = os.path.getsize(STACKS)
        except OSError:
            size = 0
        self.proc.send_signal(signal.SIGUSR1)
        end = time.time() + 5
        while time.time() < end:
            try:
                with open(STACKS, encoding="utf-8", errors="replace") as f:
                    f.seek(size)
                    dump = f.read()
            except OSError:
                dump = ""
            # One block a thread; the main one ends in the program's module.
            for block in dump.split("\n\n"):
                if "in <module>" in block:
                    return [line.strip() for line in block.splitlines()
                            if line.strip().startswith("File ")]
            time.sleep(0.1)
        return None

    def fault(self):
        """Why the reader, not the app, is to blame; None when it is working."""
        if self.proc is None:
            return "no screen reader running"
        if self.proc.poll() is not None:
            return f"the screen reader exited (status {self.proc.returncode})"
        first = None
        for _ in range(8):
            frames = self.main_stack()
            if frames is None:
                continue
            # Waiting in its main loop: idle, ready for the app's next event.
            if frames and frames[0].endswith(" in start"):
                return None
            if first is None:
                first = frames
            elif frames != first:
                return None  # busy, but moving
            time.sleep(1)
        if first is None:
            return "the screen reader did not answer for its stack"
        return "the screen reader stayed in one handler: " + (first[0] if first else "?")


READER = Reader()


class Scene:
    def __init__(self, name):
        self.name = name
        self.start = len(entries())
        self.said_start = len(said())
        self.app = None

    def spoken(self):
        return said()[self.said_start:]

    def expect(self, text, since=None, timeout=WAIT):
        """Waits until an utterance after `since` (default: the scene's start) holds `text`
        (a string, or a compiled pattern); returns the index after it."""
        since = self.said_start if since is None else since
        end = time.time() + timeout
        while time.time() < end:
            lines = said()
            for i in range(since, len(lines)):
                if (text.search(lines[i]) if isinstance(text, re.Pattern) else text in lines[i]):
                    print(f"ok [{self.name}]: heard {lines[i]!r}")
                    return i + 1
            time.sleep(0.1)
        self.fail(f"never heard {text!r}")

    def mark(self):
        return len(said())

    def settle(self, since, quiet=2.0, limit=20.0):
        """Waits until the reader has said something after `since` and then nothing more
        for `quiet` seconds (at most `limit` seconds); returns the index after the last."""
        end = time.time() + limit
        count, still = -1, time.time()
        while time.time() < end:
            now = len(said())
            if now != count:
                count, still = now, time.time()
            elif now > since and time.time() - still > quiet:
                break
            time.sleep(0.1)
        return len(said())

    def never(self, text, since, until=None, why=""):
        """Fails when an utterance in [since, until) holds `text` (a string or a pattern)."""
        for line in said()[since:until]:
            if text.search(line) if isinstance(text, re.Pattern) else text in line:
                self.fail(f"heard {line!r}{': ' + why if why else ''}")

    def kit_stage(self):
        try:
            with open(os.path.join(KIT, "STAGE")) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0

    def wait_kit_stage(self, stage, timeout=120.0):
        """Waits until the stand-in build tool has begun `stage`."""
        end = time.time() + timeout
        while time.time() < end:
            if self.kit_stage() >= stage:
                return
            time.sleep(0.1)
        self.fail(f"the build never reached stage {stage}")

    def fail(self, why):
        print(f"FAIL [{self.name}]: {why}")
        print("---- what was spoken in this scene:")
        for line in self.transcript():
            print("   ", line)
        try:
            with open(os.path.join(HOME, f"{self.name}.app.log")) as f:
                print("---- the app's output:\n" + f.read()[-2000:])
        except OSError:
            pass
        print("---- the display:")
        for command in (["xprop", "-root", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"],
                        ["xdotool", "getwindowfocus", "getwindowname"]):
            done = subprocess.run(command, capture_output=True, text=True)
            print("   ", " ".join(command[:2]) + ":", (done.stdout + done.stderr).strip())
        self.save()
        self.stop()
        raise SceneFailed(why)

    def transcript(self):
        """The scene so far: each key pressed here, then what the reader said."""
        shown = {"PRESS": "[key: {}]", "SPEAK": "    {}", "CHAR": "    (character) {}",
                 "KEY": "    (key name) {}"}
        return [shown[kind].format(text) for kind, text in entries()[self.start:]]

    def save(self):
        if TRANSCRIPTS:
            os.makedirs(TRANSCRIPTS, exist_ok=True)
            with open(os.path.join(TRANSCRIPTS, self.name + ".txt"), "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in self.transcript()))

    def launch(self, page, choices, outcome="success"):
        """Starts the app; once more should the screen reader not notice its window (a
        reader still settling on a busy machine can miss the window's arrival: a question
        of the reader's start, not of what the app says)."""
        since = self.mark()
        self.start_app(page, choices, outcome)
        end = time.time() + 30
        while time.time() < end:
            if any("Korvane Setup" in line or "Step " in line for line in said()[since:]):
                return
            time.sleep(0.2)
        print(f"note [{self.name}]: the screen reader did not notice the window; starting again")
        self.stop()
        self.start_app(page, choices, outcome)

    def start_app(self, page, choices, outcome):
        settings = os.path.join(HOME, ".config", "Korvane")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "Korvane Setup.conf"), "w") as f:
            f.write("[General]\n" + "".join(f"{k}={v}\n" for k, v in choices.items()))
        with open(os.path.join(KIT, "OUTCOME"), "w") as f:
            f.write(outcome)
        try:
            os.remove(os.path.join(KIT, "STAGE"))
        except OSError:
            pass
        env = dict(os.environ, KVN_SETUP_PAGE=str(page), KVN_SETUP_KIT=KIT)
        env.pop("KVN_SETUP_DRY_RUN", None)
        self.app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL,
                                    stderr=open(os.path.join(HOME, f"{self.name}.app.log"), "a"))
        # The window manager gives a new window the focus; should it miss it on a busy
        # machine, the window is activated as a user would by clicking it.
        end = time.time() + WAIT
        while time.time() < end:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Korvane Setup$"], capture_output=True, text=True)
            if found.stdout.strip():
                window = found.stdout.split()[0]
                active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                        text=True).stdout.strip()
                if active != window:
                    subprocess.run(["xdotool", "windowactivate", window],
                                   capture_output=True)
                    subprocess.run(["xdotool", "windowfocus", window], capture_output=True)
                return
            time.sleep(0.2)
        self.fail("the window never showed")

    def stop(self):
        if not self.app:
            return
        self.app.send_signal(2)
        try:
            self.app.wait(20)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()
        self.app = None

    def key(self, *keys):
        note("PRESS", " ".join(keys))
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def chord(self, modifier, key, text, since):
        """Presses modifier+key and holds the modifier until `text` is heard. The reader
        takes the modifiers of the last key event it has seen when it comes to the caret's
        move: a modifier let go before that (as xdotool's chord does at once) makes Ctrl+Home
        a plain Home, for which it reads one character instead of the line."""
        note("PRESS", f"{modifier}+{key}")
        subprocess.run(["xdotool", "keydown", modifier, "key", key], check=True)
        try:
            return self.expect(text, since)
        finally:
            subprocess.run(["xdotool", "keyup", modifier], check=True)

    def type(self, text):
        note("PRESS", f"type {text!r}")
        subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)

    def tab_to(self, text, limit=14):
        """Presses Tab until the screen reader names `text` for the new focus. After each
        press it waits until the speech for the new focus has settled."""
        for _ in range(limit):
            since = self.mark()
            self.key("Tab")
            end = time.time() + 10
            count, quiet = 0, time.time()
            while time.time() < end:
                lines = said()[since:]
                if any(text in line for line in lines):
                    print(f"ok [{self.name}]: Tab reached {text!r}")
                    return self.mark()
                if len(lines) != count:
                    count, quiet = len(lines), time.time()
                elif count >= 2 and time.time() - quiet > 1.5:
                    break  # the key's echo and the new focus, said: not it
                time.sleep(0.1)
        self.fail(f"Tab never reached {text!r}")


def files():
    """Files the Files page accepts, and a build folder."""
    os.makedirs(os.path.join(HOME, "dumps"), exist_ok=True)
    nsp = os.path.join(HOME, "dumps", "game.nsp")
    keys = os.path.join(HOME, "dumps", "prod.keys")
    for path in (nsp, keys):
        with open(path, "w") as f:
            f.write("stand-in\n")
    return {"nsp": nsp, "keys": keys, "out": os.path.join(HOME, "KorvaneBuild")}


def walk():
    """Welcome to Done by keyboard: every page heard as it opens, the controls' values, the
    stages of a run and its outcome."""
    s = Scene("walk")
    choices = files()
    s.launch(0, choices)
    at = s.expect("Step 1 of 6: Welcome")
    s.expect("Continue is unavailable: tick the box", at - 1)
    s.tab_to("I own the game")
    at = s.mark()
    s.key("space")
    at = s.expect("Continue is available.", at)
    s.key("Return")  # a check box takes no Return: it is the window's Continue
    at = s.expect("Step 2 of 6: Prerequisites", at)
    s.expect("The build uses", at - 1)
    at = s.expect("Continue is available.", at)
    at = s.tab_to("Install xz compression (optional)")
    s.expect("not found", at - 1)
    s.tab_to("Continue push button")
    at = s.mark()
    s.key("Return")
    at = s.expect("Step 3 of 6: Game files", at)
    at = s.tab_to("Choose Keys file")
    s.expect(choices["keys"], at - 1)
    at = s.tab_to("Choose Title keys file")
    s.expect("Not chosen", at - 1)
    s.tab_to("Continue push button")
    at = s.mark()
    s.key("Return")
    at = s.expect("Step 4 of 6: Options", at)
    at = s.tab_to("Choose Build folder")
    s.expect(choices["out"], at - 1)
    s.tab_to("Render resolution")
    at = s.mark()
    s.key("Down")
    at = s.expect("1920x1080", at)
    s.key("Return")  # a closed picker leaves Return to the window
    at = s.expect("Step 5 of 6: Build", at)
    s.tab_to("Start build")
    at = s.mark()
    s.key("space")
    at = s.expect("Stage 1 of 13: preflight", at)
    at = s.expect("Open Korvane push button", at)
    done = s.expect("Step 6 of 6: Done. Korvane is ready.", at - 1)
    # Stages in order, each once, none after the outcome (one out of date is dropped).
    s.never(re.compile(r"Stage \d+ of 13"), done, s.settle(done), "a stage after the outcome")
    stages = [int(m.group(1)) for line in s.spoken()
              for m in [re.search(r"Stage (\d+) of 13", line)] if m]
    if stages != sorted(set(stages)):
        s.fail(f"stages out of order or said twice: {stages}")
    s.save()
    s.stop()


def files_nsp_only():
    """The Files page with only the game file chosen: why Continue waits, at arrival and
    on Return."""
    s = Scene("files-nsp-only")
    choices = files()
    s.launch(2, {"nsp": choices["nsp"]})
    at = s.expect("Step 3 of 6: Game files")
    s.expect("Continue is unavailable: Choose your keys file.", at - 1)
    at = s.mark()
    s.key("Return")
    s.expect("Continue is unavailable: Choose your keys file.", at)
    at = s.tab_to("Choose Ember Lattice 1.0.0 (.nsp) file")
    s.expect(choices["nsp"], at - 1)
    at = s.tab_to("Choose Keys file")
    s.expect("Not chosen", at - 1)
    s.save()
    s.stop()


def failing():
    """A run that fails: its stages, then the focus on Resume with the status and the first
    error line."""
    s = Scene("failing-build")
    s.launch(4, files(), outcome="fail")
    at = s.expect("Step 5 of 6: Build")
    s.tab_to("Start build")
    at = s.mark()
    s.key("space")
    at = s.expect("Stage 1 of 13: preflight", at)
    at = s.expect("Stage 5 of 13: import", at)
    at = s.expect("Resume push button", at)
    s.expect("Stopped (exit 1). error: the keys file does not open the dump at import", at - 1)
    s.save()
    return s


def log_and_find(failed):
    """The failed run's log read by line from the newest, by arrows, Ctrl+Home and
    Ctrl+End, each line whole (its last character too); Ctrl+F finds in it."""
    log = Scene("log-and-find")
    log.app, failed.app = failed.app, None
    last = ("The build stopped (exit 1). Fix what the message above says, then press "
            "Resume.")

    def whole(line):
        return re.compile("^" + re.escape(line) + "$")

    # Into the log: the caret waits on the newest line, read whole.
    at = log.tab_to(last)
    for line in ("see the keys file's first line",
                 "error: the keys file does not open the dump at import"):
        log.key("Up")
        at = log.expect(whole(line), at)
    at = log.chord("ctrl", "Home", re.compile(r"^Building in .*KorvaneBuild$"), at)
    at = log.chord("ctrl", "End", whole(last), at)
    log.key("ctrl+f")
    at = log.expect("Find in log", at)
    log.type("error")
    found = log.expect("1 of 1: error: the keys file does not open the dump at import", at)
    # Beyond the typed characters only the result: the match selected in the log, behind
    # the field, is not read out as it moves.
    log.never(re.compile(r"\b(un)?selected\b"), at, found, "the log's selection while typing")
    log.save()
    log.stop()


def failing_then_log():
    log_and_find(failing())


def start_slow_build(s):
    """Opens on the Build page with a slow kit and starts the build by keyboard; returns the
    mark just after the first stage was heard."""
    s.launch(4, files(), outcome="slow")
    s.expect("Step 5 of 6: Build")
    s.tab_to("Start build")
    at = s.mark()
    s.key("space")
    return s.expect("Stage 1 of 13: preflight", at)


def cancelled():
    """A run cancelled by keyboard: the time line heard on the way to Cancel; a
    confirmation, then the focus on Resume."""
    s = Scene("cancel")
    at = start_slow_build(s)
    # The time line is on the Tab path.
    s.tab_to("Elapsed")
    s.tab_to("Cancel push button")
    at = s.mark()
    s.key("space")
    at = s.expect("Cancelling.", at)
    at = s.expect("Resume push button", at)
    s.expect("Cancelled. Resume continues", at - 1)
    s.save()
    s.stop()


CHOOSER_TITLE = "Keys"


def chooser():
    """An open panel by keyboard: its title said once; a path typed and taken with Return
    while the completion list is open; then the focus back on the button that opened it,
    said, with the window active: Tab moves on from there and where am I names the new
    focus."""
    s = Scene("chooser")
    choices = files()
    s.launch(2, {"nsp": choices["nsp"]})
    s.expect("Step 3 of 6: Game files")
    s.tab_to("Choose Keys file")
    at = s.mark()
    s.key("space")
    s.expect(CHOOSER_TITLE, at)
    opened = s.settle(at)
    titles = [line for line in said()[at:opened]
              if re.match(r"^" + re.escape(CHOOSER_TITLE) + r"\b", line)]
    s.type(choices["keys"])
    s.settle(opened)
    at = s.mark()
    s.key("Return")
    at = s.expect("Choose Keys file push button", at)
    s.expect(choices["keys"], at - 1)
    s.tab_to("Choose Title keys file", limit=3)
    # Where am I names the focus: it is in an active window.
    at = s.mark()
    s.key("KP_Enter")
    s.expect("Choose Title keys file", at)
    if len(titles) > 1:
        s.fail(f"the chooser's title was said {len(titles)} times: {titles}")
    s.save()
    s.stop()


def quick_build_then_done():
    """A quick run: the outcome is the last thing heard, no stage after it. Then the Done
    page's actions each say what they did: the move (the new place, the older app in the
    Trash), opening the app."""
    s = Scene("done-actions")
    choices = files()
    older = os.path.join(HOME, "Applications", "Korvane.app")
    os.makedirs(os.path.join(older, "Contents"), exist_ok=True)
    s.launch(4, choices)
    s.expect("Step 5 of 6: Build")
    s.tab_to("Start build")
    at = s.mark()
    s.key("space")
    done = s.expect("Step 6 of 6: Done. Korvane is ready.", at)
    quiet = s.settle(done)
    s.never(re.compile(r"Stage \d+ of 13"), done, quiet, "a stage after the outcome")
    s.tab_to("Move to ")  # "Move to Applications", or "... the Applications folder"
    at = s.mark()
    s.key("space")
    s.expect(re.compile(r"Moved to .*Applications/Korvane\.app.*Trash"), at)
    s.tab_to("Open Korvane push button")
    at = s.mark()
    s.key("space")
    s.expect("Opening Korvane", at)
    s.save()
    s.stop()


def missing_tool():
    """The Prerequisites page names the required tool that is missing."""
    s = Scene("missing-tool")
    s.launch(1, {}, outcome="no-git")
    s.expect("Step 2 of 6: Prerequisites")
    # As the heading, or after it once the check is done; on a busy machine the check can
    # be done before the reader comes to the new window.
    s.expect("Continue is unavailable: Git is missing: Install, or skip (advanced).")
    s.save()
    s.stop()


def welcome_facts():
    """The Welcome page's facts are heard on the way to the box that confirms them."""
    s = Scene("welcome-facts")
    s.launch(0, files())
    s.expect("Step 1 of 6: Welcome")
    at = s.tab_to("I own the game")
    s.expect("25 GB of free space, an internet connection and 30 to 90 minutes", at - 1)
    s.expect("You are responsible for the game", at - 1)
    s.save()
    s.stop()


def alert_and_close():
    """During a long run: an alert's buttons heard without a stage notice cutting in, the
    stage said once it has closed."""
    s = Scene("alert-and-close")
    at = start_slow_build(s)
    s.wait_kit_stage(2)
    at = s.mark()
    s.key("ctrl+q")
    up = s.expect("Keep Building push button", at)
    stage = s.kit_stage()
    s.wait_kit_stage(stage + 2)
    s.settle(up)
    held = s.mark()
    s.never(re.compile(r"Stage \d+ of 13"), up, held, "a stage notice while the alert is up")
    s.key("Escape")
    s.expect(re.compile(r"Stage \d+ of 13"), held)
    s.save()
    s.stop()


def close_while_building():
    """Closing the window during a run says where it went and how to come back."""
    s = Scene("close-while-building")
    start_slow_build(s)
    at = s.mark()
    s.key("alt+F4")
    s.expect(re.compile(r"The build goes on with the window \w+\. To come back to it, "), at)
    s.save()
    s.stop()


SCENES = {"walk": walk, "welcome": welcome_facts, "missing-tool": missing_tool,
          "files": files_nsp_only, "chooser": chooser, "done": quick_build_then_done,
          "fail": failing_then_log, "cancel": cancelled, "alert": alert_and_close,
          "close": close_while_building}


def run(name):
    """Runs a scene; once more with a new screen reader when the reader was at fault."""
    for attempt in (1, 2):
        if READER.proc is None or READER.proc.poll() is not None:
            if not (READER.start() or READER.start()):
                sys.exit("FAIL: the screen reader never started speaking")
        try:
            SCENES[name]()
            return
        except SceneFailed:
            why = READER.fault()
            if why is None or attempt == 2:
                if why:
                    print(f"note: {why}")
                print(f"---- the screen reader's stacks: {STACKS}")
                sys.exit(1)
            print(f"note [{name}]: {why}; the scene again with a new screen reader")
            READER.stop()


if __name__ == "__main__":
    try:
        for scene in sys.argv[1:] or SCENES:
            run(scene)
    finally:
        READER.stop()
    print("PASS")
