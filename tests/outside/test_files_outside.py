#!/usr/bin/python3
"""The built app from outside: started with a private home and a condition, driven and read
through the accessibility bus on a virtual display, judged by the files it leaves.

Usage: dbus-run-session -- /usr/bin/python3 test_files_outside.py PATH/TO/korvane-setup
Exits 77 (skipped) without pyatspi or Xvfb.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import pyatspi
except ImportError:
    print("skipped: no pyatspi (python3-pyatspi)")
    sys.exit(77)

APP = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
STOPPED_0 = "Stopped (exit 0). Read the last lines below, fix the problem, then Resume."
# Stage lines, then exit 0, and nothing in the build folder.
TOOL_OK_NOTHING_BUILT = """import sys
if sys.argv[1] == "check":
    print('{"prereqs": []}')
    sys.exit(0)
for i, name in enumerate(["preflight", "workspace"], 1):
    print("[%d/13] %s: ok" % (i, name))
sys.exit(0)
"""


def wait_for(predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def make_app(path, text):
    os.makedirs(os.path.join(path, "Contents", "MacOS"))
    with open(os.path.join(path, "Contents", "Info.plist"), "w") as f:
        f.write(text)


class Display:
    """An Xvfb of its own choosing of display number: other tests may run servers too."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp",
                                      "-screen", "0", "1280x900x24"], pass_fds=(w,),
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class AppCase(unittest.TestCase):
    display = None

    @classmethod
    def setUpClass(cls):
        if not APP or not os.access(APP, os.X_OK):
            raise unittest.SkipTest("the app is not built")
        if shutil.which("Xvfb") is None:
            raise unittest.SkipTest("no Xvfb")
        if os.path.exists("/Applications"):
            # The app would move into the machine's own folder; never touch it from a test.
            raise unittest.SkipTest("/Applications exists on this machine")
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        if cls.display:
            cls.display.close()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kvn-outside-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.home = os.path.join(self.tmp, "home")
        self.work = os.path.join(self.tmp, "work")  # the app's working folder
        self.kit = os.path.join(self.tmp, "kit")
        for d in (self.home, self.work, os.path.join(self.kit, "tools")):
            os.makedirs(d)
        with open(os.path.join(self.kit, "tools", "kvn_setup_cmd.py"), "w") as f:
            f.write(TOOL_OK_NOTHING_BUILT)
        self.out = os.path.join(self.home, "Korvane", "build")
        self.proc = None

    def set_out(self, out):
        self.out = out
        conf = os.path.join(self.home, ".config", "Korvane")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "Korvane Setup.conf"), "w") as f:
            f.write("[General]\nout=%s\n" % out)

    def launch(self, page, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("KVN_", "XDG_DATA_HOME"))}
        env.update(HOME=self.home, DISPLAY=self.display.name, QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   KVN_SETUP_KIT=self.kit, KVN_SETUP_PAGE=str(page))
        env.update(extra)
        self.proc = subprocess.Popen([APP], env=env, cwd=self.work,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop)
        self.root = wait_for(self.find_app)
        self.assertIsNotNone(self.root, "the app did not appear on the accessibility bus")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.proc.pid:
                    return app
            except Exception:
                pass
        return None

    def nodes(self, role=None, name=None, showing=True):
        found = []

        def walk(node):
            try:
                if (role is None or node.getRoleName() == role) and \
                        (name is None or name in (node.name or "")) and \
                        (not showing or node.getState().contains(pyatspi.STATE_SHOWING)):
                    found.append(node)
                for child in node:
                    if child is not None:
                        walk(child)
            except Exception:
                pass

        for window in self.find_app() or []:
            if window is not None:
                walk(window)
        return found

    def press(self, name):
        button = wait_for(lambda: self.nodes("push button", name))
        self.assertTrue(button, "no button " + name)
        button[0].queryAction().doAction(0)

    def entries(self, folder):
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class MoveToApplications(AppCase):
    def test_old_app_goes_to_a_trash_that_did_not_exist(self):
        make_app(os.path.join(self.out, "Korvane.app"), "new")
        dest = os.path.join(self.home, "Applications", "Korvane.app")
        make_app(dest, "old")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local")))
        self.launch(5)
        self.press("Move to the Applications folder")
        self.assertTrue(wait_for(lambda: read(os.path.join(dest, "Contents", "Info.plist")) == b"new"))
        self.assertEqual(self.entries(self.work), [])
        trash = os.path.join(self.home, ".local", "share", "Trash")
        self.assertEqual(read(os.path.join(trash, "files", "Korvane.app", "Contents", "Info.plist")), b"old")
        self.assertTrue(os.path.isfile(os.path.join(trash, "info", "Korvane.app.trashinfo")))
        for folder in (trash, os.path.join(trash, "files"), os.path.join(trash, "info")):
            self.assertEqual(os.stat(folder).st_mode & 0o7777, 0o700, folder)
        self.assertTrue(wait_for(lambda: not self.nodes("push button", "Move to the Applications folder")))

    def test_a_trash_that_cannot_be_made_touches_nothing(self):
        make_app(os.path.join(self.out, "Korvane.app"), "new")
        dest = os.path.join(self.home, "Applications", "Korvane.app")
        make_app(dest, "old")
        os.makedirs(os.path.join(self.home, ".local"))
        with open(os.path.join(self.home, ".local", "share"), "w") as f:
            f.write("a file where the data folder should be")
        self.launch(5)
        self.press("Move to the Applications folder")
        alert = wait_for(lambda: self.nodes(name="couldn’t be moved to the Trash"))
        self.assertTrue(alert, "no error alert")
        self.assertEqual(read(os.path.join(dest, "Contents", "Info.plist")), b"old")
        self.assertEqual(read(os.path.join(self.out, "Korvane.app", "Contents", "Info.plist")), b"new")
        self.assertEqual(self.entries(self.work), [])
        self.press("OK")
        self.assertTrue(self.nodes("push button", "Move to the Applications folder"))

    def test_built_into_the_destination_is_left_in_place(self):
        self.set_out(os.path.join(self.home, "Applications"))
        app = os.path.join(self.out, "Korvane.app")
        make_app(app, "new")
        self.launch(5)
        self.press("Move to the Applications folder")
        self.assertTrue(wait_for(lambda: not self.nodes("push button", "Move to the Applications folder")))
        self.assertTrue(self.nodes("label", "Your build is at " + app + "."))
        self.assertEqual(read(os.path.join(app, "Contents", "Info.plist")), b"new")
        self.assertEqual(self.entries(os.path.join(self.home, ".local", "share", "Trash", "files")), [])
        self.assertFalse(self.nodes(name="couldn’t"))


