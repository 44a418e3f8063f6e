/*
 * Lets the application end freely while the current build PID is zero or less, and otherwise makes
 * quitting depend on the user's answer.
 */
#include "gui/app/quit_guard.h"

#include "core/platform/desktop.h"
#include "core/runner/build_runner.h"

#include <QCoreApplication>
#include <QStringList>

namespace kvn {

bool QuitGuard::confirmQuit() const {
    if (currentBuildPID() <= 0) return true;
    // With nobody to ask, a running build wins and the quit is refused.
    if (!m_desktop) return false;
    const int answer = m_desktop->alert(
        QCoreApplication::translate("kvn::QuitGuard", "Stop the build and quit?"),
        QCoreApplication::translate(
            "kvn::QuitGuard",
            "Finished stages are kept; open Korvane Setup again and press Start build "
            "to continue from where it stopped."),
        {QCoreApplication::translate("kvn::QuitGuard", "Keep Building"),
         QCoreApplication::translate("kvn::QuitGuard", "Stop and Quit")},
        0);
    // The answer is an index into the button list: 1 is "Stop and Quit", 0 the cancel button.
    return answer == 1;
}

bool QuitGuard::closeQuits() { return currentBuildPID() <= 0; }

}  // namespace kvn
