#!/usr/bin/python3
"""Listens to the app's accessibility events as a screen reader does, for the benchmark's
screen-reader mode: subscribed to text, caret, selection and focus events, and for each
one from a text object it asks what a reader asks (the length, the caret, the line at the
caret). Prints "ready" once subscribed; on SIGTERM prints the counts and the longest query.
Usage: a11y_listener.py"""
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

events = 0
queries = 0
longest = 0.0


focused_text = None


def on_event(event):
    """Each event from the app: the focused text object is asked for its length and the
    line at its caret, as a reader does when it presents what changed."""
    global events, queries, longest, focused_text
    events += 1
    try:
        if event.type.startswith("object:state-changed:focused") and event.detail1 \
                or event.type.startswith("focus:"):
            focused_text = event.source if "Text" in pyatspi.listInterfaces(event.source) else None
        source = focused_text
        if source is None and "Text" in pyatspi.listInterfaces(event.source):
            source = event.source
        if source is None:
            return
        text = source.queryText()
    except Exception:
        return
    t0 = time.monotonic()
    try:
        n = text.characterCount
        caret = text.caretOffset
        text.getTextAtOffset(max(0, min(caret, n)), pyatspi.TEXT_BOUNDARY_LINE_START)
        queries += 1
    except Exception:
        pass
    longest = max(longest, time.monotonic() - t0)


def stop(*_):
    print(f"events {events}", flush=True)
    print(f"queries {queries}", flush=True)
    print(f"longest_query_ms {longest * 1000:.3f}", flush=True)
    pyatspi.Registry.stop()
    return False


for kind in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
             "object:state-changed:focused", "focus:", "object:property-change:accessible-name",
             "object:state-changed:showing"):
    pyatspi.Registry.registerEventListener(on_event, kind)
# From the main loop, which runs in C: a Python handler would wait for the next event.
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, stop)
print("ready", flush=True)
pyatspi.Registry.start()
sys.exit(0)
