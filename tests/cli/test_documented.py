#!/usr/bin/env python3
"""What the front end documents against what it does: the shell completions (what each
shell offers for a partly typed command line, and exactly the commands and options the help
describes), and the manual page's description of the JSON documents (every key it names is
in the document, and every key in the document is described).

Usage: test_documented.py KORVANE_SETUP_EXECUTABLE COMPLETIONS_DIR MAN_PAGE KIT_DIR
       [unittest arguments]
A shell that is not installed has its cases skipped.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

EXE, COMPLETIONS, MAN_PAGE, KIT = (os.path.abspath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
BASH = os.path.join(COMPLETIONS, "korvane-setup.bash")
ZSH = os.path.join(COMPLETIONS, "_korvane-setup")
FISH = os.path.join(COMPLETIONS, "korvane-setup.fish")

COMMANDS = ["build", "check", "help", "report", "status"]


def help_text(*args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([EXE, "--cli", *args], capture_output=True, text=True, env=env,
                          timeout=60)


HELP_OPTION = re.compile(r"^\s+((?:-\w, )?--[a-z][a-z-]*)", re.M)


def long_options(text):
    return sorted({m.group(1).split(", ")[-1] for m in HELP_OPTION.finditer(text)})


def from_the_program():
    """What the command line's own tables say, through its help and its usage errors: the
    options of every command, each command's own, the resolutions and the colour values."""
    general = help_text("--help").stdout
    every = general[general.index("Options for every command:"):]
    every = long_options(every[:every.index("\nOptions for ")]) + ["--cli"]
    own = {c: long_options(help_text("help", c).stdout) for c in COMMANDS if c != "help"}
    own["help"] = []
    said = help_text("build", "--render-res", "none-such").stderr
    resolutions = re.search(r": use (.*?)(?:;|$)", said, re.M).group(1)
    said = help_text("status", "--color", "none-such").stderr
    colors = re.search(r"--color takes (.*?), not", said).group(1)
    words = lambda listed: sorted(re.split(r", | or ", listed))
    return every, own, words(resolutions), words(colors)


EVERY, OWN, RESOLUTIONS, COLORS = from_the_program()

