#!/usr/bin/python3
"""Starts the screen reader as its own launcher does, less the launcher's search for other
instances: that one ends every other instance of the same user on the machine (SIGKILL,
with --replace), or refuses to start beside one. Two sessions, each on its own display and
buses, would then end each other's reader: it stopped speaking in the middle of a scene, or
never started. This process also keeps the interpreter's name, so another session's
launcher does not find it either. The debug output (DEBUG_FILE) is written line by line,
so that it is whole up to the end should the reader be killed.
Usage: start_reader.py [DEBUG_FILE]"""
import sys

from orca import debug

if len(sys.argv) > 1:
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(sys.argv[1], "w", buffering=1)

from orca import orca  # noqa: E402  (after the debug settings, as the launcher does)

manager = orca.getSettingsManager()
if not manager:
    sys.exit("the screen reader's settings manager is missing")
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
