#pragma once

// The terminal front end's exit statuses. Its own outcomes use values of their own (the
// sysexits ones where one fits), so that none can be taken for another: the build tool's own
// exit status is said on standard error and kept in the run record, never passed through.
namespace kvn::cli {

// build: the build tool failed (exited with a status other than 0).
constexpr int kExitToolFailed = 1;
// A bad command line: nothing was done.
constexpr int kExitUsage = 64;
// build: the game files or the build folder were refused; nothing was started.
constexpr int kExitBadInput = 65;
// check: a required prerequisite is missing; build: the build tool could not be started;
// the window: there is no display.
constexpr int kExitUnavailable = 69;
// build: the tool said it succeeded, but there is no Korvane.app in the build folder.
constexpr int kExitNoApp = 70;
// build: another build is running, or a previous one still stopping; nothing was started.
constexpr int kExitBusy = 75;
// build: cancelled; the tool stopped after the interrupt, finished stages are kept.
constexpr int kExitCancelled = 130;
// build: 128 + N when signal N ended the build tool.
constexpr int kExitSignalBase = 128;

}  // namespace kvn::cli
