#include "core/prereqs/run_capture.h"

#include "core/platform/process.h"

#include <QByteArray>

namespace kvn {

CaptureResult runCapture(const QString& path, const QStringList& args) {
    proc::SpawnRequest request;
    request.program = path;
    request.args = args;
    request.stderrTo = proc::StderrTo::devNull;
    const proc::Spawned child = proc::spawn(request);
    if (child.pid < 0) return {-1, QString()};

    // Read everything before waiting: a child that writes more than the pipe holds would
    // otherwise never exit. A read error still ends in the wait, so the child is reaped.
    QByteArray bytes;
    proc::readToEnd(child.outFd, &bytes);
    proc::closeFd(child.outFd);
    const int status = proc::waitForExit(child.pid);
    return {status, QString::fromUtf8(bytes)};
}

}  // namespace kvn
