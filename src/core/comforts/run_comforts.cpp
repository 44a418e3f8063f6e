/*
 * Turns the start, progress and end of a build into calls on the desktop services. m_runOn marks
 * the time between start and end; progress or an end outside it is ignored.
 */
#include "core/comforts/run_comforts.h"

#include <QCoreApplication>

#include <algorithm>

namespace kvn {

// A run still on gives back its hold and icon progress here, so m_desktop must outlive this
// object.
RunComforts::~RunComforts() {
    if (m_runOn) {
        m_desktop.releaseAwake();
        m_desktop.setLauncherProgress(std::nullopt);
    }
}

QString RunComforts::awakeReason() {
    return QCoreApplication::translate("kvn::RunComforts", "Building Korvane");
}

// keepAwake does nothing while a hold exists, so without the release first a second start would
// stay tied to the earlier toolPid.
void RunComforts::runStarted(qint64 toolPid) {
    // A start without an end in between (should not happen) still holds only once.
    if (m_runOn) m_desktop.releaseAwake();
    m_runOn = true;
    m_desktop.keepAwake(awakeReason(), toolPid);
    m_desktop.setLauncherProgress(0.0);
}

void RunComforts::progressChanged(double progress) {
    if (!m_runOn) return;
    m_desktop.setLauncherProgress(std::clamp(progress, 0.0, 1.0));
}

void RunComforts::runEnded(RunEnd end, qint32 exitStatus, bool windowActive) {
    if (!m_runOn) return;
    // Cleared at once, so a repeated end neither releases nor notifies again.
    m_runOn = false;
    m_desktop.releaseAwake();
    m_desktop.setLauncherProgress(std::nullopt);
    // With the window active the user already sees the result, so no notification is sent.
    if (!windowActive) m_desktop.notify(notificationTitle(end), notificationBody(end, exitStatus));
}

QString RunComforts::notificationTitle(RunEnd end) {
    switch (end) {
    case RunEnd::finished:
        return QCoreApplication::translate("kvn::RunComforts", "Korvane is built");
    case RunEnd::failed:
        return QCoreApplication::translate("kvn::RunComforts", "The build stopped");
    case RunEnd::cancelled:
        return QCoreApplication::translate("kvn::RunComforts", "The build was cancelled");
    }
    // Reached only by a value outside the enumeration; the title is then empty.
    return {};
}

QString RunComforts::notificationBody(RunEnd end, qint32 exitStatus) {
    switch (end) {
    case RunEnd::finished:
        return QCoreApplication::translate("kvn::RunComforts",
                                           "Korvane.app is ready in your build folder.");
    case RunEnd::failed:
        return QCoreApplication::translate(
                   "kvn::RunComforts", "Exit status %1. The last lines on the Build page say why.")
            .arg(exitStatus);
    case RunEnd::cancelled:
        return QCoreApplication::translate("kvn::RunComforts",
                                           "Resume from the Build page; finished stages are kept.");
    }
    return {};
}

}  // namespace kvn