class SuccessWithoutTheApp(AppCase):
    def run_tool(self, **extra):
        os.makedirs(self.out)
        self.launch(4, KVN_SETUP_AUTOSTART="1", **extra)

    def test_exit_0_without_the_app_is_a_failure_with_resume(self):
        self.run_tool()
        self.assertTrue(wait_for(lambda: self.nodes("label", STOPPED_0) or self.nodes(name="Korvane is ready")))
        self.assertFalse(self.nodes(name="Korvane is ready"), "the Done page offers an app that is not there")
        self.assertTrue(self.nodes("label", STOPPED_0), "no failure on the Build page")
        self.assertTrue(self.nodes("push button", "Resume"))
        self.assertFalse(self.nodes(name="Korvane is ready"))
        self.assertFalse(os.path.exists(os.path.join(self.out, "Korvane.app")))

    def test_a_dry_run_ends_on_the_build_page(self):
        self.run_tool(KVN_SETUP_DRY_RUN="1")
        dry = "Dry run finished: nothing was built."
        self.assertTrue(wait_for(lambda: self.nodes("label", dry) or self.nodes(name="Korvane is ready")))
        self.assertFalse(self.nodes(name="Korvane is ready"), "the Done page after a dry run")
        self.assertTrue(self.nodes("label", dry))
        self.assertFalse(self.nodes("push button", "Open Korvane"))
        self.assertFalse(self.nodes("push button", "Continue"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
