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

// Starts the command detached; false when it could not be started.
bool startDetached(const DetachedCommand& command);

}  // namespace kvn
