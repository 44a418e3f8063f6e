#pragma once

namespace kvn {

// Puts back what a parent may have handed down through exec: SIGCHLD to its default (an
// ignored one makes the kernel reap every child itself, so no exit status could be read)
// and no signal blocked (a blocked termination signal would never arrive); SIGXFSZ ignored,
// so that a write past the file-size limit fails (EFBIG) instead of ending the process.
// Other dispositions stay as inherited: a signal ignored at start stays ignored (SignalPipe).
// Each front end calls it first, before any thread or child exists.
void resetInheritedSignalState();

}  // namespace kvn
