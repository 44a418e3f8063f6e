#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

namespace kvn {

// Bounds on a capture; the defaults bound nothing.
struct CaptureLimits {
    qint64 timeoutMs = -1;  // the whole capture, from the start to the exit; -1: none
    qint64 maxBytes = -1;   // standard output beyond this ends the capture; -1: none
    // Another thread sets it to end the capture early (the caller is going away).
    const std::atomic<bool>* stop = nullptr;
};

struct CaptureResult {
    enum class End {
        exited,         // the child exited by itself (or a signal ended it): `status` is its own
        couldNotStart,  // `status` -1
        timedOut,       // the time ran out: the child was killed, `output` is what came so far
        tooLarge,       // more than the allowed output: the child was killed
        stopped,        // asked to stop: the child was killed
    };
    qint32 status = -1;  // exit code, the signal number that ended it, or -1: could not start
    QString output;      // standard output, UTF-8 with invalid sequences replaced by U+FFFD
    End end = End::exited;
};

// Runs an executable to its end and returns its exit status and standard output. Standard
// input is the null device and standard error goes there, so the child can neither wait for
// an answer nor block on its diagnostics. Within `limits`: a child that runs too long, writes
// too much or is asked to stop is killed (SIGKILL) and reaped. Blocks the calling thread:
// never call it on the main thread.
CaptureResult runCapture(const QString& path, const QStringList& args,
                         const CaptureLimits& limits = {});

}  // namespace kvn
