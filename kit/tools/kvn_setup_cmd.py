#!/usr/bin/env python3
"""Korvane build tool (reference kit).

Two subcommands:

  check   prints one JSON array describing this machine's prerequisites
  run     walks the 13 build stages and assembles OUT/Korvane.app

The reference kit does no real translation work: each stage prints believable
progress, sleeps for a while and records itself as done, so that the setup
assistant can be developed and tested against the same contract a full kit
honours (stage markers, "already done" on resume, interrupt handling, exit
status, the finished bundle).

Standard library only; runs on Python 3.9+ on macOS and Linux.
"""

import argparse
import hashlib
import json
import os
import platform
import plistlib
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VERSION = "0.4.0"
APP_VERSION = "1.0.0"
BUNDLE_ID = "app.korvane.Korvane"

EXIT_OK = 0
EXIT_FAILED = 1        # a stage could not do its work
EXIT_USAGE = 2         # bad command line or unusable inputs
EXIT_INTERRUPTED = 130  # stopped by SIGINT after the current step
EXIT_TERMINATED = 143   # stopped by SIGTERM

STAGE_SECONDS_ENV = "KVN_KIT_STAGE_SECONDS"
DEFAULT_STAGE_SECONDS = 4.5   # 13 stages, about a minute in all
NEED_FREE_GB = 1.0
STATE_DIR = ".kvn-state"
APP_NAME = "Korvane.app"

KIT_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICON_PATH = os.path.join(KIT_ROOT, "assets", "launcher", "Korvane.png")


def say(line=""):
    # The assistant reads our output through a pipe and shows it live, so
    # every line goes out the moment it is written.
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def complain(line):
    sys.stderr.write(line + "\n")
    sys.stderr.flush()


def quiet_say(line):
    # Used from signal handlers, which may interrupt a write to stdout.
    try:
        say(line)
    except (OSError, RuntimeError):
        pass


def one_line(text):
    return " ".join(str(text).split())


# ---------------------------------------------------------------------------
# check


def is_macos():
    return sys.platform == "darwin"


def os_release_ids():
    ids = set()
    try:
        with open("/etc/os-release", encoding="utf-8", errors="replace") as f:
            for raw in f:
                key, _, value = raw.strip().partition("=")
                if key in ("ID", "ID_LIKE"):
                    ids.update(value.strip().strip('"').split())
    except OSError:
        pass
    return ids


def install_command(pkg_by_manager):
    """The shell line that installs a package with this machine's manager.

    pkg_by_manager maps a manager name to its package name, since the same
    tool is packaged under different names (python3 vs python@3.12).
    """
    if is_macos():
        return "brew install " + pkg_by_manager["brew"]
    ids = os_release_ids()
    if ids & {"debian", "ubuntu"} or shutil.which("apt-get"):
        return "sudo apt-get install -y " + pkg_by_manager["apt"]
    if shutil.which("dnf"):
        return "sudo dnf install -y " + pkg_by_manager.get("dnf", pkg_by_manager["apt"])
    if shutil.which("pacman"):
        return "sudo pacman -S --noconfirm " + pkg_by_manager.get("pacman", pkg_by_manager["apt"])
    if shutil.which("zypper"):
        return "sudo zypper install -y " + pkg_by_manager.get("dnf", pkg_by_manager["apt"])
    return "sudo apt-get install -y " + pkg_by_manager["apt"]


def probe(argv):
    """Exit status and first output line of a short command, or (None, '')."""
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return None, ""
    text = done.stdout.decode("utf-8", "replace").strip().splitlines()
    return done.returncode, (text[0] if text else "")


def record(id_, title, ok, required, detail, fix):
    return {"id": id_, "title": title, "ok": bool(ok), "required": bool(required),
            "detail": one_line(detail), "fix": fix}


def check_python():
    v = sys.version_info
    ok = v >= (3, 9)
    detail = "Python %d.%d.%d at %s" % (v[0], v[1], v[2], sys.executable or "python3")
    if not ok:
        detail += " (3.9 or later needed)"
    fix = install_command({"brew": "python@3.12", "apt": "python3", "pacman": "python"})
    return record("python", "Python 3.9 or later", ok, True, detail, fix)


