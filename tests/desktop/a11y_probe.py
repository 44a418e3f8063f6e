#!/usr/bin/python3
"""Drives the running app with the keyboard (xdotool) and reads its accessibility tree
(AT-SPI) as a screen reader would. Usage: a11y_probe.py welcome|options"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

S = pyatspi


def wait(what, cond, timeout=90.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = cond()
        except Exception:  # the tree changes under us while pages are rebuilt
            value = None
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"FAIL: timed out waiting for {what}")


def check(ok, what):
    if not ok:
        sys.exit(f"FAIL: {what}")
    print(f"ok: {what}")


def app():
    for a in S.Registry.getDesktop(0):
        if a is not None and a.name == "Korvane Setup":
            return a
    return None


def walk(node):
    yield node
    try:
        children = list(node)
    except GLib.GError:  # gone while we walked: a page was rebuilt
        return
    for child in children:
        if child is not None:
            yield from walk(child)


def showing(node):
    return node.getState().contains(S.STATE_SHOWING)


def find(role=None, name=None, only_showing=True):
    root = app()
    if root is None:
        return []

    def matches(n):
        try:
            return ((role is None or n.getRoleName() == role)
                    and (name is None or n.name == name)
                    and (not only_showing or showing(n)))
        except GLib.GError:  # gone between the listing and the question
            return False
    return [n for n in walk(root) if matches(n)]


def one(role, name):
    return wait(f"{role} '{name}'", lambda: (find(role, name) or [None])[0])


def focused():
    for n in find():
        try:
            if n.getState().contains(S.STATE_FOCUSED):
                return n
        except GLib.GError:  # gone since find() listed it
            continue
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def enabled(node):
    return node.getState().contains(S.STATE_ENABLED)


def welcome():
    wait("the app on the accessibility bus", app, 60)
    one("heading", "Welcome to Korvane")
    names = [n.name for n in find()]
    check("shippingbox" not in names and "opticaldisc" not in names,
          "decorative symbols are not in the tree")
    check(one("label", "Welcome").description == "current", "the sidebar says which step is current")
    for name in ("Close", "Minimise", "Maximise"):
        b = one("push button", name)
        check(b.queryAction().getName(0) == "Press", f"window button {name} has a Press action")

    # Ticking the box through its Toggle action unlocks Continue, as a click does.
    cont = one("push button", "Continue")
    check(not enabled(cont), "Continue is locked before the box is ticked")
    box = one("check box", "I own the game and will use my own legally obtained dump and keys.")
    action = box.queryAction()
    toggle = [i for i in range(action.nActions) if action.getName(i) == "Toggle"]
    check(toggle, "the box offers Toggle")
    action.doAction(toggle[0])
    wait("Continue unlocked by Toggle", lambda: enabled(one("push button", "Continue")))
    check(box.getState().contains(S.STATE_CHECKED), "the box shows ticked")

    # Keyboard: Tab to Continue, Return. The check that starts disables Continue for a
    # moment; the focus must not fall to Back.
    # The focus is read back from the bus a moment after each key, so a reading can be
    # stale: Return goes only to a focus that has stayed on Continue, and a Return that
    # reached another control is followed by another try.
    def on_continue():
        return (focused() or cont).name == "Continue"
    for attempt in range(3):
        wait("keyboard focus on Continue",
             lambda: (key("Tab"), time.sleep(0.3), on_continue() and
                      (time.sleep(0.3), on_continue())[1])[2])
        key("Return")
        end = time.time() + 30
        while time.time() < end and not find("heading", "Prerequisites"):
            time.sleep(0.2)
        if find("heading", "Prerequisites"):
            break
    one("heading", "Prerequisites")
    check(one("label", "Prerequisites").description == "current" and
          one("label", "Welcome").description == "done", "the sidebar says done and current")
    wait("the check to finish", lambda: find("push button", "Check again"))
    # The focus event reaches the bus a moment after the page: waited for, not read once.
    wait("the focus at the new page's heading",
         lambda: (lambda n: n is not None and n.getRoleName() == "heading"
                  and n.name == "Prerequisites")(focused()))
    now = focused()
    check(now is not None and now.getRoleName() == "heading" and now.name == "Prerequisites",
          f"the focus starts at the new page's heading, not on Back ({now and now.name})")
    installs = [n.name for n in find("push button") if n.name.startswith("Install")]
    check(all(n != "Install" for n in installs), f"install buttons say what they install {installs}")

    # The Files page through Skip or Continue; its buttons say which row they serve.
    target = find("push button", "Continue")
    if target and enabled(target[0]):
        target[0].queryAction().doAction(0)
    else:
        one("push button", "Skip (advanced)").queryAction().doAction(0)
    one("heading", "Your game files")
    buttons = [n.name for n in find("push button")]
    for name in ("Choose Ember Lattice 1.0.0 (.nsp) file", "Choose Keys file",
                 "Choose Title keys file", "Choose Shared fonts folder"):
        check(name in buttons, f"'{name}' is named for its row")
    check(len(buttons) == len(set(buttons)), f"no two buttons share a name {buttons}")


def options():
    wait("the app on the accessibility bus", app, 60)
    one("heading", "Options")
    picker = wait("the resolution picker", lambda: (find("combo box") or [None])[0])
    labels = [t.name for r in picker.getRelationSet()
              if r.getRelationType() == S.RELATION_LABELLED_BY
              for t in (r.getTarget(i) for i in range(r.getNTargets()))]
    check("Render resolution" in labels, f"the picker is labelled Render resolution {labels}")
    check(enabled(one("push button", "Continue")), "Continue is open on Options")

    wait("keyboard focus on the picker",
         lambda: (key("Tab"), time.sleep(0.15), (focused() or picker).getRoleName() == "combo box")[2])
    for k in ("Return", "Escape"):
        key("alt+Down")
        wait("the open list", lambda: find("list item", "1920x1080"))
        key("Down", k)
        wait("the list to close", lambda: focused().getRoleName() == "combo box")
        time.sleep(0.3)
        check(find("heading", "Options"), f"{k} in the open list stayed on Options")
    check(one("combo box", None).name == "1920x1080", "Return picked the entry")

    # Closed, Return is the window's again: on to Build, where the stages are items.
    key("Return")
    one("heading", "Build")
    stages = one("list", "Build stages")
    items = [c for c in stages if c is not None]
    check(len(items) == 13 and items[0].name == "preflight", "the 13 stages are items")
    check(all(i.description == "ahead" for i in items), "every stage is ahead before a build")


{"welcome": welcome, "options": options}[sys.argv[1]]()
print("PASS")
