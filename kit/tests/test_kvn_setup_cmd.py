"""Tests of the kit's build tool, run as the assistant runs it: a child process.

    python3 -m unittest discover -s kit/tests
"""

import fcntl
import importlib.util
import json
import os
import plistlib
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

TOOL = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    "tools", "kvn_setup_cmd.py")
STAGES = ["preflight", "workspace", "upstream", "toolchain", "import", "control", "lift",
          "shaders", "runtime", "build", "fonts", "data", "app"]
# The marker form the assistant recognises: "[N/T] name: message".
MARKER = re.compile(r"^\[([+-]?\d+)/(\d+)\][ \t]*([^:]*):(.*)$")


def load_tool():
    where = importlib.util.spec_from_file_location("kvn_setup_cmd", TOOL)
    module = importlib.util.module_from_spec(where)
    where.loader.exec_module(module)
    return module


def markers(output):
    """(number, name, message) for every marker line, in order."""
    found = []
    for line in output.splitlines():
        m = MARKER.match(line)
        if m:
            found.append((int(m.group(1)), m.group(3), m.group(4).strip()))
    return found


def tree(root):
    """Every path under root with its size and mtime, to prove nothing changed."""
    snapshot = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(folder, name)
            st = os.lstat(p)
            snapshot[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return snapshot


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kvn-kit-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.nsp = os.path.join(self.tmp, "Ember Lattice.NSP")
        with open(self.nsp, "wb") as f:
            f.write(b"PFS0" + bytes(range(256)) * 64)
        self.keys = self.write("prod.keys", "header_key = 00\n")
        self.out = os.path.join(self.tmp, "build")
        self.kit = os.path.join(self.tmp, "kit-copy")

    def write(self, name, text):
        path = os.path.join(self.tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def env(self, seconds="0"):
        env = dict(os.environ)
        env["KVN_KIT_STAGE_SECONDS"] = seconds
        env["PYTHONUNBUFFERED"] = "1"
        env["HOME"] = self.tmp
        return env

    def run_args(self, *extra, nsp=None, keys=None, out=None):
        return ["run", "--nsp", self.nsp if nsp is None else nsp,
                "--keys", self.keys if keys is None else keys,
                "--out", self.out if out is None else out,
                "--kit", self.kit] + list(extra)

    def tool(self, args, seconds="0"):
        """Run the tool with stdout and stderr on one pipe, as the assistant does."""
        done = subprocess.run([sys.executable, TOOL] + args, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=self.env(seconds), timeout=60)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def assert_full_walk(self, output, already_done=()):
        found = markers(output)
        self.assertEqual([(n, name) for n, name, _ in found],
                         [(i + 1, s) for i, s in enumerate(STAGES)], output)
        for _, name, message in found:
            self.assertEqual("already done" in message, name in already_done, (name, message))
        self.assertFalse([l for l in output.splitlines() if l.startswith("error")], output)

    def done_files(self):
        state = os.path.join(self.out, ".kvn-state")
        return {n[:-5] for n in os.listdir(state) if n.endswith(".done")} if os.path.isdir(state) else set()


class CheckTests(ToolCase):
    def test_stdout_is_one_json_array_of_complete_records(self):
        done = subprocess.run([sys.executable, TOOL, "check"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0)
        records = json.loads(done.stdout.decode("utf-8"))  # the whole of stdout, nothing else
        self.assertIsInstance(records, list)
        self.assertTrue(records)
        types = {"id": str, "title": str, "ok": bool, "required": bool, "detail": str, "fix": str}
        for r in records:
            with self.subTest(record=r.get("id")):
                self.assertEqual(set(r), set(types))
                for key, kind in types.items():
                    self.assertIs(type(r[key]), kind, key)
                self.assertNotIn("\n", r["detail"])
                self.assertTrue(r["fix"].strip())
        ids = [r["id"] for r in records]
        self.assertEqual(len(ids), len(set(ids)))
        self.assertIn("clt" if sys.platform == "darwin" else "cc", ids)
        self.assertTrue({"python", "disk", "git"} <= set(ids))
        self.assertIn(False, [r["required"] for r in records])  # one optional item
        python = records[ids.index("python")]
        self.assertTrue(python["ok"])  # we are running on 3.9+

    def test_install_commands_fit_the_system(self):
        tool = load_tool()

        def which_only(*present):
            return lambda name: ("/usr/bin/" + name) if name in present else None

        cases = [
            # (macOS?, os-release ids, programs present, record maker, expected id, expected fix)
            (True, set(), (), tool.check_compiler, "clt", "xcode-select --install"),
            (False, {"debian"}, ("apt-get",), tool.check_compiler, "cc", "sudo apt-get install build-essential"),
            (True, set(), (), lambda: tool.check_tool("git", "Git", "git", True, {"brew": "git", "apt": "git"}),
             "git", "brew install git"),
            (False, {"ubuntu", "debian"}, (), lambda: tool.check_tool("git", "Git", "git", True, {"brew": "git", "apt": "git"}),
             "git", "sudo apt-get install -y git"),
            (False, set(), ("apt-get",), lambda: tool.check_tool("xz", "xz", "xz", False, {"brew": "xz", "apt": "xz-utils"}),
             "xz", "sudo apt-get install -y xz-utils"),
            (True, set(), (), tool.check_python, "python", "brew install python@3.12"),
        ]
        for mac, ids, present, make, want_id, want_fix in cases:
            with self.subTest(id=want_id, mac=mac):
                with mock.patch.object(tool, "is_macos", return_value=mac), \
                        mock.patch.object(tool, "os_release_ids", return_value=ids), \
                        mock.patch.object(tool.shutil, "which", side_effect=which_only(*present)), \
                        mock.patch.object(tool, "probe", return_value=(1, "")):
                    r = make()
                self.assertEqual((r["id"], r["fix"]), (want_id, want_fix))
                if want_id in ("clt", "cc"):
                    self.assertFalse(r["ok"])  # probe failed / no cc on the path

    def test_macos_stubs_are_not_run_without_the_command_line_tools(self):
        tool = load_tool()
        calls = []

        def fake_probe(argv):
            calls.append(argv)
            return (2, "") if argv[0].endswith("xcode-select") else (0, "git version 2")

        with mock.patch.object(tool, "is_macos", return_value=True), \
                mock.patch.object(tool.shutil, "which", return_value="/usr/bin/git"), \
                mock.patch.object(tool, "probe", side_effect=fake_probe):
            r = tool.check_tool("git", "Git", "git", True, {"brew": "git", "apt": "git"})
        self.assertFalse(r["ok"])
        self.assertEqual(r["fix"], "xcode-select --install")
        self.assertEqual(calls, [["/usr/bin/xcode-select", "-p"]])

    def test_compiler_record_titles(self):
        tool = load_tool()
        for mac, title in ((True, "Xcode Command Line Tools"), (False, "C and C++ build tools")):
            with self.subTest(mac=mac), mock.patch.object(tool, "is_macos", return_value=mac), \
                    mock.patch.object(tool, "probe", return_value=(0, "/Library/Developer/CommandLineTools")):
                self.assertEqual(tool.check_compiler()["title"], title)


class CommandLineTests(ToolCase):
    def test_bad_inputs_give_error_lines_and_no_build(self):
        os.mkdir(os.path.join(self.tmp, "a-folder.nsp"))
        not_nsp = self.write("game.xci", "x")
        cases = [
            # (description, extra options, overrides, expected text in an error line)
            ("empty dump", [], {"nsp": ""}, "no game dump"),
            ("missing dump", [], {"nsp": os.path.join(self.tmp, "gone.nsp")}, "game dump (--nsp) not found"),
            ("dump is a folder", [], {"nsp": os.path.join(self.tmp, "a-folder.nsp")}, "is a folder"),
            ("dump not .nsp", [], {"nsp": not_nsp}, "must be an .nsp file"),
            ("empty keys", [], {"keys": ""}, "no keys file"),
            ("missing keys", [], {"keys": os.path.join(self.tmp, "gone.keys")}, "keys file (--keys) not found"),
            ("missing title keys", ["--title-keys", os.path.join(self.tmp, "title.keys")], {}, "title keys file"),
            ("fonts not a folder", ["--fonts", self.keys], {}, "not a folder"),
            ("fonts missing", ["--fonts", os.path.join(self.tmp, "nofonts")], {}, "not a folder"),
            ("resolution no height", ["--render-res", "1920x"], {}, "render resolution"),
            ("resolution words", ["--render-res", "big"], {}, "render resolution"),
            ("resolution zero", ["--render-res", "0x1080"], {}, "render resolution"),
            ("resolution blanks", ["--render-res", " 1920x1080"], {}, "render resolution"),
            ("empty out", [], {"out": ""}, "no build folder"),
            ("out is a file", [], {"out": self.keys}, "build folder is a file"),
            ("out inside kit copy", [], {"out": os.path.join(self.kit, "b")}, "kit folder"),
            ("out contains kit copy", [], {"out": self.tmp}, "kit folder"),
            ("out inside the tool's kit", [], {"out": os.path.dirname(TOOL)}, "kit folder"),
        ]
        for what, extra, overrides, expected in cases:
            with self.subTest(what):
                before = tree(self.tmp)
                status, output = self.tool(self.run_args(*extra, **overrides))
                self.assertNotEqual(status, 0, output)
                errors = [l for l in output.splitlines() if l.startswith("error: ")]
                self.assertTrue(any(expected in l for l in errors), output)
                self.assertEqual(markers(output), [])
                self.assertEqual(tree(self.tmp), before)

    @unittest.skipIf(hasattr(os, "geteuid") and os.geteuid() == 0, "root reads everything")
    def test_unreadable_dump_is_refused(self):
        os.chmod(self.nsp, 0)
        status, output = self.tool(self.run_args())
        self.assertNotEqual(status, 0)
        self.assertRegex(output, r"(?m)^error: cannot read game dump")

    def test_malformed_command_lines(self):
        cases = [
            ("unknown subcommand", ["frobnicate"]),
            ("no subcommand", []),
            ("run without --keys", ["run", "--nsp", "x.nsp", "--out", "o", "--kit", "k"]),
            ("unknown option", self.run_args("--turbo")),
        ]
        for what, args in cases:
            with self.subTest(what):
                done = subprocess.run([sys.executable, TOOL] + args, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=self.env(), timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                err = done.stderr.decode()
                self.assertIn("usage:", err)
                self.assertRegex(err, r"(?m)^error: ")
        self.assertFalse(os.path.exists(self.out))

    def test_version(self):
        done = subprocess.run([sys.executable, TOOL, "--version"], stdout=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout.decode(), r"^kvn_setup_cmd \d+\.\d+\.\d+")


class RunTests(ToolCase):
    def test_full_run_then_every_stage_is_already_done(self):
        fonts = os.path.join(self.tmp, "fonts")
        os.mkdir(fonts)
        title_keys = self.write("title.keys", "00=11\n")
        # Options in an unusual order: the assistant's order must not matter.
        args = ["run", "--render-res", "2560x1440", "--kit", self.kit, "--out", self.out,
                "--fonts", fonts, "--keys", self.keys, "--title-keys", title_keys, "--nsp", self.nsp]
        status, output = self.tool(args)
        self.assertEqual(status, 0, output)
        self.assert_full_walk(output)
        self.assertEqual(self.done_files(), set(STAGES))
        self.assertTrue(os.path.isdir(os.path.join(self.out, "data")))
        self.assertFalse([n for n in os.listdir(self.out) if n.startswith(".Korvane")])

        status, output = self.tool(args)
        self.assertEqual(status, 0, output)
        self.assert_full_walk(output, already_done=STAGES)

    def test_bundle_is_complete(self):
        status, output = self.tool(self.run_args("--render-res", "1920x1080"))
        self.assertEqual(status, 0, output)
        contents = os.path.join(self.out, "Korvane.app", "Contents")
        with open(os.path.join(contents, "Info.plist"), "rb") as f:
            info = plistlib.load(f)
        self.assertEqual(info["CFBundleExecutable"], "Korvane")
        self.assertEqual(info["CFBundleName"], "Korvane")
        self.assertRegex(info["CFBundleShortVersionString"], r"^\d+\.\d+\.\d+$")
        self.assertRegex(info["CFBundleIdentifier"], r"^[A-Za-z0-9.-]+\.[A-Za-z0-9-]+$")
        exe = os.path.join(contents, "MacOS", "Korvane")
        self.assertEqual(stat.S_IMODE(os.stat(exe).st_mode), 0o755)
        # Anyone may read it: the bundle may be moved to a shared Applications folder.
        for folder, _, files in os.walk(os.path.join(self.out, "Korvane.app")):
            for name in files:
                self.assertEqual(os.stat(os.path.join(folder, name)).st_mode & 0o444, 0o444, name)
        with open(exe, "rb") as f:
            self.assertEqual(f.read(2), b"#!")
        icon = os.path.join(os.path.dirname(os.path.dirname(TOOL)), "assets", "launcher", "Korvane.png")
        if os.path.exists(icon):
            self.assertTrue(os.path.isfile(os.path.join(contents, "Resources", "Korvane.png")))

    def test_inputs_are_never_copied(self):
        status, output = self.tool(self.run_args())
        self.assertEqual(status, 0, output)
        with open(self.nsp, "rb") as f:
            dump = f.read()
        for folder, _, files in os.walk(self.out):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertNotIn(dump[:512], f.read(), name)

    def test_launcher_leaves_a_trace(self):
        status, output = self.tool(self.run_args())
        self.assertEqual(status, 0, output)
        exe = os.path.join(self.out, "Korvane.app", "Contents", "MacOS", "Korvane")
        log = os.path.join(self.out, "data", "launches.log")
        # Also after the app is moved away from the build folder, as users do.
        moved = os.path.join(self.tmp, "Applications", "Korvane.app")
        for attempt, program in enumerate([exe, None], 1):
            if program is None:
                shutil.copytree(os.path.join(self.out, "Korvane.app"), moved, symlinks=True)
                program = os.path.join(moved, "Contents", "MacOS", "Korvane")
            done = subprocess.run([program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=self.env(), timeout=30)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(log) as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), attempt)
            self.assertRegex(lines[-1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d launched ")

    def test_changed_inputs_redo_the_stages_that_use_them(self):
        status, output = self.tool(self.run_args("--render-res", "1920x1080"))
        self.assertEqual(status, 0, output)
        other_dump = os.path.join(self.tmp, "other.nsp")
        with open(other_dump, "wb") as f:
            f.write(b"PFS0 another dump")
        fonts = os.path.join(self.tmp, "fonts")
        os.mkdir(fonts)
        cases = [
            # (what changes, options, first stage that must run again)
            ("render resolution", self.run_args("--render-res", "2560x1440"), "app"),
            ("fonts folder", self.run_args("--render-res", "2560x1440", "--fonts", fonts), "fonts"),
            ("game dump", self.run_args("--render-res", "2560x1440", "--fonts", fonts, nsp=other_dump), "import"),
            ("nothing", self.run_args("--render-res", "2560x1440", "--fonts", fonts, nsp=other_dump), None),
        ]
        for what, args, first_redone in cases:
            with self.subTest(what):
                status, output = self.tool(args)
                self.assertEqual(status, 0, output)
                cut = STAGES.index(first_redone) if first_redone else len(STAGES)
                self.assert_full_walk(output, already_done=STAGES[:cut])

    def test_removed_outputs_are_rebuilt(self):
        status, output = self.tool(self.run_args())
        self.assertEqual(status, 0, output)
        for what, path, first_redone in [
            ("bundle", os.path.join(self.out, "Korvane.app"), "app"),
            ("data folder", os.path.join(self.out, "data"), "data"),
        ]:
            with self.subTest(what):
                shutil.rmtree(path)
                status, output = self.tool(self.run_args())
                self.assertEqual(status, 0, output)
                self.assert_full_walk(output, already_done=STAGES[:STAGES.index(first_redone)])
                self.assertTrue(os.path.isdir(path))

    def test_leftovers_of_a_killed_run_are_cleared(self):
        os.makedirs(self.out)
        for name in (".Korvane.app.partial-x1", ".Korvane.app.old-99"):
            os.makedirs(os.path.join(self.out, name, "Contents"))
        status, output = self.tool(self.run_args())
        self.assertEqual(status, 0, output)
        self.assertEqual(sorted(n for n in os.listdir(self.out) if "Korvane" in n), ["Korvane.app"])

    def test_dry_run_writes_nothing(self):
        for what, prepare in [("fresh folder", False), ("after a full run", True)]:
            with self.subTest(what):
                args = self.run_args("--render-res", "1920x1080")
                if prepare:
                    self.assertEqual(self.tool(args)[0], 0)
                before = tree(self.tmp)
                status, output = self.tool(args + ["--dry-run"], seconds="0.5")
                self.assertEqual(status, 0, output)
                self.assertEqual(tree(self.tmp), before)
                found = markers(output)
                self.assertEqual([name for _, name, _ in found], STAGES)
                for _, name, message in found:
                    self.assertIn("already done" if prepare else "would", message)
                # Success without an app, and said so on the last line.
                self.assertEqual(output.splitlines()[-1],
                                 "dry run finished: nothing was built; Korvane.app would be at %s"
                                 % os.path.join(self.out, "Korvane.app"))
                if not prepare:
                    self.assertFalse(os.path.exists(os.path.join(self.out, "Korvane.app")))

    def test_a_second_run_into_a_busy_folder_is_refused(self):
        state = os.path.join(self.out, ".kvn-state")
        os.makedirs(state)
        with open(os.path.join(state, "lock"), "a+") as held:
            fcntl.flock(held.fileno(), fcntl.LOCK_EX)
            status, output = self.tool(self.run_args())
        self.assertEqual(status, 1, output)
        self.assertRegex(output, r"(?m)^error: another build is already running")
        self.assertEqual(self.done_files(), set())


class StopTests(ToolCase):
    def start(self, seconds):
        proc = subprocess.Popen([sys.executable, TOOL] + self.run_args(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=self.env(seconds), start_new_session=True)
        self.addCleanup(self.reap, proc)
        return proc

    @staticmethod
    def reap(proc):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        proc.stdout.close()

    def read_until_marker(self, proc, stage):
        lines = []
        for raw in iter(proc.stdout.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            lines.append(line)
            if line.startswith("[%d/13] %s:" % (STAGES.index(stage) + 1, stage)):
                return lines
        self.fail("no marker for %s:\n%s" % (stage, "\n".join(lines)))

    def stop_in(self, stage, signum, seconds="0.2"):
        proc = self.start(seconds)
        lines = self.read_until_marker(proc, stage)
        os.killpg(proc.pid, signum)  # the whole group, as the assistant does
        rest, _ = proc.communicate(timeout=60)
        output = "\n".join(lines) + "\n" + rest.decode("utf-8", "replace")
        return proc.returncode, output

    def test_interrupt_keeps_finished_stages_and_resume_completes(self):
        status, output = self.stop_in("import", signal.SIGINT)
        self.assertNotIn(status, (0, -signal.SIGINT), output)  # handled, not killed
        self.assertRegex(output, r"(?m)^interrupted: ")
        current = markers(output)[-1][1]  # the stage that was running when the stop came
        finished = set(STAGES[:STAGES.index(current)])
        self.assertTrue(set(STAGES[:4]) <= finished)
        self.assertEqual(self.done_files(), finished)
        self.assertFalse(os.path.exists(os.path.join(self.out, "Korvane.app")))

        status, output = self.tool(self.run_args())
        self.assertEqual(status, 0, output)
        self.assert_full_walk(output, already_done=finished)
        self.assertEqual(self.done_files(), set(STAGES))

    def test_terminate_stops_without_marking_the_stage(self):
        status, output = self.stop_in("lift", signal.SIGTERM)
        self.assertNotEqual(status, 0, output)
        current = markers(output)[-1][1]
        self.assertNotIn(current, self.done_files())
        self.assertEqual(self.done_files(), set(STAGES[:STAGES.index(current)]))
        leftovers = [n for n in os.listdir(self.out) if n.startswith(".Korvane") or n == "Korvane.app"]
        self.assertEqual(leftovers, [])

    def test_interrupt_during_the_last_stage_leaves_no_half_bundle(self):
        status, output = self.stop_in("app", signal.SIGINT, seconds="0.15")
        bundle = os.path.join(self.out, "Korvane.app")
        if status == 0:
            # The stop came after the bundle's last step: the build is simply complete.
            self.assertTrue(os.path.isfile(os.path.join(bundle, "Contents", "Info.plist")))
        else:
            self.assertNotIn("app", self.done_files())
        self.assertFalse([n for n in os.listdir(self.out) if n.startswith(".Korvane")])


if __name__ == "__main__":
    unittest.main()
