/*
 * Starts a program through QProcess and keeps no handle to it.
 */
#include "core/platform/detached_start.h"

#include <QProcess>

namespace kvn {

bool startDetached(const DetachedCommand& command) {
    return QProcess::startDetached(command.program, command.args, command.workingDir);
}

}  // namespace kvn