def check_disk():
    home = os.path.expanduser("~")
    try:
        free_gb = shutil.disk_usage(home).free / 1e9
        ok = free_gb >= NEED_FREE_GB
        detail = "%.1f GB free in %s (%.0f GB needed)" % (free_gb, home, NEED_FREE_GB)
    except OSError as exc:
        ok, detail = False, "cannot measure free space in %s: %s" % (home, exc)
    # Space cannot be installed; the fix opens the place where it is freed.
    if is_macos():
        fix = 'open "x-apple.systempreferences:com.apple.settings.Storage"'
    else:
        fix = 'df -h "$HOME"'
    return record("disk", "Free disk space", ok, True, detail, fix)


def check_compiler():
    if is_macos():
        # /usr/bin/cc exists as a stub even without the tools; ask xcode-select.
        status, where = probe(["/usr/bin/xcode-select", "-p"])
        ok = status == 0
        detail = ("installed at " + where) if ok else "not installed"
        return record("clt", "Xcode Command Line Tools", ok, True, detail,
                      "xcode-select --install")
    cc = shutil.which("cc")
    cxx = shutil.which("c++")
    ok = bool(cc and cxx)
    if ok:
        _, version = probe([cc, "--version"])
        detail = version or ("cc at " + cc)
    elif cc:
        detail = "cc found at %s, but no C++ compiler (c++)" % cc
    else:
        detail = "no C compiler (cc) found"
    return record("cc", "C and C++ build tools", ok, True, detail,
                  "sudo apt-get install build-essential")


def check_tool(id_, title, command, required, packages):
    path = shutil.which(command)
    if path and is_macos() and path.startswith("/usr/bin/"):
        # macOS ships stubs in /usr/bin that pop up an install dialog when run
        # without the Command Line Tools, so ask xcode-select instead.
        status, _ = probe(["/usr/bin/xcode-select", "-p"])
        if status != 0:
            return record(id_, title, False, required,
                          "%s needs the Xcode Command Line Tools" % command, "xcode-select --install")
        return record(id_, title, True, required, "found at " + path, install_command(packages))
    if path:
        _, version = probe([path, "--version"])
        detail = version or ("found at " + path)
    else:
        detail = "%s not found" % command
    return record(id_, title, bool(path), required, detail, install_command(packages))


def cmd_check(_args):
    checks = [
        check_python,
        check_disk,
        check_compiler,
        lambda: check_tool("git", "Git", "git", True, {"brew": "git", "apt": "git"}),
        lambda: check_tool("xz", "xz compression (optional)", "xz", False,
                           {"brew": "xz", "apt": "xz-utils", "dnf": "xz", "pacman": "xz"}),
    ]
    records = []
    for check in checks:
        try:
            records.append(check())
        except Exception as exc:  # one broken probe must not cost the whole list
            complain("check failed: %r" % (exc,))
    # stdout carries the JSON and nothing else: the assistant decodes it whole.
    sys.stdout.write(json.dumps(records, indent=2) + "\n")
    sys.stdout.flush()
    return EXIT_OK


# ---------------------------------------------------------------------------
# run: interrupt handling


class Interrupted(Exception):
    pass


class Signals:
    """SIGINT asks for a stop after the current step; SIGTERM stops at once."""

    def __init__(self):
        self.stop_requested = False

    def install(self):
        signal.signal(signal.SIGINT, self._on_int)
        signal.signal(signal.SIGTERM, self._on_term)

    def _on_int(self, _signum, _frame):
        if self.stop_requested:
            # Asked twice: the user does not want to wait for the step.
            quiet_say("interrupted again: stopping now; finished stages are kept")
            raise SystemExit(EXIT_INTERRUPTED)
        self.stop_requested = True

    def _on_term(self, _signum, _frame):
        # SystemExit unwinds through the finally blocks, so temporary files
        # go away and no stage is marked done.
        quiet_say("terminated: stopping now; finished stages are kept")
        raise SystemExit(EXIT_TERMINATED)

    def checkpoint(self):
        if self.stop_requested:
            raise Interrupted()


# ---------------------------------------------------------------------------
# run: inputs


def stage_seconds():
    raw = os.environ.get(STAGE_SECONDS_ENV, "")
    if raw.strip() == "":
        return DEFAULT_STAGE_SECONDS
    try:
        value = float(raw)
    except ValueError:
        say("warning: %s=%r is not a number; using %.1f" % (STAGE_SECONDS_ENV, raw, DEFAULT_STAGE_SECONDS))
        return DEFAULT_STAGE_SECONDS
    if value != value or value < 0:  # NaN or negative
        return 0.0
    return min(value, 3600.0)


