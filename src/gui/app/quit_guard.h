#pragma once

namespace kvn {

class Desktop;

// Whether the application may end now: a running build (currentBuildPID) is asked about.
// On the way out the build runner interrupts it (BuildRunner::interruptForQuit).
class QuitGuard {
public:
    explicit QuitGuard(Desktop* desktop) : m_desktop(desktop) {}

    // No build: true at once, nothing shown. A build: asks, and only "Stop and Quit" (the
    // second button) gives true; "Keep Building" or a dismissed alert give false.
    bool confirmQuit() const;

    // Whether closing the window should end the application (only when no build runs).
    static bool closeQuits();

private:
    Desktop* m_desktop;
};

}  // namespace kvn
