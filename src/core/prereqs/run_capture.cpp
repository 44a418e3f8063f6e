#include "core/prereqs/run_capture.h"

#include "core/platform/process.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <poll.h>
#include <algorithm>
#include <csignal>

namespace kvn {

namespace {

using End = CaptureResult::End;

// How often a wait looks at the stop flag: the longest a quit waits for a capture.
constexpr qint64 kStopPollMs = 50;

bool stopAsked(const CaptureLimits& limits) {
    return limits.stop && limits.stop->load(std::memory_order_acquire);
}

// Waits for output, the end of the time or a stop request. `exited` when the output has
// ended (or a read failed); else why the capture must end early.
End readAll(int fd, const CaptureLimits& limits, const QDeadlineTimer& deadline,
            QByteArray* bytes) {
    char buffer[65536];
    for (;;) {
        if (stopAsked(limits)) return End::stopped;
        if (deadline.hasExpired()) return End::timedOut;
        const qint64 left = deadline.isForever() ? kStopPollMs : deadline.remainingTime();
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min(left, kStopPollMs)));
        if (ready <= 0) continue;  // time passed, or EINTR: look at the bounds again
        const qint64 n = proc::readSome(fd, buffer, sizeof buffer);
        if (n <= 0) return End::exited;
        bytes->append(buffer, n);
        if (limits.maxBytes >= 0 && bytes->size() > limits.maxBytes) return End::tooLarge;
    }
}

// The child closed its output; it may still run on. Waits for its exit within the bounds,
// woken by the exit itself, and reaps it.
End awaitExit(pid_t pid, const CaptureLimits& limits, const QDeadlineTimer& deadline, int* status) {
    proc::ExitWatch exit(pid);
    int waitMs = 0;  // a look first: an exit already there counts before a stop or the time
    while (!exit.wait(waitMs)) {
        if (stopAsked(limits)) return End::stopped;
        if (deadline.hasExpired()) return End::timedOut;
        const qint64 left = deadline.isForever() ? kStopPollMs : deadline.remainingTime();
        waitMs = int(std::min(left, kStopPollMs));
    }
    *status = proc::waitForExit(pid);  // -1: not our child any more
    return End::exited;
}

}  // namespace

CaptureResult runCapture(const QString& path, const QStringList& args,
                         const CaptureLimits& limits) {
    const QDeadlineTimer deadline = limits.timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                         : QDeadlineTimer(limits.timeoutMs);
    proc::SpawnRequest request;
    request.program = path;
    request.args = args;
    request.stderrTo = proc::StderrTo::devNull;
    request.stdinFrom = proc::StdinFrom::devNull;
    const proc::Spawned child = proc::spawn(request);
    if (child.pid < 0) return {-1, QString(), End::couldNotStart};

    // Read everything before waiting: a child that writes more than the pipe holds would
    // otherwise never exit.
    QByteArray bytes;
    End end = readAll(child.outFd, limits, deadline, &bytes);
    proc::closeFd(child.outFd);
    int status = -1;
    if (end == End::exited) end = awaitExit(child.pid, limits, deadline, &status);
    if (end != End::exited) {
        // SIGKILL cannot be caught or ignored, and reaches a stopped child too.
        ::kill(child.pid, SIGKILL);
        status = proc::waitForExit(child.pid);
    }
    return {status, QString::fromUtf8(bytes), end};
}

}  // namespace kvn
