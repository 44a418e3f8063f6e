#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kvn {

struct CaptureResult {
    qint32 status = -1;  // exit code, the signal number that ended it, or -1: could not start
    QString output;      // standard output, UTF-8 with invalid sequences replaced by U+FFFD
};

// Runs an executable to its end and returns its exit status and standard output. Standard
// error goes to the null device, so nothing the child writes there can block it. Blocks the
// calling thread: never call it on the main thread.
CaptureResult runCapture(const QString& path, const QStringList& args);

}  // namespace kvn
