#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of COLS x ROWS and reads all it writes, as a terminal
emulator would (the text itself is thrown away). Exits with the command's status.

Usage: pty_run.py COLS ROWS COMMAND [ARGUMENT...]
"""
import fcntl
import os
import pty
import struct
import sys
import termios


def main():
    cols, rows, argv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    pid, fd = pty.fork()
    if pid == 0:
        # Sized before the command starts, so its first question gets the answer.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.execvp(argv[0], argv)
    while True:
        try:
            if not os.read(fd, 65536):
                break
        except OSError:  # EIO: the last holder of the terminal's other side has gone
            break
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
