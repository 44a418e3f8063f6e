#include "gui/app/quit_guard.h"

#include "core/model/model.h"
#include "core/platform/desktop.h"

#include <QStringList>

#include <sys/types.h>
#include <csignal>

namespace kvn {

bool QuitGuard::confirmQuit() const {
    if (currentBuildPID() <= 0) return true;
    if (!m_desktop) return false;
    const int answer = m_desktop->alert(
        QStringLiteral("Stop the build and quit?"),
        QStringLiteral("Finished stages are kept; open Korvane Setup again and press Start build "
                       "to continue from where it stopped."),
        {QStringLiteral("Keep Building"), QStringLiteral("Stop and Quit")}, 0);
    return answer == 1;
}

void QuitGuard::interruptBuild() {
    const pid_t pid = currentBuildPID();
    // Only a real group id: kill(0, ...) would hit our own group and kill(-1, ...) every
    // process we may signal, so 0 and 1 are never used (no child of ours has pid 1).
    if (pid > 1) ::kill(-pid, SIGINT);
}

bool QuitGuard::closeQuits() { return currentBuildPID() <= 0; }

}  // namespace kvn
