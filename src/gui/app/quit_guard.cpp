#include "gui/app/quit_guard.h"

#include "core/model/model.h"
#include "core/platform/desktop.h"

#include <QCoreApplication>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

namespace kvn {

bool QuitGuard::confirmQuit() const {
    if (currentBuildPID() <= 0) return true;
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
    return answer == 1;
}

void QuitGuard::interruptBuild() {
    if (const pid_t group = groupToInterrupt(currentBuildPID(), ::getpgrp()))
        ::kill(-group, SIGINT);
}

pid_t QuitGuard::groupToInterrupt(pid_t buildPid, pid_t ownGroup) {
    // The tool leads a group of its own, so its pid is never our group's id and never 1
    // (no child of ours has pid 1).
    return buildPid > 1 && buildPid != ownGroup ? buildPid : 0;
}

bool QuitGuard::closeQuits() { return currentBuildPID() <= 0; }

}  // namespace kvn