def readable_file_error(label, path):
    if path == "":
        return "no %s given" % label
    if not os.path.exists(path):
        return "%s not found: %s" % (label, path)
    if os.path.isdir(path):
        return "%s is a folder, not a file: %s" % (label, path)
    try:
        with open(path, "rb") as f:
            f.read(1)
    except OSError as exc:
        return "cannot read %s %s: %s" % (label, path, exc.strerror or exc)
    return None


def normal_path(path):
    return os.path.realpath(os.path.abspath(os.path.expanduser(path)))


def overlaps(a, b):
    if a == b:
        return True
    a_in_b = a.startswith(b.rstrip("/") + "/")
    b_in_a = b.startswith(a.rstrip("/") + "/")
    return a_in_b or b_in_a


def validate(args):
    """All problems with the command line, each as one message."""
    problems = []
    nsp_problem = readable_file_error("game dump (--nsp)", args.nsp)
    if nsp_problem:
        problems.append(nsp_problem)
    elif not args.nsp.lower().endswith(".nsp"):
        problems.append("the game dump must be an .nsp file: %s" % args.nsp)

    keys_problem = readable_file_error("keys file (--keys)", args.keys)
    if keys_problem:
        problems.append(keys_problem)

    if args.title_keys:
        problem = readable_file_error("title keys file (--title-keys)", args.title_keys)
        if problem:
            problems.append(problem)

    if args.fonts and not os.path.isdir(args.fonts):
        problems.append("fonts folder (--fonts) is not a folder: %s" % args.fonts)

    if args.render_res:
        m = re.fullmatch(r"([0-9]{1,5})x([0-9]{1,5})", args.render_res)
        if not m or int(m.group(1)) == 0 or int(m.group(2)) == 0:
            problems.append("render resolution (--render-res) must look like 1920x1080, not %r"
                            % args.render_res)

    if args.out == "":
        problems.append("no build folder given (--out is empty)")
    else:
        out = normal_path(args.out)
        if os.path.exists(out) and not os.path.isdir(out):
            problems.append("the build folder is a file: %s" % args.out)
        for kit in (args.kit, KIT_ROOT):
            # Building into the kit would let a later kit update wipe the build.
            if kit and overlaps(out, normal_path(kit)):
                problems.append("the build folder must not be, contain or be inside the kit folder (%s)"
                                % normal_path(kit))
                break
    return problems


def fingerprint(path):
    """A short tag for the dump: its size and a hash of its first 64 KiB."""
    digest = hashlib.sha256()
    size = os.path.getsize(path)
    digest.update(str(size).encode())
    with open(path, "rb") as f:
        digest.update(f.read(65536))
    return digest.hexdigest()[:12], size


def file_tag(path):
    # Keys and title keys are never read: their path and size are enough to
    # notice that the user picked different ones.
    if not path:
        return ""
    try:
        return "%s:%d" % (os.path.abspath(path), os.path.getsize(path))
    except OSError:
        return os.path.abspath(path)


def human_size(n):
    for unit in ("bytes", "KB", "MB", "GB"):
        if n < 1000 or unit == "GB":
            return ("%d %s" % (n, unit)) if unit == "bytes" else ("%.1f %s" % (n, unit))
        n /= 1000.0
    return str(n)


# ---------------------------------------------------------------------------
# run: files


def write_atomic(path, data, mode=0o644):
    """Write a file so that readers see the old content or the new, never half.

    The temporary file starts private (0600); it gets the usual public mode
    because the bundle may be moved to a shared Applications folder.
    """
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, mode)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


LAUNCHER = """#!/bin/sh
# Korvane launcher (reference kit build). It has no game in it: it only
# leaves a trace so that a started app can be told from one that never ran.
data=%(data)s
[ -d "$data" ] || data="$HOME/Korvane/data"
mkdir -p "$data" 2>/dev/null
stamp=$(date '+%%Y-%%m-%%d %%H:%%M:%%S')
printf '%%s launched %%s\\n' "$stamp" "$0" >> "$data/launches.log" 2>/dev/null
echo "Korvane %(version)s (reference build) started; saves go to $data"
exit 0
"""


