#!/usr/bin/env python3
"""Drives `korvane-setup --cli` as a subprocess, with fixture build tools and no display.

Usage: test_cli.py KORVANE_SETUP_EXECUTABLE FIXTURES_DIR KIT_DIR [unittest arguments]
Every run gets its own home folder (user defaults, build log) and its own kit, whose build
tool is one of the fixtures; DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed, so a
run that tried to open a display or load a platform plugin would fail.
"""
import datetime
import errno
import fcntl
import importlib.util
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

EXE, FIXTURES, REFERENCE_KIT = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]

STAGES = ["preflight", "workspace", "upstream", "toolchain", "import", "control", "lift",
          "shaders", "runtime", "build", "fonts", "data", "app"]
HEADER = re.compile(rb"\n=== Korvane Setup build started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000 ===\n")


class World:
    """A home folder, a kit with a fixture as its build tool, and the CLI's environment."""

    def __init__(self, tool=None, kit=None):
        self.tmp = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.tmp.name, "home")
        os.makedirs(self.home)
        if kit is None:
            kit = os.path.join(self.tmp.name, "kit")
            os.makedirs(os.path.join(kit, "tools"))
            if tool:
                shutil.copy(os.path.join(FIXTURES, tool), os.path.join(kit, "tools", "kvn_setup_cmd.py"))
        self.kit = kit
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KVN_SETUP_DRY_RUN",
                                 "KVN_SETUP_AUTOSTART", "KVN_SETUP_PAGE", "XDG_CONFIG_HOME")}
        self.env.update(HOME=self.home, KVN_SETUP_KIT=kit, KVN_KIT_STAGE_SECONDS="0")
        self.nsp = self.file("dumps/game.nsp", b"dump")
        self.keys = self.file("dumps/prod.keys", b"keys")

    def close(self):
        self.tmp.cleanup()

    def file(self, relative, content=b""):
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    @property
    def log_path(self):
        return os.path.join(self.home, "Korvane", "setup-build.log")

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def settings(self):
        """The user defaults as the window reads them: key -> value."""
        path = os.path.join(self.home, ".config", "Korvane", "Korvane Setup.conf")
        values = {}
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if "=" in line and not line.startswith("["):
                        key, value = line.rstrip("\n").split("=", 1)
                        values[key] = value
        return values

    def write_settings(self, **values):
        path = os.path.join(self.home, ".config", "Korvane", "Korvane Setup.conf")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("[General]\n" + "".join(f"{k}={v}\n" for k, v in values.items()))

    def run(self, *args, env=None, cwd=None, timeout=60, cli=True):
        full = dict(self.env, **(env or {}))
        return subprocess.run([EXE, *(["--cli"] if cli else []), *args], env=full,
                              cwd=cwd or self.home, capture_output=True, timeout=timeout)

    def start(self, *args, env=None):
        full = dict(self.env, **(env or {}))
        return subprocess.Popen([EXE, "--cli", *args], env=full, cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def build_args(self):
        return ["build", "--nsp", self.nsp, "--keys", self.keys]


def wait_for(predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


def read_until(stream, needle, seconds=20.0):
    """Reads a pipe until `needle` has arrived; returns everything read."""
    data = b""
    end = time.monotonic() + seconds
    fd = stream.fileno()
    while needle not in data and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            data += chunk
    return data


def proc_state(pid):
    """A process's state letter from /proc ("T" when stopped), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def signal_sets(pid):
    """The signals a process ignores and catches, from /proc: (ignored, caught)."""
    masks = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("SigIgn", "SigCgt"):
                masks[key] = int(value.strip(), 16)
    as_set = lambda mask: {s for s in range(1, 65) if mask >> (s - 1) & 1}
    return as_set(masks["SigIgn"]), as_set(masks["SigCgt"])


def status_draws(data):
    """The status lines a terminal run drew: the text after each erase of the row."""
    draws = []
    for segment in data.split(b"\r\x1b[K")[1:]:
        text = re.sub(rb"^\x1b\[\d+A\x1b\[J", b"", segment.rsplit(b"\r\n", 1)[-1])
        if text:
            draws.append(text)
    return draws


def burst_lines(count):
    """The lines tool_bursts.py writes, each with its line feed."""
    found = importlib.util.spec_from_file_location("tool_bursts", os.path.join(FIXTURES, "tool_bursts.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.lines(count)


def terminal_lines(data):
    """The lines a terminal run wrote, without the status display drawn between them."""
    return [segment.rsplit(b"\r\x1b[K", 1)[-1] for segment in data.split(b"\r\n")[:-1]]


class CliTest(unittest.TestCase):
    def world(self, tool=None, kit=None):
        w = World(tool, kit)
        self.addCleanup(w.close)
        return w

    # --- the command line itself ---------------------------------------------------------

    def test_help_and_version(self):
        w = self.world()
        general = w.run("--help").stdout.decode()
        for args in (["--help"], ["-h"], ["help"], ["build", "--help"], ["help", "build"],
                     ["help", "check"], ["help", "status"], ["help", "report"], ["check", "-h"]):
            with self.subTest(args=args):
                r = w.run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                text = r.stdout.decode()
                self.assertTrue(text.startswith("Usage: korvane-setup [--cli] COMMAND [OPTIONS]\n"))
                long_lines = [line for line in text.splitlines() if len(line) > 80]
                self.assertEqual(long_lines, [], "help lines fit in 80 columns")
                if args[-1] in ("build", "check", "status", "report"):
                    self.assertIn("\n" + args[-1] + ": ", text)
                    self.assertNotEqual(text, general)
        for word in ("check", "build", "status", "report", "help COMMAND", "--nsp", "--keys",
                     "--title-keys", "--fonts", "--out", "--render-res", "--dry-run", "--json",
                     "--kit", "--color", "NO_COLOR", "-q, --quiet", "-v, --verbose",
                     "-V, --version", "128+N", "64", "65", "69", "70", "75", "130",
                     "setup-build.lock", "setup-build-run.json"):
            self.assertIn(word, general)
        self.assertIn("Ctrl-C", w.run("help", "build").stdout.decode())
        for flag in ("--version", "-V"):
            r = w.run(flag)
            self.assertEqual(r.returncode, 0)
            self.assertRegex(r.stdout.decode(), r"^Korvane Setup \S+\n$")

    def test_without_a_display_nothing_crashes(self):
        # No --cli: help, the version and a command word need no display either; the window
        # says in one line that there is none, and what works without one.
        no_display = ("korvane-setup: no display (DISPLAY and WAYLAND_DISPLAY are not set) to "
                      "open the window on; `korvane-setup --cli` works without one.\n")
        cases = [
            (["--help"], 0, r"^Usage: korvane-setup ", ""),
            (["-h"], 0, r"^Usage: korvane-setup ", ""),
            (["--version"], 0, r"^Korvane Setup \S+\n$", ""),
            (["status"], 0, r"^Last run: ", ""),
            (["status", "--json"], 0, r"^\{", ""),
            ([], 69, r"^$", no_display),
            (["-style", "fusion"], 69, r"^$", no_display),
            # Options before the command word choose the terminal, as a command word does.
            (["-q", "status"], 0, r"^Last run: ", ""),
            (["-v", "status"], 0, r"^Last run: ", ""),
            (["--json", "status"], 0, r"^\{", ""),
            (["--color=never", "--kit", "{kit}", "status"], 0, r"^Last run: ", ""),
            (["-q", "-v", "status"], 64, r"^$", "korvane-setup: --quiet and --verbose cannot be "
                                                 "used together\n"
                                                 "Run `korvane-setup --help` for the commands and "
                                                 "options.\n"),
            # With nothing after them they are no command: still the window.
            (["-q"], 69, r"^$", no_display),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                w = self.world("tool_stages.py")
                r = w.run(*[a.replace("{kit}", w.kit) for a in args], cli=False)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertRegex(r.stdout.decode(), out)
                self.assertEqual(r.stderr.decode(), err)
                self.assertEqual(w.settings(), {})

    def test_a_stale_display_never_reaches_a_command(self):
        # DISPLAY names a server nobody runs: the window's platform plugin would abort (134).
        # Options before a command choose the terminal before anything of the GUI is touched.
        for args in (["-q", "status"], ["--json", "status"], ["--color=never", "status"],
                     ["-v", "status"], ["status"]):
            with self.subTest(args=args):
                w = self.world("tool_stages.py")
                r = w.run(*args, cli=False, env={"DISPLAY": ":97531", "XAUTHORITY": "/nonexistent"})
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")

    def test_the_manual_describes_every_option_and_command(self):
        # The help is generated from the parser; the manual is written by hand and drifts.
        manual_in = os.path.join(os.path.dirname(FIXTURES), os.pardir, "packaging", "korvane-setup.1.in")
        with open(manual_in, encoding="utf-8") as f:
            manual = f.read()
        help_text = self.world().run("--help").stdout.decode()
        options = re.findall(r"^\s+(?:-\w, )?--([\w-]+)", help_text, re.M)
        self.assertIn("render-res", options)
        # Each option has an entry of its own: the line after a .TP names it.
        entries = re.findall(r"^\.TP\n(.*)$", manual, re.M)
        for name in options:
            spelled = "\\-\\-" + name.replace("-", "\\-")
            self.assertTrue(any(spelled in e for e in entries), f"--{name} has no entry in the manual")
        for command in ("check", "build", "status", "report", "help"):
            self.assertRegex(manual, rf"\n\.TP\n\.B {command}\n", f"{command} has no entry in the manual")
        for status in ("0", "1", "64", "65", "69", "70", "75", "130", "128+"):
            self.assertRegex(manual, rf"\n\.TP\n\.BI? {re.escape(status)}", f"exit status {status}")
        if shutil.which("man"):
            page = os.path.join(self.world().home, "korvane-setup.1")
            with open(page, "w", encoding="utf-8") as f:
                f.write(manual.replace("@KVN_MAN_DATE@", "2025-01-01").replace("@PROJECT_VERSION@", "0"))
            r = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr.decode(), "", "the manual has formatting warnings")

    def test_usage_errors_start_nothing(self):
        # Every problem is said, with the nearest name for a slip; only build changes the
        # saved choices, so a command that reads refuses them.
        cases = [
            ([], ["a command is needed"]),
            (["frobnicate"], ['unknown command "frobnicate"']),
            (["chekc"], ['unknown command "chekc" (the commands are check, build, status, report '
                         'and help); did you mean check?']),
            (["buidl", "--nsp", "x"], ["did you mean build?"]),
            (["check", "build"], ["one command only"]),
            (["build", "--no-such-option"], ["unknown option --no-such-option"]),
            (["build", "--nsq", "x.nsp"], ["unknown option --nsq; did you mean --nsp?"]),
            (["build", "--json"], ["--json is for check and status"]),
            (["status", "--dry-run"], ["--dry-run is for build"]),
            (["status", "--nsp="], ["--nsp is for build (only build changes the saved choices)"]),
            (["check", "--nsp", "/does/not/exist.nsp"], ["--nsp is for build"]),
            (["build", "--render-res", "1024x768"], ['unknown render resolution "1024x768"']),
            (["build", "--render-res", "1920x108"], ["did you mean 1920x1080?"]),
            (["build", "--nsp"], ["--nsp needs a FILE after it"]),
            (["build", "--json=yes"], ["--json takes no value"]),
            (["status", "--color=sometimes"], ["--color takes auto, always or never"]),
            (["help", "biuld"], ['no help for "biuld" (the commands are check, build, status, '
                                 'report and help); did you mean build?']),
            (["build", "-x"], ["unknown option -x"]),
            (["build", "-q", "-v"], ["--quiet and --verbose cannot be used together"]),
            (["-vq", "check"], ["--quiet and --verbose cannot be used together"]),
            (["build", "--drry-run", "--jsno", "--render-res", "8k"],
             ["did you mean --dry-run?", "did you mean --json?", 'unknown render resolution "8k"']),
        ]
        for args, messages in cases:
            with self.subTest(args=args):
                w = self.world("tool_stages.py")
                w.write_settings(nsp=w.nsp, keys=w.keys)
                r = w.run(*args)
                self.assertEqual(r.returncode, 64)
                err = r.stderr.decode()
                for message in messages:
                    self.assertIn(message, err)
                self.assertEqual(len(err.splitlines()), len(messages) + 1, err)
                self.assertTrue(err.endswith("Run `korvane-setup --help` for the commands and options.\n"))
                self.assertEqual(r.stdout, b"")
                self.assertIsNone(w.log())
                self.assertEqual(w.settings(), {"nsp": w.nsp, "keys": w.keys})

    def test_nearest_name_is_offered_only_for_a_slip(self):
        cases = [("stauts", "status"), ("reprot", "report"), ("chek", "check"),
                 ("xyz", None), ("b", None), ("compile", None)]
        for word, meant in cases:
            with self.subTest(word=word):
                err = self.world().run(word).stderr.decode()
                if meant:
                    self.assertIn(f"did you mean {meant}?", err)
                else:
                    self.assertNotIn("did you mean", err)

    def test_reading_never_writes(self):
        # status, check and report leave the saved choices exactly as they were, byte for
        # byte; a build refused for its input too.
        w = self.check_world([self.record("a", True, True)])
        w.write_settings(nsp=w.nsp, keys=w.keys, renderRes="2560x1440")
        path = os.path.join(w.home, ".config", "Korvane", "Korvane Setup.conf")
        with open(path, "rb") as f:
            before = f.read()
        for args in (["status"], ["status", "--json"], ["check"], ["check", "--json"], ["report"],
                     ["build", "--nsp", "/does/not/exist.nsp"], ["build", "--out", ""]):
            with self.subTest(args=args):
                w.run(*args)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), before)

    # --- check ---------------------------------------------------------------------------

    def check_world(self, records):
        w = self.world("check_tool.py")
        reply = w.file("reply.json", json.dumps(records).encode())
        w.env["KVN_TEST_REPLY_FILE"] = reply
        return w

    @staticmethod
    def record(id_, ok, required):
        return {"id": id_, "title": id_.upper() + " tool", "ok": ok, "required": required,
                "detail": "found" if ok else "not found", "fix": "sudo apt-get install " + id_}

    def test_check_exit_follows_the_gate(self):
        cases = [
            ("all present", [self.record("a", True, True), self.record("b", True, False)], 0),
            ("only an optional one missing", [self.record("a", True, True), self.record("b", False, False)], 0),
            ("a required one missing", [self.record("a", True, True), self.record("b", False, True)], 69),
        ]
        for name, records, status in cases:
            with self.subTest(name):
                w = self.check_world(records)
                r = w.run("check")
                self.assertEqual(r.returncode, status, r.stderr)
                lines = r.stdout.decode().splitlines()
                for rec in records:
                    word = "present" if rec["ok"] else "missing"
                    need = "required" if rec["required"] else "optional"
                    self.assertIn(f"{word}  {need}  {rec['title']}: {rec['detail']}", lines)
                    fix_line = "fix: " + rec["fix"]
                    self.assertEqual(any(l.strip() == fix_line for l in lines), not rec["ok"])

                j = w.run("check", "--json")
                self.assertEqual(j.returncode, status)
                doc = json.loads(j.stdout)
                self.assertEqual(doc["schema"], 2)
                self.assertEqual(doc["ok"], status == 0)
                self.assertEqual(doc["prereqs"], records)

    def test_a_check_without_an_answer_is_never_a_success(self):
        # Each fault of the kit's check: the fallback record stands in, but the check says
        # why there is no answer and exits 69; a list that came with a failure is shown.
        no_answer = "The kit's check gave no answer: {}."
        def kit_gone(w):
            shutil.rmtree(w.kit)
        def tool_gone(w):
            os.remove(w.tool)
        def tool_folder(w):
            os.remove(w.tool)
            os.makedirs(w.tool)
        def tool_loop(w):
            os.remove(w.tool)
            os.symlink(w.tool, w.tool)
        def unparseable(w):
            w.env["KVN_TEST_REPLY_FILE"] = w.file("reply", b"Checking...\n[]\n")
        def exits_1(w):
            w.env["KVN_TEST_EXIT"] = "1"
        cases = [
            # name, tool fixture, fault, message, records shown (None: the fallback record)
            ("no kit folder", "check_tool.py", kit_gone, no_answer.format("no kit folder at {kit}"), None),
            ("no build tool", "check_tool.py", tool_gone, no_answer.format("no build tool at {tool}"), None),
            ("the tool is a folder", "check_tool.py", tool_folder,
             no_answer.format("the build tool {tool} is a folder"), None),
            ("the tool cannot be read", "check_tool.py", tool_loop,
             no_answer.format("the build tool {tool} cannot be read (Too many levels of symbolic links)"), None),
            ("an unparseable reply", "check_tool.py", unparseable,
             no_answer.format("its reply was not a list of prerequisites"), None),
            ("exit 1 and nothing said", "check_tool.py", exits_1,
             no_answer.format("it exited with status 1"), None),
            ("exit 1 with Git listed missing", "check_git_missing.py", None,
             no_answer.format("it exited with status 1"), None),
        ]
        for name, tool, fault, message, ids in cases:
            with self.subTest(name):
                w = self.world(tool)
                w.tool = os.path.join(w.kit, "tools", "kvn_setup_cmd.py")
                if fault:
                    fault(w)
                message = message.format(kit=w.kit, tool=w.tool)
                r = w.run("check")
                self.assertEqual(r.returncode, 69, r.stderr)
                self.assertEqual(r.stderr.decode(), message + "\n")
                out = r.stdout.decode()
                self.assertNotIn("Every required prerequisite is present.", out)
                self.assertNotIn("can't open file", out + r.stderr.decode())
                if ids:
                    self.assertIn("missing  required  Git: not found", out.splitlines())
                    self.assertIn("fix: sudo apt-get install git", out)
                    self.assertIn("A required prerequisite is missing", out)
                else:
                    self.assertIn("The prerequisites are not known: the kit's check did not succeed", out)
                doc = json.loads(w.run("check", "--json").stdout)
                self.assertEqual([p["id"] for p in doc["prereqs"]], ids or ["clt"])
                self.assertEqual((doc["ok"], doc["message"]), (False, message))

    def test_build_without_a_usable_tool_exits_69_naming_it(self):
        cases = [("no build tool", False, "no build tool at {tool}"),
                 ("the tool is a folder", True, "the build tool {tool} is a folder")]
        for name, folder, reason in cases:
            with self.subTest(name):
                w = self.world()
                tool = os.path.join(w.kit, "tools", "kvn_setup_cmd.py")
                if folder:
                    os.makedirs(tool)
                r = w.run(*w.build_args())
                self.assertEqual(r.returncode, 69, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr.decode(), "korvane-setup: could not start the build: " +
                                 reason.format(tool=tool) +
                                 "; `korvane-setup check` lists what the build needs.\n")
                # Nothing of a run was started: no log and no choices saved.
                self.assertIsNone(w.log())
                self.assertEqual(w.settings(), {})

    def test_check_shows_the_kits_texts_visibly(self):
        # A kit's escape sequences are shown, never acted on by the terminal; JSON keeps them.
        # A line feed cannot fake a line of the report either.
        records = [{"id": "x", "title": "<b>X</b>\x1b[31m", "ok": False, "required": True,
                    "detail": "found\rnothing\nEvery required prerequisite is present.",
                    "fix": "true \x1b[8m; touch /tmp/x \x1b[0m\nsecond"}]
        w = self.check_world(records)
        r = w.run("check")
        out = r.stdout.decode()
        self.assertNotIn("\x1b", out)
        self.assertNotIn("\r", out)
        lines = out.splitlines()
        self.assertIn("missing  required  <b>X</b>\\x1b[31m: found\\rnothing\\nEvery required "
                      "prerequisite is present.", lines)
        self.assertIn("fix: true \\x1b[8m; touch /tmp/x \\x1b[0m\\nsecond", [l.strip() for l in lines])
        self.assertNotIn("Every required prerequisite is present.", lines)
        doc = json.loads(w.run("check", "--json").stdout)
        self.assertEqual(doc["prereqs"], records)

    def test_check_warns_once_when_others_can_change_the_kit(self):
        cases = [("kit folder", "", 0o777, ""), ("tools folder", "tools", 0o775, " {kit}/tools is writable by others."),
                 ("build tool", "tools/kvn_setup_cmd.py", 0o666,
                  " {kit}/tools/kvn_setup_cmd.py is writable by others."), ("closed", "", 0o755, None)]
        for name, relative, mode, tail in cases:
            with self.subTest(name):
                w = self.check_world([self.record("a", True, True)])
                os.chmod(os.path.join(w.kit, relative) if relative else w.kit, mode)
                r = w.run("check")
                self.assertEqual(r.returncode, 0, r.stderr)
                warning = "" if tail is None else \
                    f"The kit folder {w.kit} can be changed by other users." + tail.format(kit=w.kit)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(sum("can be changed by other users" in l for l in lines), 1 if warning else 0)
                if warning:
                    self.assertIn(warning, lines)
                doc = json.loads(w.run("check", "--json").stdout)
                self.assertEqual(doc["kitWarning"], warning)

    def test_what_it_writes_is_private_whatever_the_umask(self):
        w = self.world("tool_stages.py")
        # What a real tool leaves, in a build folder outside the app's own folder.
        os.makedirs(os.path.join(w.home, "out dir", "Korvane.app"))
        r = subprocess.run([EXE, "--cli", *w.build_args(), "--out", "out dir"], env=w.env,
                           cwd=w.home, capture_output=True, timeout=60,
                           preexec_fn=lambda: os.umask(0))
        self.assertEqual(r.returncode, 0, r.stderr)
        config = os.path.join(w.home, ".config")
        modes = {
            config: 0o700,
            os.path.join(config, "Korvane"): 0o700,
            os.path.join(config, "Korvane", "Korvane Setup.conf"): 0o600,
            os.path.join(w.home, "Korvane"): 0o700,
            w.log_path: 0o600,
        }
        history = os.path.join(w.home, "Korvane", "setup-build-history.json")
        if os.path.exists(history):
            modes[history] = 0o600
        for path, mode in modes.items():
            self.assertEqual(oct(os.stat(path).st_mode & 0o7777), oct(mode), path)

    # --- build: input --------------------------------------------------------------------

    def test_bad_input_names_the_option_and_the_path_and_keeps_the_choices(self):
        home = lambda w, p: os.path.join(w.home, p)
        cases = [
            ("no dump", [], {"keys": "K"}, lambda w: [
                "--nsp: no game dump chosen; pass --nsp FILE, your Ember Lattice 1.0.0 dump (.nsp)",
                "--keys: no file at K"]),
            ("missing dump", ["--nsp", "gone.nsp"], {}, lambda w: [
                "--nsp: no file at " + home(w, "gone.nsp"),
                "--keys: no file at /saved/prod.keys"]),
            ("not an nsp", ["--nsp", "dumps/prod.keys", "--keys", "dumps/prod.keys"], {}, lambda w: [
                "--nsp: " + w.keys + " is not an .nsp dump (only .nsp dumps are supported)"]),
            ("no keys", ["--nsp", "dumps/game.nsp", "--keys", ""], {}, lambda w: [
                "--keys: no keys file chosen; pass --keys FILE"]),
            ("missing keys", ["--nsp", "dumps/game.nsp", "--keys", "nokeys"], {}, lambda w: [
                "--keys: no file at " + home(w, "nokeys")]),
            ("missing title keys and fonts", ["--nsp", "dumps/game.nsp", "--keys", "dumps/prod.keys",
                                              "--title-keys", "gone", "--fonts", "dumps/prod.keys"], {},
             lambda w: ['--title-keys: no file at ' + home(w, "gone") + ' (--title-keys "" for none)',
                        "--fonts: no folder at " + w.keys +
                        ' (--fonts "" for the open-licensed replacements)']),
            ("no build folder", ["--nsp", "dumps/game.nsp", "--keys", "dumps/prod.keys", "--out", ""], {},
             lambda w: ["--out: no build folder chosen; pass --out DIR"]),
            ("build folder holds the kit", ["--nsp", "dumps/game.nsp", "--keys", "dumps/prod.keys",
                                            "--out", "Korvane"], {},
             lambda w: ["--out: the build folder " + home(w, "Korvane") + " must not be, contain or "
                        "be inside the setup kit folder (" + home(w, "Korvane/kit") + ")"]),
            ("every problem at once", ["--nsp", "", "--keys", "", "--out", ""], {}, lambda w: [
                "--nsp: no game dump chosen; pass --nsp FILE, your Ember Lattice 1.0.0 dump (.nsp)",
                "--keys: no keys file chosen; pass --keys FILE",
                "--out: no build folder chosen; pass --out DIR"]),
        ]
        for name, args, saved, messages in cases:
            with self.subTest(name):
                w = self.world("tool_stages.py")
                before = dict(saved) if saved else {"nsp": "/saved/a.nsp", "keys": "/saved/prod.keys"}
                w.write_settings(**before)
                r = w.run("build", *args)
                self.assertEqual(r.returncode, 65, r.stdout)
                self.assertEqual(r.stderr.decode().splitlines(),
                                 ["korvane-setup: " + m for m in messages(w)] +
                                 ["Nothing was started, and the saved choices are as they were."])
                self.assertEqual(r.stdout, b"")
                self.assertIsNone(w.log(), "nothing may start")
                self.assertEqual(w.settings(), before)
                # status says the same problems, and changes nothing either.
                doc = json.loads(w.run("status", "--json").stdout)
                self.assertEqual(w.settings(), before)
                if not args:
                    self.assertEqual(doc["problems"], messages(w))

    def test_choices_are_saved_as_the_pages_save_them(self):
        w = self.world("tool_stages.py")
        os.makedirs(os.path.join(w.home, "fonts"))
        os.makedirs(os.path.join(w.home, "out dir", "Korvane.app"))  # what a real tool leaves
        r = w.run("build", "--nsp", "dumps/../dumps/game.nsp", "--keys", "dumps/prod.keys",
                  "--title-keys", "dumps/prod.keys", "--fonts", "fonts/", "--out", "out dir",
                  "--render-res", "2560x1440")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(w.settings(), {
            "nsp": w.nsp, "keys": w.keys, "titleKeys": w.keys,
            "fonts": os.path.join(w.home, "fonts"), "out": os.path.join(w.home, "out dir"),
            "renderRes": "2560x1440"})
        # Stock is stored as the empty text; an empty optional path clears it.
        r = w.run("build", "--render-res", "stock", "--title-keys", "")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(w.settings()["renderRes"], "")
        self.assertEqual(w.settings()["titleKeys"], "")
        # What the window saved is what the command line builds with.
        w.write_settings(nsp=w.nsp, keys=w.keys, out=os.path.join(w.home, "from window"),
                         renderRes="3840x2160")
        doc = json.loads(w.run("status", "--json").stdout)
        self.assertEqual(doc["choices"]["out"], os.path.join(w.home, "from window"))
        self.assertEqual(doc["choices"]["renderRes"], "3840x2160")
        self.assertIsNone(doc["fileError"])

    def test_a_build_folder_with_spaces_is_warned_about_and_the_build_goes_on(self):
        # (what is given, what is saved, the folder built in or None, warned)
        cases = [
            ("given", ["--out", "my builds"], {}, "my builds", True),
            ("saved", [], {"out": "SAVED/saved builds"}, "saved builds", True),
            ("a tab is no space", ["--out", "my\tbuilds"], {}, "my\tbuilds", False),
            ("plain", ["--out", "builds"], {}, "builds", False),
        ]
        for name, args, saved, folder, warned in cases:
            with self.subTest(name):
                w = self.world("tool_stages.py")
                out = os.path.join(w.home, folder)
                os.makedirs(os.path.join(out, "Korvane.app"))  # what a real tool leaves
                if saved:
                    w.write_settings(out=saved["out"].replace("SAVED", w.home))
                r = w.run(*w.build_args(), *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                warning = ("korvane-setup: warning: --out: the build folder " + out +
                           " contains spaces; the build is only tested in folders without spaces,"
                           " and the default (" + os.path.join(w.home, "Korvane", "build") +
                           ") is safest")
                lines = r.stderr.decode().splitlines()
                # Said first, before the build starts; the build still runs to its end.
                self.assertEqual(lines[:1] if warned else [], [warning] if warned else [])
                self.assertFalse(any("contains spaces" in l for l in lines[1:]), lines)
                self.assertIn(b"Finished in", r.stdout)

    def test_a_choice_that_cannot_be_saved_is_said_so(self):
        # Each way holds as root too.
        def folder_is_a_file(conf_dir):
            shutil.rmtree(conf_dir)
            with open(conf_dir, "w"):
                pass
        def file_is_a_folder(conf_dir):
            conf = os.path.join(conf_dir, "Korvane Setup.conf")
            os.remove(conf)
            os.makedirs(conf)
        def undo(conf_dir):
            if os.path.isfile(conf_dir):
                os.remove(conf_dir)
            else:
                shutil.rmtree(conf_dir)
        said = ("Not saved: --nsp, --keys. Your choice could not be saved in "
                "{conf_dir}/Korvane Setup.conf, so it holds only until Korvane Setup quits")
        cannot = (". Check that the file and its folder can be written and that the disk has "
                  "room.")
        irregular = (": that is not a regular file (or a link to one), and Korvane Setup writes "
                     "only to a regular file there.")
        cases = [
            # name, how the defaults are spoilt, why, tool, env, exit status, the outcome's words
            ("the folder is a file", folder_is_a_file, cannot, "tool_stages.py", {}, 0,
             "Dry run finished"),
            ("the file is a folder", file_is_a_folder, irregular, "tool_stages.py", {}, 0,
             "Dry run finished"),
            ("and the build fails", folder_is_a_file, cannot, "tool_exit.py", {"TOOL_EXIT": "3"}, 1,
             "The build failed"),
        ]
        for name, spoil, why, tool, env, status, outcome in cases:
            with self.subTest(name):
                w = self.world(tool)
                w.write_settings(keys=w.keys)
                conf_dir = os.path.join(w.home, ".config", "Korvane")
                spoil(conf_dir)
                # A build goes on with the choice, for this run only; that is said first, before
                # any line of the build (both streams in one pipe show the order).
                full = dict(w.env, **env)
                r = subprocess.run([EXE, "--cli", *w.build_args(), "--dry-run"], env=full,
                                   cwd=w.home, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   timeout=60)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(r.returncode, status, lines)
                self.assertEqual(lines[0], said.format(conf_dir=conf_dir) + why)
                self.assertEqual(lines[1], "Building in " + os.path.join(w.home, "Korvane", "build"))
                self.assertEqual([l for l in lines if l.startswith("Not saved")], lines[:1])
                self.assertTrue(any(l.startswith(outcome) for l in lines), lines)
                # Once the defaults can be written, nothing is said and the choice is kept.
                undo(conf_dir)
                r = w.run(*w.build_args(), "--dry-run", env=env)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertNotIn(b"Not saved", r.stderr)
                self.assertEqual(json.loads(w.run("status", "--json").stdout)["unsavedChoices"], [])
                self.assertEqual(w.settings()["nsp"], w.nsp)

    def test_a_settings_file_that_is_not_a_regular_file_is_never_written_through(self):
        # (what is at the settings path; what it must still be afterwards). Never a device:
        # a fault here would replace it; a FIFO in the temporary home shows the same fault.
        def fifo(w, path):
            os.mkfifo(path, 0o600)
        def link_to_fifo(w, path):
            os.mkfifo(os.path.join(w.home, "pipe"), 0o600)
            os.symlink(os.path.join(w.home, "pipe"), path)
        def dangling(w, path):
            os.symlink(os.path.join(w.home, "nowhere", "x.conf"), path)
        cases = [("a FIFO", fifo, "fifo"), ("a link to a FIFO", link_to_fifo, "link"),
                 ("a link to nothing", dangling, "link")]
        for name, make, kind in cases:
            with self.subTest(name):
                w = self.world("tool_stages.py")
                conf = os.path.join(w.home, ".config", "Korvane", "Korvane Setup.conf")
                os.makedirs(os.path.dirname(conf))
                make(w, conf)
                before = os.readlink(conf) if kind == "link" else None
                r = w.run(*w.build_args(), "--dry-run", timeout=30)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Not saved: --nsp, --keys. Your choice could not be saved in " + conf +
                              ", so it holds only until Korvane Setup quits: that is not a regular "
                              "file (or a link to one)", r.stderr.decode())
                self.assertIn("Dry run finished", r.stdout.decode())
                if kind == "link":
                    self.assertEqual(os.readlink(conf), before)
                else:
                    self.assertTrue(stat.S_ISFIFO(os.lstat(conf).st_mode))
                self.assertFalse(os.path.exists(os.path.join(w.home, "nowhere")))
        # A link to a regular file (dotfiles kept elsewhere) is followed: the link stays, the
        # target is written and keeps its mode.
        w = self.world("tool_stages.py")
        target = w.file("dotfiles/korvane.conf", b"[General]\nrenderRes=1920x1080\n")
        os.chmod(target, 0o640)
        conf = os.path.join(w.home, ".config", "Korvane", "Korvane Setup.conf")
        os.makedirs(os.path.dirname(conf))
        os.symlink(target, conf)
        r = w.run(*w.build_args(), "--dry-run")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(os.readlink(conf), target)
        self.assertEqual(w.settings()["nsp"], w.nsp)
        self.assertEqual(w.settings()["renderRes"], "1920x1080")
        self.assertEqual(oct(os.stat(target).st_mode & 0o777), oct(0o640))

    def test_a_relative_config_home_is_ignored(self):
        for value in ("rel", "./rel", "~/.config"):
            with self.subTest(value):
                w = self.world("tool_stages.py")
                work = os.path.join(w.home, "work")
                os.makedirs(work)
                r = w.run(*w.build_args(), "--dry-run", env={"XDG_CONFIG_HOME": value}, cwd=work)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(os.listdir(work), [])
                self.assertEqual(w.settings()["nsp"], w.nsp)
                doc = json.loads(w.run("status", "--json", env={"XDG_CONFIG_HOME": value},
                                       cwd=work).stdout)
                self.assertEqual(doc["choices"]["nsp"], w.nsp)

    def test_what_is_not_a_file_is_bad_input(self):
        # (given; what is made under the home first; the problems said)
        cases = [
            ("a folder as the dump", ["--nsp", "dumps"], lambda w: [
                "--nsp: " + os.path.join(w.home, "dumps") + " is a folder, not a file"]),
            ("a folder named as a dump", ["--nsp", "dir.nsp"], lambda w: [
                "--nsp: " + os.path.join(w.home, "dir.nsp") + " is a folder, not a file"]),
            ("a FIFO as the dump and the keys", ["--nsp", "fifo.nsp", "--keys", "fifo.nsp"], lambda w: [
                "--nsp: " + os.path.join(w.home, "fifo.nsp") +
                " is not a regular file (a pipe or a device is never read)",
                "--keys: " + os.path.join(w.home, "fifo.nsp") +
                " is not a regular file (a pipe or a device is never read)"]),
            ("a folder as the title keys", ["--title-keys", "dumps"], lambda w: [
                "--title-keys: " + os.path.join(w.home, "dumps") + " is a folder, not a file"]),
            ("a name that is not UTF-8", [b"--nsp", b"g\xffame.nsp"], lambda w: [
                "--nsp: the name " + os.path.join(w.home, "g\ufffdame.nsp") +
                " cannot be used: it is not valid UTF-8; rename the file or folder and pass the"
                " new name"]),
        ]
        for name, args, messages in cases:
            with self.subTest(name):
                w = self.world("tool_stages.py")
                os.makedirs(os.path.join(w.home, "dir.nsp"))
                os.mkfifo(os.path.join(w.home, "fifo.nsp"), 0o600)
                with open(os.path.join(os.fsencode(w.home), b"g\xffame.nsp"), "wb") as f:
                    f.write(b"dump")
                given = args if isinstance(args[0], bytes) else [a.encode() for a in args]
                r = w.run(b"build", b"--nsp", os.fsencode(w.nsp), b"--keys", os.fsencode(w.keys),
                          *given, timeout=30)
                self.assertEqual(r.returncode, 65, r.stdout)
                self.assertEqual(r.stderr.decode().splitlines(),
                                 ["korvane-setup: " + m for m in messages(w)] +
                                 ["Nothing was started, and the saved choices are as they were."])
                self.assertIsNone(w.log(), "nothing may start")

    def test_a_build_lock_that_cannot_be_taken_refuses_the_build(self):
        # The app's folder cannot be made: a file is in its place (this holds as root too).
        w = self.world("tool_stages.py")
        with open(os.path.join(w.home, "Korvane"), "w"):
            pass
        r = w.run(*w.build_args(), "--dry-run")
        self.assertEqual(r.returncode, 75, r.stdout)
        self.assertEqual(r.stderr.decode(),
                         "The build cannot start: " + os.path.join(w.home, "Korvane") +
                         " cannot be written (Not a directory), and the lock that lets only one "
                         "build run at a time is kept there. Make that folder writable, then start "
                         "the build again.\n")
        self.assertEqual(r.stdout, b"")

    def test_a_log_file_that_cannot_be_written_is_said_once_and_the_build_goes_on(self):
        told = "The log file could not be written: "
        for case in ("full disk", "a folder in its place", "a FIFO in its place"):
            with self.subTest(case=case):
                w = self.world("tool_stages.py")
                os.makedirs(os.path.dirname(w.log_path))
                preexec = None
                reason = os.strerror(errno.EFBIG)
                if case == "full disk":
                    with open(w.log_path, "wb") as f:
                        f.write(b"earlier runs\n")
                    size = os.path.getsize(w.log_path)

                    def preexec():
                        # Files may not grow: a write fails as on a full disk (EFBIG, as
                        # ENOSPC would), for any user on any file system.
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                        resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
                elif case == "a folder in its place":
                    os.makedirs(w.log_path)
                    reason = w.log_path + " is not a regular file"
                else:
                    os.mkfifo(w.log_path)
                    reason = w.log_path + " is not a regular file"
                full = dict(w.env, PYTHONDONTWRITEBYTECODE="1")
                r = subprocess.run([EXE, "--cli", *w.build_args(), "--dry-run"], env=full,
                                   cwd=w.home, capture_output=True, timeout=60,
                                   preexec_fn=preexec)
                self.assertEqual(r.returncode, 0, r.stderr)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(lines.count(told + reason + "."), 1, lines)
                self.assertEqual(sum(1 for line in lines if line.startswith(told)), 1)
                self.assertIn("Dry run finished", lines[-1])
                if case == "full disk":
                    self.assertEqual(w.log(), b"earlier runs\n")

    # --- build: a run --------------------------------------------------------------------

    def test_build_to_a_pipe_streams_plain_lines(self):
        w = self.world("tool_stages.py")
        r = w.run(*w.build_args(), "--dry-run")
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode()
        expected = ["Building in " + os.path.join(w.home, "Korvane", "build")]
        for i, name in enumerate(STAGES, 1):
            expected += [f"[{i}/13] {name}: working", f"  details of {name}"]
        expected += ["warning on stderr"]
        lines = out.splitlines()
        self.assertEqual(lines[:-1], expected)
        # The outcome comes last, with the time the run took.
        self.assertRegex(lines[-1], r"^Dry run finished in \d+:\d\d: nothing was built in " +
                         re.escape(os.path.join(w.home, "Korvane", "build")) + r"\.$")
        self.assertEqual(r.stderr, b"")
        self.assertNotIn("\r", out)
        self.assertNotIn("\x1b", out)
        # The same log file as the window: a dated header, then the tool's bytes unchanged.
        log = w.log()
        self.assertRegex(log, HEADER)
        self.assertTrue(log.endswith(b"  details of app\nwarning on stderr\n"))
        self.assertNotIn(b"Building in", log)
        self.assertNotIn(b"Finished.", log)
        self.assertNotIn("dry", w.settings(), "--dry-run is not a saved choice")

    def test_dry_run_reaches_the_tool(self):
        w = self.world("tool_env.py")
        probe = os.path.join(w.home, "argv.json")
        os.makedirs(os.path.join(w.home, "Korvane", "build", "Korvane.app"))  # what a real tool leaves
        for flag, expected in ((["--dry-run"], True), ([], False)):
            with self.subTest(flag=flag):
                r = w.run(*w.build_args(), *flag, env={"TOOL_DUMP": probe})
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(probe) as f:
                    argv = json.load(f)["argv"]
                self.assertEqual("--dry-run" in argv, expected)

    def test_exit_statuses_do_not_overlap(self):
        # The front end's own outcomes have values of their own; the tool's status is said on
        # standard error, with the log file, and kept for status.
        took = r"\d+:\d\d"
        log = lambda w: re.escape(" The log is in " + w.log_path + ".")
        resume = re.escape("run `korvane-setup --cli build` again to resume")
        cases = [
            ("exit 3", "tool_exit.py", {"TOOL_EXIT": "3"}, 1, 3, None,
             rf"The build failed after {took}: the build tool exited with status 3\. Fix what the "
             rf"lines above say, then {resume}; finished stages are skipped\."),
            ("exit 2 is the tool's", "tool_exit.py", {"TOOL_EXIT": "2"}, 1, 2, None,
             rf"The build failed after {took}: the build tool exited with status 2\. "),
            ("exit 64 is the tool's", "tool_exit.py", {"TOOL_EXIT": "64"}, 1, 64, None,
             rf"The build failed after {took}: the build tool exited with status 64\. "),
            ("exit 9 is not a signal", "tool_exit.py", {"TOOL_EXIT": "9"}, 1, 9, None,
             rf"The build failed after {took}: the build tool exited with status 9\. "),
            ("killed by SIGKILL", "tool_signal.py", {}, 128 + 9, None, 9,
             rf"The build failed after {took}: the build tool was stopped by signal 9 \(SIGKILL\)\. "
             rf"Finished stages are kept: {resume}\."),
            # `build && open ...` must stop here: there is nothing to open.
            ("exit 0 without the app", "tool_stages.py", {}, 70, 0, None,
             rf"The build failed after {took}: the build tool reported success, but there is no "
             rf"Korvane\.app in {{out}}\."),
        ]
        for name, tool, env, status, tool_exit, sig, closing in cases:
            with self.subTest(name):
                w = self.world(tool)
                r = w.run(*w.build_args(), env=env)
                self.assertEqual(r.returncode, status, r.stderr)
                out = os.path.join(w.home, "Korvane", "build")
                last = r.stderr.decode().splitlines()[-1]
                self.assertRegex(last, "^" + closing.replace("{out}", re.escape(out)))
                self.assertRegex(last, log(w) + "$")
                self.assertNotIn("Resume", r.stdout.decode() + r.stderr.decode())
                run = json.loads(w.run("status", "--json").stdout)["lastRun"]
                self.assertEqual((run["exitStatus"], run["signal"]), (tool_exit, sig))
                if sig:
                    self.assertIn("Outcome:      stopped by signal 9 (SIGKILL)",
                                  w.run("status").stdout.decode())

    def test_a_tool_that_cannot_start_gives_69(self):
        # An interpreter that cannot be executed: in a mount namespace of its own, a file
        # that is no program takes the place of each candidate.
        w = self.world("tool_stages.py")
        bogus = w.file("bogus-python", b"\x7fELF not a program")
        os.chmod(bogus, 0o755)
        python = os.path.realpath("/usr/bin/python3")
        probe = subprocess.run(["unshare", "-m", "sh", "-c", f"mount --bind {bogus} {python}"],
                               capture_output=True)
        if probe.returncode != 0:
            self.skipTest("needs unshare -m and mount (root)")
        hide = f"mount --bind {bogus} {python}"
        if os.path.exists("/usr/local/bin/python3"):
            hide += f" && mount --bind {bogus} " + os.path.realpath("/usr/local/bin/python3")
        r = subprocess.run(["unshare", "-m", "sh", "-c", hide + ' && exec "$@"', "sh",
                            EXE, "--cli", *w.build_args()],
                           env=w.env, cwd=w.home, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 69, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines(), [
            "could not start the build: Exec format error"])
        self.assertIn("The build tool could not be started", r.stderr.decode())
        # The header of the attempt is in the log file, as for the window.
        self.assertRegex(w.log(), HEADER)

    # --- Ctrl-C --------------------------------------------------------------------------

    def test_ctrl_c_interrupts_the_tools_group(self):
        w = self.world("tool_group_int.py")
        group = os.path.join(w.home, "group")
        os.makedirs(group)
        p = w.start(*w.build_args(), env={"TOOL_GROUP_DIR": group})
        self.addCleanup(p.kill)
        seen = read_until(p.stdout, b"ready\n")
        self.assertIn(b"ready\n", seen)
        # No platform plugin is loaded: the CLI needs no display at all.
        with open(f"/proc/{p.pid}/maps") as f:
            self.assertNotIn("/platforms/", f.read())
        p.send_signal(signal.SIGINT)
        rest, err = p.communicate(timeout=30)
        self.assertEqual(p.returncode, 130, err)
        out = (seen + rest).decode().splitlines()
        # Both the tool and its own child got the interrupt, in the tool's group.
        for role in ("parent", "child"):
            with open(os.path.join(group, role + ".int")) as f:
                self.assertNotEqual(int(f.read()), os.getpgrp())
        self.assertIn("Cancelling: the build stops after its current step, and finished stages "
                      "are kept. Press Ctrl-C again to stop now.", out)
        self.assertEqual(out[-1], "interrupted: stopping after this step")
        self.assertRegex(err.decode(), r"^Cancelled after \d+:\d\d\. Finished stages are kept: "
                         r"run `korvane-setup --cli build` again to resume\. The log is in .*\n$")

    def test_a_second_ctrl_c_terminates_at_once(self):
        w = self.world("tool_wait.py")
        p = w.start(*w.build_args(), env={"TOOL_SIGINT": "ignore"})
        self.addCleanup(p.kill)
        self.assertIn(b"ready", read_until(p.stdout, b"ready"))
        p.send_signal(signal.SIGINT)
        self.assertIn(b"interrupt ignored", read_until(p.stdout, b"interrupt ignored"))
        started = time.monotonic()
        p.send_signal(signal.SIGINT)
        rest, err = p.communicate(timeout=30)
        # Well before the 15 s escalation: the second Ctrl-C sent SIGTERM itself.
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(p.returncode, 128 + signal.SIGTERM, err)
        out = rest.decode().splitlines()
        self.assertIn("got SIGTERM", out)
        self.assertRegex(err.decode(), r"^Cancelled after \d+:\d\d: the build tool was stopped by "
                         r"signal 15 \(SIGTERM\)\. ")

    def test_a_tool_that_ignores_every_ctrl_c_is_killed_by_the_third(self):
        w = self.world("tool_stubborn.py")
        p = w.start(*w.build_args())
        self.addCleanup(p.kill)
        self.assertIn(b"ready", read_until(p.stdout, b"ready"))
        seen = b""
        for answer in (b"interrupt ignored", b"terminate ignored"):
            p.send_signal(signal.SIGINT)
            seen += read_until(p.stdout, answer)
            self.assertIn(answer, seen)
        p.send_signal(signal.SIGINT)
        rest, err = p.communicate(timeout=30)
        self.assertEqual(p.returncode, 128 + signal.SIGKILL, err)
        out = (seen + rest).decode().splitlines()
        self.assertIn("Stopping now: the build tool was sent SIGTERM.", out)
        self.assertIn("Stopping at once: the build tool and its processes were killed (SIGKILL).", out)
        self.assertRegex(err.decode(), r"^Cancelled after \d+:\d\d: the build tool was stopped by "
                         r"signal 9 \(SIGKILL\)\. ")


    # --- signals a shell user relies on --------------------------------------------------

    def test_a_signal_ignored_at_start_stays_ignored(self):
        # nohup ignores SIGHUP; a shell without job control starts a background job with
        # SIGINT ignored. Neither may cancel the build; a signal not ignored does.
        cases = [
            ("nohup", signal.SIGHUP, True),
            ("background job", signal.SIGINT, True),
            ("hang-up in a terminal", signal.SIGHUP, False),
            ("Ctrl-C in a terminal", signal.SIGINT, False),
        ]
        for name, sig, ignored in cases:
            with self.subTest(name):
                w = self.world("tool_wait.py")
                full = dict(w.env)
                p = subprocess.Popen(
                    [EXE, "--cli", *w.build_args()], env=full, cwd=w.home,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    preexec_fn=(lambda: signal.signal(sig, signal.SIG_IGN)) if ignored else None)
                self.addCleanup(p.kill)
                seen = read_until(p.stdout, b"ready")
                self.assertIn(b"ready", seen)
                ignores, catches = signal_sets(p.pid)
                self.assertEqual(sig in ignores, ignored)
                self.assertEqual(sig in catches, not ignored)
                p.send_signal(sig)
                if ignored:
                    # It does nothing: SIGTERM after it is then the first request to stop,
                    # a cancel (an earlier one would make it a stop at once).
                    p.send_signal(signal.SIGTERM)
                else:
                    # It cancels: the tool's interrupt answers it. Nothing more is sent, as
                    # a SIGTERM close behind would reach the tool while it is answering.
                    seen += read_until(p.stdout, b"interrupted")
                rest, err = p.communicate(timeout=30)
                out = (seen + rest).decode()
                self.assertIn("interrupted: stopping after this step", out)
                self.assertNotIn("Stopping now", out)
                self.assertEqual(p.returncode, 130, err)

    def test_an_inherited_signal_state_is_put_back(self):
        # A careless launcher hands down SIGCHLD ignored (the kernel would reap the tool, and
        # its status be lost) and every signal blocked (Ctrl-C would never arrive); a hang-up
        # ignored under nohup is the user's wish and stays.
        def hostile():
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            signal.pthread_sigmask(signal.SIG_BLOCK, signal.valid_signals())

        w = self.world("tool_wait.py")
        p = subprocess.Popen([EXE, "--cli", *w.build_args()], env=w.env, cwd=w.home,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=hostile)
        self.addCleanup(p.kill)
        seen = read_until(p.stdout, b"ready")
        self.assertIn(b"ready", seen)
        ignores, _ = signal_sets(p.pid)
        self.assertNotIn(signal.SIGCHLD, ignores)
        self.assertIn(signal.SIGHUP, ignores)
        with open(f"/proc/{p.pid}/status") as f:
            blocked = [line.split()[1] for line in f if line.startswith("SigBlk:")]
        self.assertEqual(int(blocked[0], 16), 0)
        p.send_signal(signal.SIGINT)
        seen += read_until(p.stdout, b"interrupted")
        rest, err = p.communicate(timeout=30)
        self.assertIn("interrupted: stopping after this step", (seen + rest).decode())
        # The tool's own status came through: a cancel, not a lost child.
        self.assertEqual(p.returncode, 130, err)

    def test_ctrl_z_stops_the_tools_group_with_the_front_end(self):
        w = self.world("tool_wait.py")
        states = {}

        def suspend_and_resume(data, fd):
            ready = re.search(rb"ready (\d+)", data)
            if not ready or "tool" in states:
                return
            tool = int(ready.group(1))
            states["tool"] = tool
            os.write(fd, b"\x1a")  # Ctrl-Z: the terminal sends SIGTSTP to the front end
            cli = states["cli"]
            states["stopped"] = wait_for(lambda: proc_state(cli) == "T" and proc_state(tool) == "T")
            os.kill(cli, signal.SIGCONT)  # as the shell's fg does: to the front end only
            states["continued"] = wait_for(
                lambda: proc_state(cli) not in ("T", None) and proc_state(tool) not in ("T", None))
            os.write(fd, b"\x03")

        status, data = self.run_in_pty(w, w.build_args(), on_output=suspend_and_resume,
                                       on_start=lambda pid: states.update(cli=pid),
                                       job_control=True)
        self.assertTrue(states.get("stopped"), data)
        self.assertTrue(states.get("continued"), data)
        self.assertIn(b"interrupted: stopping after this step", data)

    # --- what the window offers, in text -------------------------------------------------

    def test_the_windows_notices_come_as_lines(self):
        cases = [
            ("stall", {"KVN_SETUP_STALL_SECONDS": "1"}, None, b"No output for "),
            ("low space", {}, "small", b"GB left on this disk. The build stops if the disk fills up"),
        ]
        for name, env, mount, notice in cases:
            with self.subTest(name):
                w = self.world("tool_wait.py")
                args = w.build_args()
                command = [EXE, "--cli", *args]
                if mount:
                    # A small disk of its own for the build folder, in a mount namespace.
                    folder = os.path.join(w.home, mount)
                    os.makedirs(folder)
                    probe = subprocess.run(["unshare", "-m", "sh", "-c",
                                            f"mount -t tmpfs -o size=4m tmpfs {folder}"],
                                           capture_output=True)
                    if probe.returncode != 0:
                        self.skipTest("needs unshare -m and mount (root)")
                    command = ["unshare", "-m", "sh", "-c",
                               f'mount -t tmpfs -o size=4m tmpfs {folder} && exec "$@"', "sh",
                               *command, "--out", os.path.join(folder, "build")]
                p = subprocess.Popen(command, env=dict(w.env, **env), cwd=w.home,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(p.kill)
                seen = read_until(p.stdout, notice, seconds=60)
                self.assertIn(notice, seen)
                # The notice may come before the tool has set up its handler: an interrupt
                # then would be lost in the interpreter's start-up, and the cancel end in
                # SIGTERM 15 s later, as it should for a tool that ignores it.
                if b"ready " not in seen:
                    seen += read_until(p.stdout, b"ready ", seconds=60)
                self.assertIn(b"ready ", seen)
                p.send_signal(signal.SIGINT)
                _, err = p.communicate(timeout=30)
                self.assertEqual(p.returncode, 130, err.decode(errors="replace"))

    def test_report_prints_the_last_runs_problem_report(self):
        w = self.world("tool_exit.py")
        self.assertEqual(w.run(*w.build_args(), env={"TOOL_EXIT": "3"}).returncode, 1)
        before = w.settings()
        r = w.run("report")
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode()
        self.assertIn("Korvane Setup problem report", text)
        self.assertIn("Exit status: 3", text)
        self.assertIn("upstream", text)
        self.assertIn("error: the download failed", text)
        # The game files by name only, the home folder as "~".
        self.assertIn("game.nsp", text)
        self.assertNotIn(w.home, text)
        self.assertEqual(w.settings(), before)

    # --- help like its peers -------------------------------------------------------------

    def test_color_follows_the_option_and_no_color(self):
        green = b"\x1b[32mpresent\x1b[0m"
        cases = [
            # name, option, NO_COLOR, on a terminal, coloured
            ("pipe, auto", [], None, False, False),
            ("pipe, always", ["--color=always"], None, False, True),
            ("terminal, auto", [], None, True, True),
            ("terminal, auto, NO_COLOR", [], "1", True, False),
            ("terminal, auto, NO_COLOR empty", [], "", True, True),
            ("terminal, never", ["--color", "never"], None, True, False),
            ("terminal, always, NO_COLOR", ["--color=always"], "1", True, True),
        ]
        for name, option, no_color, terminal, coloured in cases:
            with self.subTest(name):
                w = self.check_world([self.record("a", True, True)])
                env = {} if no_color is None else {"NO_COLOR": no_color}
                w.env.pop("NO_COLOR", None)
                if terminal:
                    status, out = self.run_in_pty(w, ["check", *option], env=env)
                else:
                    r = w.run("check", *option, env=env)
                    status, out = r.returncode, r.stdout
                self.assertEqual(status, 0, out)
                self.assertEqual(green in out, coloured, out)
                self.assertEqual(b"\x1b[" in out, coloured, out)

    def test_kit_quiet_and_verbose(self):
        w = self.world("tool_stages.py")
        other = os.path.join(w.home, "other kit")
        shutil.copytree(w.kit, other)
        del w.env["KVN_SETUP_KIT"]
        doc = json.loads(w.run("status", "--json", "--kit", other).stdout)
        self.assertEqual((doc["schema"], doc["kit"]), (2, other))
        self.assertIn("Kit:          " + other, w.run("status", "--kit", other).stdout.decode())
        # The kit given is the one built with; nothing of it is saved.
        r = w.run(*w.build_args(), "--dry-run", "--kit", other, "-v")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[:3], ["Kit: " + other,
                                     "Build tool: " + os.path.join(other, "tools", "kvn_setup_cmd.py"),
                                     "Log file: " + w.log_path])
        self.assertNotIn("kit", w.settings())
        # Quiet: the outcome alone (the log file still has everything).
        r = w.run(*w.build_args(), "--dry-run", "--kit", other, "-q")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stdout.decode(), r"^Dry run finished in \d+:\d\d: [^\n]*\n$")
        self.assertIn(b"  details of app\n", w.log())
        # Quiet and failing: the reason still comes, on standard error before the outcome.
        self.assertEqual(w.run(*w.build_args(), "-q", "-v").returncode, 64)
        r = w.run("status", "--kit", os.path.join(w.home, "nowhere"))
        self.assertEqual(r.returncode, 65)
        self.assertEqual(r.stderr.decode(), "korvane-setup: --kit: no folder at " +
                         os.path.join(w.home, "nowhere") + "\n")

    def test_quiet_keeps_why_a_build_failed(self):
        # The tool's error line and the lines around it, then the outcome; nothing of the
        # progress before them, and nothing at all on standard output.
        reason = ["  compiling unit 28", "  compiling unit 29", "  compiling unit 30",
                  "src/unit31.c:7:2: error: no member named 'x'", "  7 | a.x = 1;",
                  "1 error generated."]
        cases = [
            ("noisy failure", "tool_fails_noisily.py", {}, 1, reason),
            ("error last", "tool_exit.py", {"TOOL_EXIT": "3"}, 1,
             ["[1/13] preflight: ok", "[2/13] workspace: ok", "[3/13] upstream: fetching",
              "error: the download failed"]),
            ("killed without an error line: the last lines", "tool_signal.py", {}, 128 + 9,
             ["Building in {out}", "[1/13] preflight: ok", "[2/13] workspace: about to crash"]),
        ]
        for name, tool, env, status, lines in cases:
            with self.subTest(name):
                w = self.world(tool)
                r = w.run(*w.build_args(), "-q", env=env)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout, b"")
                err = r.stderr.decode().splitlines()
                out = os.path.join(w.home, "Korvane", "build")
                self.assertEqual(err[:-1], [line.replace("{out}", out) for line in lines])
                self.assertTrue(err[-1].startswith("The build failed after "), err[-1])
                # Without -q the lines are where they always were, and said once.
                loud = w.run(*w.build_args(), env=env)
                self.assertNotIn(lines[-1], loud.stderr.decode().splitlines()[:-1])
        # A cancel is no failure to explain, and a finished build says only that.
        w = self.world("tool_stages.py")
        os.makedirs(os.path.join(w.home, "Korvane", "build", "Korvane.app"))
        r = w.run(*w.build_args(), "-q")
        self.assertEqual((r.returncode, r.stderr), (0, b""), r.stderr)

    # --- a terminal ----------------------------------------------------------------------

    def run_in_pty(self, w, args, env=None, on_output=None, timeout=60, on_start=None, cli=True,
                   job_control=False, cols=80):
        """Runs the CLI on a pseudo-terminal; returns (status, everything it wrote)."""
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(w.home)
                argv = [EXE, *(["--cli"] if cli else []), *args]
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, cols, 0, 0))
                full = dict(w.env, TERM="xterm", **(env or {}))
                if job_control:
                    # As a shell runs a job: in a process group of its own, in the
                    # foreground, with its parent in the same session (a group without one
                    # is orphaned, and the terminal's stop signals would not stop it).
                    child = os.fork()
                    if child == 0:
                        os.setpgid(0, 0)
                        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                        os.tcsetpgrp(0, os.getpgrp())
                        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                        os.execve(EXE, argv, full)
                    code = os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
                    os._exit(code if code >= 0 else 128 - code)
                os.execve(EXE, argv, full)
            finally:
                os._exit(126)
        if on_start:
            front_end = pid
            if job_control:
                def children():
                    with open(f"/proc/{pid}/task/{pid}/children") as f:
                        return f.read().split()
                wait_for(children)
                front_end = int(children()[0])
            on_start(front_end)
        data = b""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                data += chunk
                if on_output:
                    on_output(data, fd)
        os.close(fd)
        # A run that hangs fails its test rather than the whole suite's time limit.
        end = time.monotonic() + 30
        while True:
            reaped, status = os.waitpid(pid, os.WNOHANG)
            if reaped == pid:
                return os.waitstatus_to_exitcode(status), data
            if time.monotonic() > end:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                return None, data
            time.sleep(0.05)

    def test_terminal_keeps_a_status_line_that_fits_at_the_bottom(self):
        erase = b"\r\x1b[K"
        cases = [
            # columns, a line that must be drawn, whether the bar is shown
            (80, rb"Stage 4 of 13: toolchain  \[####----------------\]  23%  \d+:\d\d elapsed", True),
            (40, rb"Stage 4 of 13: toolchain  23%  \d+:\d\d", False),
            (24, rb"4/13 toolchain  23%", False),
            (8, rb"4/13...", False),
        ]
        for cols, expected, bar in cases:
            with self.subTest(cols=cols):
                # The tool waits in stage 4 until that stage's line has been drawn, however
                # slowly the machine redraws.
                w = self.world("tool_go.py")
                go = os.path.join(w.home, "go")
                w.env.update(TOOL_GO_STAGE="4", TOOL_GO_FILE=go)

                def release(data, fd):
                    if not os.path.exists(go) and any(
                            re.fullmatch(expected, d) for d in status_draws(data)):
                        open(go, "w").close()

                status, data = self.run_in_pty(w, w.build_args(), env={"NO_COLOR": "1"},
                                               cols=cols, on_output=release)
                self.assertEqual(status, 0, data)
                draws = status_draws(data)
                self.assertTrue(draws)
                # The last column stays free: no draw wraps onto a second row.
                self.assertEqual([d for d in draws if len(d) > cols - 1], [])
                self.assertTrue(any(re.fullmatch(expected, d) for d in draws), draws)
                self.assertEqual(any(b"[" in d for d in draws), bar)
                # No streamed line is written over the display: each starts a row of its own,
                # after the display was cleared or after the line before it (lines that came
                # in one chunk with the display not yet drawn need no clearing).
                for line in w.log().split(b"\n")[2:-1]:
                    self.assertRegex(data, rb"(?:\r\x1b\[K|\r\n)" + re.escape(line) + rb"\r\n")
                # At the end the display is gone: the outcome, with the time taken, is last.
                final = rb"Finished in \d+:\d\d\. Your app is at " + re.escape(
                    os.path.join(w.home, "Korvane", "build", "Korvane.app").encode())
                self.assertRegex(data, re.escape(erase) + final + rb"\r\n$")
                # Each redraw shows one consistent state: never a new number with the old name.
                for number, name in re.findall(rb"Stage (\d+) of 13: (\w+)", data):
                    self.assertEqual(STAGES[int(number) - 1].encode(), name)

    def test_the_status_line_follows_a_resize_and_shows_the_time_left(self):
        w = self.world("tool_wait.py")
        # Earlier runs took two minutes a stage: the estimate comes from them.
        w.file("Korvane/setup-build-history.json",
               json.dumps({"runs": [{name: 120000 for name in STAGES}]}).encode())
        sizes = {}

        def resize(data, fd):
            if b"ready" not in data:
                return
            if "wide" not in sizes:
                if not re.search(rb"about \d+ min left", data):
                    return
                sizes["wide"] = len(data)
                fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 30, 0, 0))
            elif "narrow" not in sizes and any(
                    d.startswith(b"4/13 toolchain") for d in status_draws(data[sizes["wide"]:])):
                sizes["narrow"] = len(data)
                os.write(fd, b"\x03")

        status, data = self.run_in_pty(w, w.build_args(), env={"NO_COLOR": "1"},
                                       on_output=resize)
        self.assertIn("narrow", sizes, data)
        self.assertTrue(any(re.fullmatch(rb"Stage 4 of 13: toolchain  \[-{10}\]   0%  \d+:\d\d "
                                         rb"elapsed, about \d+ min left", d)
                            for d in status_draws(data[:sizes["wide"]])), data)
        # After the resize, only lines that fit the new width. The wide line, rewrapped onto
        # several rows by a terminal that reflows, is erased from its first row down.
        wide = status_draws(data[:sizes["wide"]])[-1]
        after = data[sizes["wide"]:sizes["narrow"]]
        rows = (len(wide) + 29) // 30
        self.assertGreater(rows, 1)
        self.assertTrue(after.startswith(b"\r\x1b[K\x1b[%dA\x1b[J" % (rows - 1)), after)
        self.assertEqual([d for d in status_draws(after) if len(d) > 29], [])
        self.assertIn(b"4/13 toolchain  0%  ", after)

    def test_a_flood_reaches_the_output_and_the_log_whole_and_in_order(self):
        # Blocks that cut lines anywhere, long lines among them: every byte reaches the log
        # unchanged and every line the output, in order, whether gathered or not.
        expected = burst_lines(20000)
        for sink in ("pipe", "terminal"):
            with self.subTest(sink):
                w = self.world("tool_bursts.py")
                if sink == "pipe":
                    r = w.run(*w.build_args(), "--dry-run")
                    status, data = r.returncode, r.stdout
                    lines = data.split(b"\n")[:-1]
                else:
                    status, data = self.run_in_pty(w, [*w.build_args(), "--dry-run"],
                                                   env={"NO_COLOR": "1"}, timeout=120)
                    lines = terminal_lines(data)
                    # The status display is drawn below the lines, and gone at the end. Which
                    # stages it showed depends on how the lines were gathered: the last stage's
                    # lines can all come with the end.
                    self.assertTrue(any(re.match(rb"Stage \d+ of 13: \w+", d)
                                        for d in status_draws(data)), data[-2000:])
                self.assertEqual(status, 0, data[-2000:])
                self.assertEqual(lines[0], b"Building in " + os.path.join(w.home, "Korvane", "build").encode())
                self.assertEqual(lines[1:-1], [line[:-1] for line in expected])
                self.assertRegex(lines[-1], rb"^Dry run finished in ")
                log = w.log()
                self.assertRegex(log, HEADER)
                self.assertEqual(log[HEADER.search(log).end():], b"".join(expected))

    def test_what_came_before_a_pause_is_shown_during_it(self):
        # The tool writes a block and then waits until the line that ended it has been seen:
        # a front end that held gathered lines back while the tool is quiet never lets it go
        # on. On a terminal the status display is drawn again below them, with the stage.
        expected = burst_lines(20000)
        cases = [
            # where the tool pauses, the status display then expected (terminal)
            ("a stage marker", 20000 // 13 * 5, rb"Stage 6 of 13: control"),
            ("a plain line", 20000 // 13 * 5 + 700, rb"Stage 6 of 13: control"),
        ]
        for name, pause, status_text in cases:
            for sink in ("pipe", "terminal"):
                with self.subTest(name, sink=sink):
                    w = self.world("tool_bursts.py")
                    go = os.path.join(w.home, "go")
                    env = {"TOOL_GO_FILE": go, "BURST_PAUSE": str(pause), "NO_COLOR": "1"}
                    needle = expected[pause][:-1]
                    if sink == "pipe":
                        p = w.start(*w.build_args(), "--dry-run", env=env)
                        self.addCleanup(p.kill)
                        seen = read_until(p.stdout, needle + b"\n", seconds=60)
                        self.assertTrue(seen.endswith(needle + b"\n"), seen[-300:])
                        open(go, "w").close()
                        rest, _ = p.communicate(timeout=60)
                        self.assertEqual(p.returncode, 0)
                        self.assertEqual((seen + rest).split(b"\n")[1:-2],
                                         [line[:-1] for line in expected])
                        continue

                    def release(data, fd):
                        # The line starts a batch (after the erased status row) or follows
                        # the line before it.
                        at = max(data.find(b"\r\x1b[K" + needle + b"\r\n"),
                                 data.find(b"\n" + needle + b"\r\n"))
                        if at >= 0 and not os.path.exists(go) and any(
                                re.match(status_text, d)
                                for d in status_draws(data[at + len(needle):])):
                            open(go, "w").close()

                    status, data = self.run_in_pty(w, [*w.build_args(), "--dry-run"], env=env,
                                                   on_output=release, timeout=120)
                    self.assertTrue(os.path.exists(go), data[-2000:])
                    self.assertEqual(status, 0)
                    self.assertEqual(terminal_lines(data)[1:-1], [line[:-1] for line in expected])

    def test_ctrl_c_on_a_terminal_is_cancel(self):
        w = self.world("tool_group_int.py")
        group = os.path.join(w.home, "group")
        os.makedirs(group)
        sent = []

        def press_ctrl_c(data, fd):
            if b"ready" in data and not sent:
                os.write(fd, b"\x03")  # the terminal turns it into SIGINT for the CLI
                sent.append(True)

        status, data = self.run_in_pty(w, w.build_args(),
                                       env={"TOOL_GROUP_DIR": group, "NO_COLOR": "1"},
                                       on_output=press_ctrl_c)
        self.assertEqual(status, 130, data)
        self.assertTrue(os.path.exists(os.path.join(group, "parent.int")))
        self.assertTrue(os.path.exists(os.path.join(group, "child.int")))
        self.assertIn(b"Stopping after the current step; press Ctrl-C again to stop now", data)
        self.assertRegex(data, rb"Cancelled after \d+:\d\d\. Finished stages are kept")

    def test_a_tool_that_reads_its_input_on_a_terminal_goes_on(self):
        # On a terminal the tool's group is not the foreground one: a read of the terminal
        # would stop it for good. It reads end of file instead.
        w = self.world("tool_reads_input.py")
        status, data = self.run_in_pty(w, w.build_args(), timeout=20)
        self.assertIn(b"input ended: 0 bytes", data)
        self.assertEqual(status, 1, data)

    # --- status --------------------------------------------------------------------------

    def test_status_reads_the_run_record(self):
        out_dir = lambda w: os.path.join(w.home, "Korvane", "build")
        cases = [
            # name, tool, extra args, env, app left, status text, outcome, exit, signal, stages,
            # Ctrl-C once the tool says "ready"
            ("finished", "tool_stages.py", [], {}, True,
             "Outcome:      finished; the app is at {out}/Korvane.app", "finished", 0, None, 13, False),
            ("dry run", "tool_stages.py", ["--dry-run"], {}, False,
             "Outcome:      dry run finished", "dry-run-finished", 0, None, 13, False),
            ("no app", "tool_stages.py", [], {}, False,
             "Outcome:      failed (exit 0): the tool left no Korvane.app", "failed", 0, None, 12, False),
            ("failed", "tool_exit.py", [], {"TOOL_EXIT": "3"}, False,
             "Outcome:      failed (exit 3)", "failed", 3, None, 2, False),
            ("killed", "tool_signal.py", [], {}, False,
             "Outcome:      stopped by signal 9", "signalled", None, 9, 1, False),
            ("cancelled by Ctrl-C", "tool_group_int.py", [], {"TOOL_GROUP_DIR": "{home}"}, False,
             "Outcome:      cancelled", "cancelled", 1, None, 0, True),
        ]
        for name, tool, extra, env, app, line, outcome, exit_status, sig, stages, interrupt in cases:
            with self.subTest(name):
                w = self.world(tool)
                if app:
                    os.makedirs(os.path.join(out_dir(w), "Korvane.app"))
                env = {k: v.format(home=w.home) for k, v in env.items()}
                if interrupt:
                    p = w.start(*w.build_args(), *extra, env=env)
                    self.addCleanup(p.kill)
                    self.assertIn(b"ready\n", read_until(p.stdout, b"ready\n"))
                    p.send_signal(signal.SIGINT)
                    p.communicate(timeout=30)
                    self.assertEqual(p.returncode, 130)
                else:
                    w.run(*w.build_args(), *extra, env=env)
                # Whole on the disk once the front end has gone: read straight after its exit.
                with open(os.path.join(w.home, "Korvane", "setup-build-run.json")) as f:
                    raw = json.load(f)
                self.assertEqual(raw["state"], "ended")
                self.assertNotEqual(raw["ended"], "")
                self.assertEqual(raw["stagesDone"], STAGES[:stages])
                # Another run's lines in the shared log say nothing about this run.
                with open(w.log_path, "ab") as f:
                    f.write(b"\n=== Korvane Setup build started 2099-01-01 00:00:00 +0000 ===\n"
                            b"[13/13] app: x\nerror: someone else's run\n")
                text = w.run("status").stdout.decode()
                self.assertIn(line.format(out=out_dir(w)), text)
                self.assertIn("by the command line", text)
                self.assertNotIn("someone else", text)
                r = w.run("status", "--json", env={"KVN_SETUP_AUTOSTART": "1"})
                self.assertEqual(r.returncode, 0, r.stderr)
                run = json.loads(r.stdout)["lastRun"]
                self.assertEqual(run["state"], "ended")
                self.assertEqual(run["outcome"], outcome)
                self.assertEqual(run["exitStatus"], exit_status)
                self.assertEqual(run["signal"], sig)
                self.assertEqual(run["frontEnd"], "command line")
                self.assertEqual(run["buildFolder"], out_dir(w))
                self.assertEqual(run["dryRun"], name == "dry run")
                self.assertEqual(len(run["stagesDone"]), stages)
                self.assertEqual(run["stagesDone"], STAGES[:stages])
                self.assertEqual(run["lastError"], "")
                # RFC 3339 in UTC, whole seconds: what jq's fromdateiso8601 takes.
                for key in ("started", "ended"):
                    self.assertRegex(run[key], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
                started, ended = (datetime.datetime.fromisoformat(run[k].replace("Z", "+00:00"))
                                  for k in ("started", "ended"))
                self.assertLessEqual(started, ended)
                self.assertLess(abs(datetime.datetime.now(datetime.timezone.utc) - ended),
                                datetime.timedelta(hours=1))

    def test_status_without_a_record(self):
        w = self.world()
        # A log alone (an older version's, or another run's) is not a record.
        w.file("Korvane/setup-build.log",
               b"\n=== Korvane Setup build started 2025-03-01 14:05:09 +0000 ===\n[1/13] preflight: ok\n")
        doc = json.loads(w.run("status", "--json").stdout)
        self.assertIsNone(doc["lastRun"])
        self.assertIn("Last run:     none recorded", w.run("status").stdout.decode())

    def test_one_build_at_a_time(self):
        w = self.world("tool_slow_stop.py")
        first = w.start(*w.build_args(), env={"TOOL_STOP_SECONDS": "0"})
        self.addCleanup(first.kill)
        seen = b""
        end = time.monotonic() + 20
        while not re.search(rb"ready (\d+)\n", seen) and time.monotonic() < end:
            seen += read_until(first.stdout, b"\n")
        ready = re.search(rb"ready (\d+)\n", seen)
        self.assertTrue(ready, seen)
        tool = int(ready.group(1))
        # Running: status says so, with the stage and the process, from the record (written
        # in the background: it follows the output closely, not in step).
        record = os.path.join(w.home, "Korvane", "setup-build-run.json")
        def stage():
            try:
                with open(record) as f:
                    return json.load(f)["stageName"]
            except FileNotFoundError:
                return None
        self.assertTrue(wait_for(lambda: stage() == "lift"))
        run = json.loads(w.run("status", "--json").stdout)["lastRun"]
        self.assertEqual((run["state"], run["outcome"]), ("running", "running"))
        self.assertEqual((run["pid"], run["processGroup"]), (first.pid, tool))
        self.assertEqual((run["stageIndex"], run["stageName"]), (7, "lift"))
        self.assertIn(f"Outcome:      running (stage 7 of 13: lift, process {first.pid})",
                      w.run("status").stdout.decode())
        # A second build is refused: it says who holds the build and starts nothing.
        log_before = w.log()
        settings_before = w.settings()
        second = w.run(*w.build_args(), "--render-res", "1920x1080")
        self.assertEqual(second.returncode, 75, second.stderr)
        self.assertEqual(w.settings(), settings_before, "a refused build keeps the choices")
        self.assertRegex(second.stderr.decode(),
                         rf"^A build is already running \(started \d\d:\d\d by the command line, "
                         rf"process {first.pid}\)\.\n$")
        self.assertEqual(second.stdout, b"")
        self.assertEqual(w.log(), log_before)
        # Cancelled: the record says so, and the next build goes ahead.
        first.send_signal(signal.SIGINT)
        first.communicate(timeout=30)
        run = json.loads(w.run("status", "--json").stdout)["lastRun"]
        self.assertEqual((run["state"], run["outcome"]), ("ended", "cancelled"))
        self.assertIn("Outcome:      cancelled", w.run("status").stdout.decode())
        w.env["KVN_SETUP_KIT"] = w.kit
        shutil.copy(os.path.join(FIXTURES, "tool_exit.py"), os.path.join(w.kit, "tools", "kvn_setup_cmd.py"))
        self.assertEqual(w.run(*w.build_args()).returncode, 1)

    def test_status_finds_the_header_across_read_blocks(self):
        # A long last run: its header lies several read blocks before the end of the file.
        w = self.world()
        header = b"\n=== Korvane Setup build started 2025-03-01 14:05:09 +0000 ===\n"
        filler = b"x" * 99 + b"\n"
        w.file("Korvane/setup-build.log",
               header.replace(b"14:05", b"10:00") + b"error: old\n" + header +
               b"[5/13] import: ok\n" + filler * 30000)
        # The recorded run is the log's last one: its last lines come from there.
        record = {"started": "2025-03-01 14:05:09 +0000", "frontEnd": "window", "pid": 1,
                  "pidStart": "1", "group": 0, "groupStart": None, "buildFolder": "/b",
                  "dryRun": False, "stageIndex": 5, "stageName": "import", "stagesDone": [],
                  "state": "ended", "outcome": "failed", "exitStatus": 1, "signal": None,
                  "ended": "2025-03-01 14:06:00 +0000"}
        w.file("Korvane/setup-build-run.json", json.dumps(record).encode())
        run = json.loads(w.run("status", "--json").stdout)["lastRun"]
        self.assertEqual((run["started"], run["ended"]), ("2025-03-01T14:05:09Z", "2025-03-01T14:06:00Z"))
        self.assertEqual(run["stageName"], "import")
        self.assertEqual(run["lastError"], "")
        self.assertEqual(run["lastLine"], "x" * 99)


    @staticmethod
    def ended_record(folder):
        return {"started": "2025-03-01 14:05:09 +0000", "frontEnd": "window", "pid": 1,
                "pidStart": "1", "group": 0, "groupStart": None, "buildFolder": folder,
                "dryRun": False, "stageIndex": 13, "stageName": "app", "stagesDone": STAGES,
                "state": "ended", "outcome": "finished", "exitStatus": 0, "signal": None,
                "ended": "2025-03-01 14:06:00 +0000"}

    def test_status_shows_what_a_terminal_would_and_where_the_run_built(self):
        # The tool's escapes (a clipboard write, a window title, colours) are never passed to
        # the terminal; the app is named where the run built, not in a folder saved since.
        w = self.world()
        w.file("Korvane/setup-build-run.json", json.dumps(self.ended_record("/b/old")).encode())
        w.write_settings(out=os.path.join(w.home, "new"))
        w.file("Korvane/setup-build.log",
               b"\n=== Korvane Setup build started 2025-03-01 14:05:09 +0000 ===\n"
               b"error: \x1b]52;c;cm0gLXJmIH4=\x07oops \x1b]0;owned\x07here\n"
               b"last \x1b[31mred\x1b[0m 50%\r100%\n")
        r = w.run("status")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn(b"\x1b", r.stdout)
        self.assertNotIn(b"\x07", r.stdout)
        lines = r.stdout.decode().splitlines()
        self.assertIn("Last error:   error: oops here", lines)
        self.assertIn("Last line:    100% red 50%", lines)
        self.assertIn("Outcome:      finished; the app is at /b/old/Korvane.app", lines)

    def test_status_reads_only_the_end_of_a_huge_log(self):
        # A last run of 3 GB (sparse: no disk used) under a 1 GB address space: reading the
        # whole file could not even be held.
        w = self.world()
        w.file("Korvane/setup-build-run.json", json.dumps(self.ended_record("/b")).encode())
        with open(w.file("Korvane/setup-build.log"), "wb") as f:
            f.write(b"\n=== Korvane Setup build started 2025-03-01 14:05:09 +0000 ===\n")
            f.truncate(3 << 30)
            f.seek(0, os.SEEK_END)
            f.write(b"\nerror: near the end\nthe last line\n")
        # Under a sanitizer the limit is left out (its shadow memory alone is larger); the tail
        # is still what is read.
        limit = None if os.environ.get("KVN_SANITIZE") else (
            lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30)))
        r = subprocess.run([EXE, "--cli", "status", "--json"], env=w.env, cwd=w.home,
                           capture_output=True, timeout=120, preexec_fn=limit)
        self.assertEqual(r.returncode, 0, r.stderr)
        run = json.loads(r.stdout)["lastRun"]
        self.assertEqual((run["lastError"], run["lastLine"]), ("error: near the end", "the last line"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
