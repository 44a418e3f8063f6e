#pragma once

#include <QString>
#include <QStringList>

namespace kvn {

// A program to start detached: not waited for, its output not read. The desktop front ends
// decide nothing here; they hand over what the platform layer chose.
struct DetachedCommand {
    QString program;
    QStringList args;
    QString workingDir;  // empty: ours
};

// Starts the command detached, in a session of its own and reaped by the system; false when
// it could not be started (not found, no such working folder, exec refused). A program
// without a folder in its name is looked up on PATH. It inherits our environment and
// standard streams, but not our signal state: every signal at its default, none blocked.
bool startDetached(const DetachedCommand& command);

}  // namespace kvn
