#pragma once

#include "core/comforts/desktop_comforts.h"

#include <QString>

namespace kvn {

// How a build run ended, as the comforts tell it.
enum class RunEnd { finished, failed, cancelled };

// Drives the desktop comforts from a build run's events: awake and launcher progress for
// the length of the run, and a notification at its end when the window is in the
// background. It holds no build state beyond "a run is on".
class RunComforts {
public:
    explicit RunComforts(DesktopComforts& desktop) : m_desktop(desktop) {}
    ~RunComforts();  // a run still on is released (the app is going away)

    // The tool started as process `toolPid`.
    void runStarted(qint64 toolPid);
    // The fraction of stages done changed (0 to 1).
    void progressChanged(double progress);
    // The run ended; `windowActive` says whether the user is looking at the window.
    void runEnded(RunEnd end, qint32 exitStatus, bool windowActive);

    bool runOn() const { return m_runOn; }

    // The notification's texts for an outcome.
    static QString notificationTitle(RunEnd end);
    static QString notificationBody(RunEnd end, qint32 exitStatus);
    static QString awakeReason();

private:
    DesktopComforts& m_desktop;
    bool m_runOn = false;
};

}  // namespace kvn
