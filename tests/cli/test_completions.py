#!/usr/bin/env python3
"""The shell completions: what each shell offers for a partly typed command line, and that
they name exactly the commands and options the front end's help describes.

Usage: test_completions.py KORVANE_SETUP_EXECUTABLE COMPLETIONS_DIR [unittest arguments]
A shell that is not installed has its cases skipped.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

EXE, COMPLETIONS = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]
BASH = os.path.join(COMPLETIONS, "korvane-setup.bash")
ZSH = os.path.join(COMPLETIONS, "_korvane-setup")
FISH = os.path.join(COMPLETIONS, "korvane-setup.fish")

COMMANDS = ["build", "check", "help", "report", "status"]
RESOLUTIONS = ["1920x1080", "2560x1440", "3200x1800", "3840x2160", "stock"]

# A command line typed so far (the last word is the one being completed) and what must be
# offered: exactly these, or at least these (">=").
CASES = [
    ("korvane-setup --cli ", "==", COMMANDS),
    ("korvane-setup --cli st", "==", ["status"]),
    ("korvane-setup --cli help ", "==", COMMANDS),
    ("korvane-setup --cli build --render-res ", "==", RESOLUTIONS),
    ("korvane-setup --cli build --render-res 3", "==", ["3200x1800", "3840x2160"]),
    ("korvane-setup --cli build --render-res=3", "==", ["3200x1800", "3840x2160"]),
    ("korvane-setup --cli build --color ", "==", ["always", "auto", "never"]),
    ("korvane-setup --cli build --ti", "==", ["--title-keys"]),
    ("korvane-setup --cli build --", ">=", ["--nsp", "--keys", "--out", "--render-res", "--dry-run"]),
    # Files for a file option, folders only for a folder option.
    ("korvane-setup --cli build --nsp d", "==", ["dumps"]),
    ("korvane-setup --cli build --nsp dumps/", "==", ["dumps/game.nsp", "dumps/prod.keys"]),
    ("korvane-setup --cli build --out dumps/", "==", []),
    ("korvane-setup --cli build --out ", ">=", ["dumps"]),
]


BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def bash_offers(line, cwd, library=False):
    # Split as readline does: at blanks, and "=" a word of its own (COMP_WORDBREAKS).
    words = [w for token in line.split(" ") for w in re.split(r"(=)", token)]
    words = [w for i, w in enumerate(words) if w or i == len(words) - 1]
    script = ((f"source {BASH_COMPLETION}\n" if library else "") + f"source {BASH}\n"
              "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
              f"COMP_LINE={shlex.quote(line)}; COMP_POINT=${{#COMP_LINE}}\n"
              "_korvane_setup; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    done = subprocess.run(["bash", "-c", script, "bash"] + words, cwd=cwd,
                          capture_output=True, text=True, timeout=60)
    return done


def fish_offers(line, cwd):
    script = f"source {FISH}; complete -C{shlex.quote(line)}"
    return subprocess.run(["fish", "--no-config", "-c", script], cwd=cwd,
                          capture_output=True, text=True, timeout=60)


class Completions(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.tmp.name, "dumps"))
        for name in ("game.nsp", "prod.keys"):
            open(os.path.join(self.tmp.name, "dumps", name), "w").close()

    def tearDown(self):
        self.tmp.cleanup()

    def check_cases(self, offers):
        for line, how, expected in CASES:
            with self.subTest(line=line):
                done = offers(line, self.tmp.name)
                self.assertEqual(done.returncode, 0, done.stderr)
                # Descriptions (fish) and a folder's trailing slash are not compared.
                got = sorted({re.sub(r"^--[a-z-]+=", "", w.split("\t")[0]).rstrip("/")
                              for w in done.stdout.split("\n") if w})
                if how == "==":
                    self.assertEqual(got, sorted(expected))
                else:
                    self.assertTrue(set(expected) <= set(got), f"{expected} not all in {got}")

    @unittest.skipUnless(shutil.which("bash"), "bash is not installed")
    def test_bash(self):
        self.check_cases(bash_offers)

    @unittest.skipUnless(os.path.exists(BASH_COMPLETION), "bash-completion is not installed")
    def test_bash_with_its_library(self):
        self.check_cases(lambda line, cwd: bash_offers(line, cwd, library=True))

    @unittest.skipUnless(shutil.which("fish"), "fish is not installed")
    def test_fish(self):
        self.check_cases(fish_offers)

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh_reads_its_file(self):
        done = subprocess.run(["zsh", "-n", ZSH], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)


def help_text(*args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([EXE, "--cli", *args], capture_output=True, text=True, env=env,
                          timeout=60)


class SameAsTheHelp(unittest.TestCase):
    """A new option or command missing from a completion (or one left behind) fails here."""

    OPTION = re.compile(r"^\s+((?:-\w, )?--[a-z][a-z-]*)", re.M)

    def help_options(self):
        done = help_text("--help")
        self.assertEqual(done.returncode, 0, done.stderr)
        found = set()
        for m in self.OPTION.finditer(done.stdout):
            found.update(p.strip() for p in m.group(1).split(","))
        return found

    def completion_options(self, path, pattern):
        with open(path) as f:
            return set(re.findall(pattern, f.read()))

    def test_every_option_in_every_shell(self):
        documented = self.help_options() | {"--cli"}
        self.assertIn("--nsp", documented)
        bash = self.completion_options(BASH, r"(?<![\w-])(--?[a-zA-Z][a-z-]*)")
        bash.discard("-s")  # bash-completion's own switch
        bash.discard("-o")
        bash.discard("-f")
        bash.discard("-d")
        bash.discard("-W")
        bash.discard("-F")
        fish = {("--" if len(n) > 1 else "-") + n
                for n in self.completion_options(FISH, r" -[ls] ([\w-]+)")}
        zsh = self.completion_options(ZSH, r"'(--?[a-zA-Z][a-z-]*)=?\[")
        zsh |= {o for pair in self.completion_options(ZSH, r"\{(-\w,--[a-z-]+)\}")
                for o in pair.split(",")}
        for name, offered in (("bash", bash), ("fish", fish), ("zsh", zsh)):
            with self.subTest(shell=name):
                self.assertEqual(sorted(offered), sorted(documented))

    def test_every_command_has_help(self):
        for command in COMMANDS:
            with self.subTest(command=command):
                done = help_text("help", command)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(command, done.stdout)
        self.assertNotEqual(help_text("help", "no-such-command").returncode, 0)


if __name__ == "__main__":
    unittest.main()