def make_bundle(ctx):
    out = ctx.out
    final = os.path.join(out, APP_NAME)
    # Leftovers of a run that was killed mid-way are never part of a bundle.
    for name in os.listdir(out):
        if name.startswith((".Korvane.app.partial-", ".Korvane.app.old-")):
            shutil.rmtree(os.path.join(out, name), ignore_errors=True)
    staging = tempfile.mkdtemp(prefix=".Korvane.app.partial-", dir=out)
    try:
        contents = os.path.join(staging, "Contents")
        for sub in ("MacOS", "Resources"):
            os.makedirs(os.path.join(contents, sub))
        info = {
            "CFBundleName": "Korvane",
            "CFBundleDisplayName": "Korvane",
            "CFBundleExecutable": "Korvane",
            "CFBundleIdentifier": BUNDLE_ID,
            "CFBundleShortVersionString": APP_VERSION,
            "CFBundleVersion": APP_VERSION,
            "CFBundlePackageType": "APPL",
            "CFBundleInfoDictionaryVersion": "6.0",
            "LSMinimumSystemVersion": "13.0",
            "NSHighResolutionCapable": True,
            "KVNRenderResolution": ctx.args.render_res or "1600x900",
            "KVNDataFolder": os.path.join(out, "data"),
            "KVNKitVersion": VERSION,
        }
        write_atomic(os.path.join(contents, "Info.plist"),
                     plistlib.dumps(info, fmt=plistlib.FMT_XML))
        script = LAUNCHER % {"data": shlex.quote(os.path.join(out, "data")),
                             "version": APP_VERSION}
        write_atomic(os.path.join(contents, "MacOS", "Korvane"), script.encode("utf-8"), 0o755)
        write_atomic(os.path.join(contents, "PkgInfo"), b"APPL????")
        if os.path.isfile(ICON_PATH):
            icon = os.path.join(contents, "Resources", "Korvane.png")
            shutil.copyfile(ICON_PATH, icon)
            os.chmod(icon, 0o644)
        os.chmod(staging, 0o755)

        # Swap the finished bundle in; an older one moves aside first because
        # a folder cannot be renamed over a non-empty folder.
        old = None
        if os.path.lexists(final):
            old = os.path.join(out, ".Korvane.app.old-%d" % os.getpid())
            os.rename(final, old)
        os.rename(staging, final)
        staging = None
        if old:
            shutil.rmtree(old, ignore_errors=True)
    finally:
        if staging:
            shutil.rmtree(staging, ignore_errors=True)


def bundle_complete(out):
    contents = os.path.join(out, APP_NAME, "Contents")
    exe = os.path.join(contents, "MacOS", "Korvane")
    try:
        with open(os.path.join(contents, "Info.plist"), "rb") as f:
            info = plistlib.load(f)
    except Exception:
        return False
    return info.get("CFBundleExecutable") == "Korvane" and os.access(exe, os.X_OK)


# ---------------------------------------------------------------------------
# run: stages
#
# Each stage is a list of steps. A step prints a progress line, does its
# (small) work and then takes its share of the stage's time. An interrupt is
# honoured between steps, never inside one.


class Context:
    def __init__(self, args, dry_run, seconds, signals):
        self.args = args
        self.dry_run = dry_run
        self.seconds = seconds
        self.signals = signals
        self.out = normal_path(args.out)
        self.state = os.path.join(self.out, STATE_DIR)
        self.dump_tag, self.dump_size = fingerprint(args.nsp)


