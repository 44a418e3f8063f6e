#pragma once

#include <sys/types.h>

namespace kvn {

class Desktop;

// Whether the application may end now, and what it does to a running build on the way out.
// The build tool leads a process group of its own whose id is currentBuildPID.
class QuitGuard {
public:
    explicit QuitGuard(Desktop* desktop) : m_desktop(desktop) {}

    // No build: true at once, nothing shown. A build: asks, and only "Stop and Quit" (the
    // second button) gives true; "Keep Building" or a dismissed alert give false.
    bool confirmQuit() const;

    // On the way out: SIGINT to the build tool's whole group, not waited for. Does nothing
    // without a build; a failed kill (the group is gone) is ignored.
    static void interruptBuild();
    // The process group interruptBuild() signals for a build whose tool has `buildPid`, or 0
    // for none: only a real group that is not `ownGroup`. kill(0, ...) would hit our own
    // group, kill(-1, ...) every process we may signal, and a negative pid turned positive
    // a single stranger.
    static pid_t groupToInterrupt(pid_t buildPid, pid_t ownGroup);

    // Whether closing the window should end the application (only when no build runs).
    static bool closeQuits();

private:
    Desktop* m_desktop;
};

}  // namespace kvn