# A command line typed so far (the last word is the one being completed) and what must be
# offered: exactly these, or at least these (">="); a shell of its own may expect other ones.
# Options already on the line are not compared (a shell may or may not offer one again).
CASES = [
    ("korvane-setup --cli ", "==", COMMANDS),
    ("korvane-setup --cli st", "==", ["status"]),
    ("korvane-setup --cli help ", "==", COMMANDS),
    ("korvane-setup --cli build --render-res ", "==", RESOLUTIONS),
    ("korvane-setup --cli build --render-res 3", "==", ["3200x1800", "3840x2160"]),
    ("korvane-setup --cli build --render-res=3", "==", ["3200x1800", "3840x2160"]),
    ("korvane-setup --cli build --color ", "==", COLORS),
    ("korvane-setup --cli status --color=a", "==", [c for c in COLORS if c.startswith("a")]),
    ("korvane-setup --cli build --ti", "==", ["--title-keys"]),
    # Each command its own options, and before a command those of every command.
    ("korvane-setup --cli --", "==", EVERY),
    *[(f"korvane-setup --cli {c} --", "==", EVERY + OWN[c]) for c in COMMANDS],
    ("korvane-setup --cli status --ns", "==", []),
    ("korvane-setup --cli report --js", "==", []),
    ("korvane-setup --cli check --js", "==", ["--json"]),
    ("korvane-setup --cli build --js", "==", []),
    # Files for a file option, folders only for a folder option.
    ("korvane-setup --cli build --nsp d", "==", ["dumps"]),
    ("korvane-setup --cli build --nsp dumps/", "==", ["dumps/game.nsp", "dumps/prod.keys"],
     {"zsh": ["dumps/game.nsp"]}),
    ("korvane-setup --cli build --keys dumps/", "==", ["dumps/game.nsp", "dumps/prod.keys"]),
    ("korvane-setup --cli build --out dumps/", "==", []),
    ("korvane-setup --cli build --out ", ">=", ["dumps"]),
    ("korvane-setup --cli --kit dumps/", "==", []),
    # Options before the command word, with no --cli: the command, then its own options.
    ("korvane-setup -q st", "==", ["status"]),
    ("korvane-setup --color=never ", "==", COMMANDS),
    ("korvane-setup --kit dumps ch", "==", ["check"]),
    ("korvane-setup -q status --", "==", EVERY + OWN["status"]),
    ("korvane-setup --color never build --", "==", EVERY + OWN["build"]),
    ("korvane-setup --kit dumps check --js", "==", ["--json"]),
    ("korvane-setup -v status --ns", "==", []),
    ("korvane-setup status --", "==", EVERY + OWN["status"]),
    ("korvane-setup build --render-res ", "==", RESOLUTIONS),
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


# An interactive zsh on a pseudo-terminal types the line and a Tab; every match the
# completion adds is written to a file. Each step waits for the shell's answer.
ZSH_CAPTURE = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'unsetopt autolist automenu listbeep'
zpty -w z 'compadd () {
  if (( ${@[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -A hits "$@"; print -rl -- $hits >> '${(q)2}'
  builtin compadd "$@"; }'
zpty -w z 'print RE""ADY'
zpty -r z line '*READY*'
zpty -w -n z "$3"$'\t'
zpty -w z $'\C-u''print DO""NE'
zpty -r z line '*DONE*'
zpty -d z
"""


def zsh_offers(line, cwd):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as hits:
        done = subprocess.run(["zsh", "-f", "-c", ZSH_CAPTURE, "zsh", COMPLETIONS, hits.name, line],
                              cwd=cwd, capture_output=True, text=True, timeout=60)
        words = hits.read().split("\n")
    # A path's folder part is the match's prefix to zsh: put it back, as the others show it.
    last = re.split(r"[ =]", line)[-1]
    folder = last[:last.rfind("/") + 1]
    words = [folder + w if w and not w.startswith("-") and not w.startswith(folder) else w
             for w in words]
    return subprocess.CompletedProcess(done.args, done.returncode, "\n".join(words), done.stderr)


class Completions(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.tmp.name, "dumps"))
        for name in ("game.nsp", "prod.keys"):
            open(os.path.join(self.tmp.name, "dumps", name), "w").close()

    def tearDown(self):
        self.tmp.cleanup()

    def check_cases(self, offers, shell):
        for line, how, expected, *own in CASES:
            expected = own[0].get(shell, expected) if own else expected
            with self.subTest(line=line):
                done = offers(line, self.tmp.name)
                self.assertEqual(done.returncode, 0, done.stderr)
                typed = set(line.split(" ")[:-1])
                # Descriptions (fish) and a folder's trailing slash are not compared.
                got = sorted({re.sub(r"^--[a-z-]+=", "", w.split("\t")[0]).rstrip("/")
                              for w in done.stdout.split("\n") if w} - typed)
                expected = sorted(set(expected) - typed)
                if how == "==":
                    self.assertEqual(got, expected)
                else:
                    self.assertTrue(set(expected) <= set(got), f"{expected} not all in {got}")

    @unittest.skipUnless(shutil.which("bash"), "bash is not installed")
    def test_bash(self):
        self.check_cases(bash_offers, "bash")

    @unittest.skipUnless(os.path.exists(BASH_COMPLETION), "bash-completion is not installed")
    def test_bash_with_its_library(self):
        self.check_cases(lambda line, cwd: bash_offers(line, cwd, library=True), "bash")

    @unittest.skipUnless(shutil.which("fish"), "fish is not installed")
    def test_fish(self):
        self.check_cases(fish_offers, "fish")

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh(self):
        self.check_cases(zsh_offers, "zsh")

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh_reads_its_file(self):
        done = subprocess.run(["zsh", "-n", ZSH], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)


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
        with open(BASH) as f:
            listed = re.findall(r'(?:every|\w+_options)="([^"]*)"', f.read())
        bash = set(" ".join(listed).split())
        with open(FISH) as f:
            fish = set()
            for line in f:
                if line.startswith("complete -c"):
                    fish |= {"--" + n for n in re.findall(r" -l ([\w-]+)", line)}
                    fish |= {"-" + n for n in re.findall(r" -s (\w)\b", line)}
        zsh = self.completion_options(ZSH, r"'(--?[a-zA-Z][a-z-]*)=?\[")
        zsh |= {o for pair in self.completion_options(ZSH, r"\{(-\w,--[a-z-]+)\}")
                for o in pair.split(",")}
        for name, offered in (("bash", bash), ("fish", fish), ("zsh", zsh)):
            with self.subTest(shell=name):
                self.assertEqual(sorted(offered), sorted(documented))

    def test_the_manual_has_exactly_the_options_with_their_values(self):
        with open(MAN_PAGE) as f:
            text = f.read()
        start = text.index('.SS "Command line options"')
        section = text[start:text.index(".SS", start + 1)]
        entries = re.split(r"^\.TP\n", section, flags=re.M)[1:]
        named = {}
        for entry in entries:
            first = entry.split("\n", 1)[0].replace("\\-", "-")
            for option in re.findall(r"--[a-z][a-z-]*", first):
                named[option] = entry.replace("\\-", "-")
        every_option = set(EVERY) - {"--cli"}
        for own in OWN.values():
            every_option |= set(own)
        self.assertEqual(sorted(named), sorted(every_option))
        for option, values in (("--render-res", RESOLUTIONS), ("--color", COLORS)):
            for value in values:
                with self.subTest(option=option, value=value):
                    self.assertRegex(named[option], rf"\n\.BR? {re.escape(value)}\b")

    def test_every_command_has_help(self):
        for command in COMMANDS:
            with self.subTest(command=command):
                done = help_text("help", command)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(command, done.stdout)
        self.assertNotEqual(help_text("help", "no-such-command").returncode, 0)


def documented_keys(section):
    """The keys a JSON section of the manual page describes: {object: keys}, where the
    top-level object is "" and a nested one (between .RS and .RE) is named by its key."""
    with open(MAN_PAGE) as f:
        text = f.read()
    start = text.index(f'.SS "{section}"')
    end = min(i for i in (text.find(".SS", start + 1), text.find(".SH", start + 1)) if i > 0)
    keys, current, parent = {"": set()}, "", None
    for line in text[start:end].splitlines():
        if line == ".RS":
            current = parent
            keys[current] = set()
        elif line == ".RE":
            current = ""
        m = re.match(r'^\.BR (\w+)(?: ", " (\w+))? "', line)
        if m:
            names = {n for n in m.groups() if n}
            keys[current] |= names
            parent = m.group(1)
    return keys


class JsonAsDocumented(unittest.TestCase):
    """A key added, renamed or dropped without the manual page following fails here."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME")}
        self.env.update(HOME=self.tmp.name, KVN_SETUP_KIT=KIT, KVN_KIT_STAGE_SECONDS="0")

    def tearDown(self):
        self.tmp.cleanup()

    def run_cli(self, *args):
        return subprocess.run([EXE, "--cli", *args], capture_output=True, text=True,
                              env=self.env, timeout=120)

    def test_check(self):
        done = self.run_cli("check", "--json")
        doc = json.loads(done.stdout)
        self.assertEqual(doc["schema"], 2)
        keys = documented_keys("check \\-\\-json")
        self.assertEqual(sorted(doc), sorted(keys[""]))

    def test_status_before_and_after_a_run(self):
        keys = documented_keys("status \\-\\-json")
        doc = json.loads(self.run_cli("status", "--json").stdout)
        self.assertEqual(doc["schema"], 2)
        self.assertIsNone(doc["lastRun"])
        self.assertEqual(sorted(doc), sorted(keys[""]))

        dumps = os.path.join(self.tmp.name, "dumps")
        os.makedirs(dumps)
        for name in ("game.nsp", "prod.keys"):
            open(os.path.join(dumps, name), "w").close()
        built = self.run_cli("build", "--dry-run", "--nsp", os.path.join(dumps, "game.nsp"),
                             "--keys", os.path.join(dumps, "prod.keys"))
        self.assertEqual(built.returncode, 0, built.stderr)
        doc = json.loads(self.run_cli("status", "--json").stdout)
        self.assertEqual(sorted(doc), sorted(keys[""]))
        self.assertEqual(sorted(doc["lastRun"]), sorted(keys["lastRun"]))
        self.assertEqual(sorted(doc["choices"]),
                         sorted(["nsp", "keys", "titleKeys", "fonts", "out", "renderRes"]))
        self.assertEqual(doc["lastRun"]["outcome"], "dry-run-finished")


if __name__ == "__main__":
    unittest.main()