def counted(template, total, shown=5):
    """Progress lines for total units, thinned out to about `shown` lines."""
    marks = sorted({max(1, round(total * i / shown)) for i in range(1, shown + 1)})
    return [template.format(n=n, total=total, pct=100 * n // total) for n in marks]


def steps_preflight(ctx):
    a = ctx.args
    yield "  game dump: %s (%s, fingerprint %s)" % (os.path.basename(a.nsp), human_size(ctx.dump_size), ctx.dump_tag), None
    yield "  keys file: %s" % os.path.basename(a.keys), None
    if a.title_keys:
        yield "  title keys file: %s" % os.path.basename(a.title_keys), None
    yield "  python %s on %s %s" % (platform.python_version(), platform.system(), platform.machine()), None
    try:
        free = shutil.disk_usage(ctx.out if os.path.isdir(ctx.out) else os.path.dirname(ctx.out) or "/").free
        yield "  free space near the build folder: %.1f GB" % (free / 1e9), None
    except OSError:
        yield "warning: could not measure the free space near the build folder", None


def steps_workspace(ctx):
    def make_dirs():
        os.makedirs(os.path.join(ctx.out, "work"), exist_ok=True)

    def mark_kit():
        kit = ctx.args.kit
        if not kit:
            return
        try:
            os.makedirs(kit, exist_ok=True)
            write_atomic(os.path.join(kit, "KIT-VERSION"), ("kvn_setup_cmd %s\n" % VERSION).encode())
        except OSError as exc:
            # The kit copy is a convenience for later runs; the build does not need it.
            say("warning: could not write to the kit folder %s: %s" % (kit, exc.strerror or exc))

    yield "  build folder: %s" % ctx.out, make_dirs
    yield "  work folder: %s" % os.path.join(ctx.out, "work"), None
    yield "  kit folder: %s" % (ctx.args.kit or "(none)"), mark_kit


def steps_upstream(ctx):
    for name in ("lattice-core 1.0.0", "kvn-runtime 0.9.2", "kvn-shaderc 0.3.1"):
        yield "  fetching %s" % name, None
        for line in counted("    receiving objects: {pct}% ({n}/{total})", 412, 3):
            yield line, None


def steps_toolchain(ctx):
    yield "  probing the C compiler", None
    yield "  compiler: %s" % (shutil.which("cc") or "cc"), None
    for line in counted("  compiling toolchain module {n} of {total}", 12, 4):
        yield line, None


def steps_import(ctx):
    yield "  opening the dump (%s)" % human_size(ctx.dump_size), None
    for line in counted("  unpacking section {n} of {total}", 6, 6):
        yield line, None
    yield "  imported program image and 3 data archives", None


def steps_control(ctx):
    for line in counted("  scanning code: {pct}% ({n} of {total} blocks)", 2048, 5):
        yield line, None
    yield "  found 1,874 functions, 36 jump tables", None


def steps_lift(ctx):
    for line in counted("  translating function group {n} of {total}", 40, 8):
        yield line, None


def steps_shaders(ctx):
    for line in counted("  translating shader {n} of {total} ({pct}%)", 120, 5):
        yield line, None
    yield "warning: 2 shaders use a blend mode without an exact match; using the nearest one", None


def steps_runtime(ctx):
    for line in counted("  compiling module {n} of {total}", 40, 6):
        yield line, None


def steps_build(ctx):
    for line in counted("  compiling translated code: {pct}%", 64, 6):
        yield line, None
    yield "  linking Korvane", None


def steps_fonts(ctx):
    fonts = ctx.args.fonts
    if fonts:
        try:
            count = len([n for n in os.listdir(fonts) if not n.startswith(".")])
        except OSError:
            count = 0
        yield "  using %d file(s) from the shared fonts folder %s" % (count, fonts), None
    else:
        yield "  no shared fonts folder given; using the bundled fallback fonts", None
    yield "  packing font atlas", None


def steps_data(ctx):
    def make_data():
        os.makedirs(os.path.join(ctx.out, "data"), exist_ok=True)

    yield "  data folder: %s" % os.path.join(ctx.out, "data"), make_data
    yield "  saves and settings will live there", None


def steps_app(ctx):
    icon = "kit icon" if os.path.isfile(ICON_PATH) else "no icon (kit has none)"
    yield "  render resolution: %s" % (ctx.args.render_res or "1600x900 (stock)"), None
    yield "  bundle identifier %s, version %s, %s" % (BUNDLE_ID, APP_VERSION, icon), None
    # Last on purpose: an interrupt honoured before it leaves no new bundle,
    # and once the bundle is in place the stage is complete.
    yield "  writing Info.plist and the launcher", lambda: make_bundle(ctx)


# name, what the marker says, what a dry run says, steps, the inputs the
# stage's result depends on (a change re-runs it and every stage after it).
STAGES = [
    ("preflight", "checking the inputs", "would check the inputs and this machine", steps_preflight, ()),
    ("workspace", "preparing the build folder", "would create the build folder and its work folder", steps_workspace, ()),
    ("upstream", "fetching pinned sources", "would fetch the pinned source packages", steps_upstream, ()),
    ("toolchain", "configuring the toolchain", "would configure the compiler toolchain", steps_toolchain, ()),
    ("import", "importing the game dump", "would import the game dump with the given keys", steps_import, ("nsp", "keys", "title_keys")),
    ("control", "analysing control flow", "would analyse the program's control flow", steps_control, ()),
    ("lift", "translating machine code", "would translate the program's machine code", steps_lift, ()),
    ("shaders", "translating shaders", "would translate the shaders", steps_shaders, ()),
    ("runtime", "building the runtime", "would build the runtime library", steps_runtime, ()),
    ("build", "compiling and linking", "would compile and link Korvane", steps_build, ()),
    ("fonts", "preparing fonts", "would prepare the fonts", steps_fonts, ("fonts",)),
    ("data", "setting up the data folder", "would create the data folder for saves", steps_data, ()),
    ("app", "assembling %s" % APP_NAME, "would assemble %s in the build folder" % APP_NAME, steps_app, ("render_res",)),
]
STAGE_NAMES = [s[0] for s in STAGES]


def input_value(ctx, name):
    a = ctx.args
    if name == "nsp":
        return "%s:%s" % (ctx.dump_tag, ctx.dump_size)
    if name in ("keys", "title_keys"):
        return file_tag(getattr(a, name))
    if name == "fonts":
        return os.path.abspath(a.fonts) if a.fonts else ""
    return getattr(a, name) or ""


def stage_digests(ctx):
    """One digest per stage, chained, so a changed input invalidates later stages too."""
    digests = []
    prev = VERSION
    for name, _, _, _, inputs in STAGES:
        h = hashlib.sha256(prev.encode())
        for key in inputs:
            h.update(("\0%s=%s" % (key, input_value(ctx, key))).encode("utf-8", "replace"))
        prev = h.hexdigest()
        digests.append(prev)
    return digests


def done_path(ctx, name):
    return os.path.join(ctx.state, name + ".done")


def is_done(ctx, name, digest):
    try:
        with open(done_path(ctx, name), encoding="utf-8") as f:
            recorded = json.load(f)
    except (OSError, ValueError):
        return False
    if not isinstance(recorded, dict) or recorded.get("digest") != digest:
        return False
    # Outputs the user can delete by hand are checked, not just remembered.
    if name == "app":
        return bundle_complete(ctx.out)
    if name in ("data", "workspace"):
        return os.path.isdir(os.path.join(ctx.out, "data" if name == "data" else "work"))
    return True


def mark_done(ctx, name, digest):
    body = json.dumps({"stage": name, "digest": digest, "finished": time.strftime("%Y-%m-%dT%H:%M:%S"),
                       "tool": VERSION}) + "\n"
    write_atomic(done_path(ctx, name), body.encode("utf-8"))


def forget(ctx, name):
    try:
        os.unlink(done_path(ctx, name))
    except OSError:
        pass


def take_lock(ctx):
    """Keep two runs from building into one folder at the same time."""
    import fcntl  # POSIX only, like the rest of the kit
    handle = open(os.path.join(ctx.state, "lock"), "a+")
    try:
        fcntl.flock(handle.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        handle.close()
        return None
    return handle


def run_stages(ctx):
    total = len(STAGES)
    digests = stage_digests(ctx)
    chain_intact = True
    for number, (name, message, dry_message, steps, _inputs) in enumerate(STAGES, 1):
        ctx.signals.checkpoint()
        digest = digests[number - 1]
        if chain_intact and is_done(ctx, name, digest):
            say("[%d/%d] %s: already done" % (number, total, name))
            continue
        chain_intact = False
        if ctx.dry_run:
            say("[%d/%d] %s: %s" % (number, total, name, dry_message))
            time.sleep(ctx.seconds / 10.0)
            continue
        say("[%d/%d] %s: %s" % (number, total, name, message))
        # A stage that is being redone is not done until it finishes again.
        forget(ctx, name)
        plan = list(steps(ctx))
        pause = ctx.seconds / max(1, len(plan))
        for index, (line, action) in enumerate(plan):
            say(line)
            if action:
                action()
            if pause:
                time.sleep(pause)
            # After the last step the stage is complete and gets recorded;
            # the stop then happens before the next stage.
            if index < len(plan) - 1:
                ctx.signals.checkpoint()
        mark_done(ctx, name, digest)


def cmd_run(args):
    problems = validate(args)
    if problems:
        for p in problems:
            complain("error: " + p)
        return EXIT_USAGE

    signals = Signals()
    signals.install()
    try:
        ctx = Context(args, args.dry_run, stage_seconds(), signals)
    except OSError as exc:
        complain("error: cannot read the game dump %s: %s" % (args.nsp, exc.strerror or exc))
        return EXIT_USAGE

    try:
        if args.dry_run:
            say("dry run: nothing will be written; building into %s" % ctx.out)
            # Reading the recorded stages is fine; a fresh folder simply has none.
            run_stages(ctx)
            # Exit 0 here means "the walk went through", not "the app is there": the last
            # line says so, and the assistant ends a dry run without offering the app.
            say("dry run finished: nothing was built; %s would be at %s"
                % (APP_NAME, os.path.join(ctx.out, APP_NAME)))
            return EXIT_OK

        try:
            os.makedirs(ctx.state, exist_ok=True)
        except OSError as exc:
            complain("error: cannot create the build folder %s: %s" % (ctx.out, exc.strerror or exc))
            return EXIT_FAILED
        lock = take_lock(ctx)
        if lock is None:
            complain("error: another build is already running in %s" % ctx.out)
            return EXIT_FAILED
        try:
            say("building into %s (kit tool %s)" % (ctx.out, VERSION))
            run_stages(ctx)
        finally:
            lock.close()
        if not bundle_complete(ctx.out):
            complain("error: %s is incomplete after the last stage" % APP_NAME)
            return EXIT_FAILED
        say("finished: %s" % os.path.join(ctx.out, APP_NAME))
        return EXIT_OK
    except Interrupted:
        say("interrupted: stopping after the current step; finished stages are kept")
        return EXIT_INTERRUPTED
    except OSError as exc:
        where = (" (%s)" % exc.filename) if getattr(exc, "filename", None) else ""
        complain("error: %s%s" % (exc.strerror or exc, where))
        return EXIT_FAILED


# ---------------------------------------------------------------------------
# command line


class Parser(argparse.ArgumentParser):
    # The assistant highlights lines that start with "error"; argparse would
    # put the program name first.
    def error(self, message):
        self.print_usage(sys.stderr)
        complain("error: " + message)
        raise SystemExit(EXIT_USAGE)


def build_parser():
    parser = Parser(prog="kvn_setup_cmd.py", description="Korvane build tool (reference kit)")
    parser.add_argument("--version", action="version", version="kvn_setup_cmd %s" % VERSION)
    sub = parser.add_subparsers(dest="command", metavar="{check,run}", parser_class=Parser)
    sub.add_parser("check", help="report this machine's prerequisites as JSON")
    run = sub.add_parser("run", help="build Korvane.app")
    run.add_argument("--nsp", required=True, help="the game dump (.nsp)")
    run.add_argument("--keys", required=True, help="the console keys file")
    run.add_argument("--out", required=True, help="the build folder")
    run.add_argument("--kit", required=True, help="folder for the tool's own copy of the kit")
    run.add_argument("--title-keys", dest="title_keys", default=None, help="optional title keys file")
    run.add_argument("--fonts", default=None, help="optional folder of shared fonts")
    run.add_argument("--render-res", dest="render_res", default=None, help="render resolution, WIDTHxHEIGHT")
    run.add_argument("--dry-run", dest="dry_run", action="store_true", help="show the stages, write nothing")
    return parser


def trace_invocation(argv):
    # KVN_KIT_TRACE names a file that receives one line per invocation: this tool's own
    # path and its subcommand. Packaging tests use it to see which installed kit ran.
    target = os.environ.get("KVN_KIT_TRACE")
    if not target:
        return
    words = [os.path.abspath(__file__)] + list(argv[:1])
    try:
        with open(target, "a", encoding="utf-8") as f:
            f.write(" ".join(words) + "\n")
    except OSError:
        pass


def main(argv=None):
    parser = build_parser()
    trace_invocation(sys.argv[1:] if argv is None else argv)
    args = parser.parse_args(argv)
    if args.command == "check":
        return cmd_check(args)
    if args.command == "run":
        return cmd_run(args)
    parser.print_usage(sys.stderr)
    complain("error: a subcommand is needed: check or run")
    return EXIT_USAGE


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The reader went away; nobody is left to tell.
        os._exit(EXIT_FAILED)
