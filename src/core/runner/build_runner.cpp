#include "core/runner/build_runner.h"

#include "core/platform/pool.h"
#include "core/platform/private_files.h"
#include "core/platform/process.h"
#include "core/platform/system_error.h"
#include "core/runner/line_splitter.h"

#include <QFile>
#include <QTimer>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace kvn {

namespace {
// Atomic: the quit's interrupt may read it from the thread that hears a display plugin's
// last words. Lock-free, so also safe to read on the way out of exit().
std::atomic<pid_t> g_currentBuildPID{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
}  // namespace

pid_t currentBuildPID() { return g_currentBuildPID.load(); }
void setCurrentBuildPID(pid_t pid) { g_currentBuildPID.store(pid); }

// What a run's reader and waiter threads share with the runner: the Pool::Receiver they
// call it back through, whose lock also guards the fields below. The runner clears it when
// it goes away, so a late thread posts nothing into a dead object.
struct RunLink {
    Pool::Receiver runner;
    pid_t exitPosted = 0;  // the child whose exit step is queued (and not yet reaped)
    // Output bytes posted to the main thread and not yet handled. The reader waits while
    // there are too many, so a tool that writes faster than the window keeps up is slowed
    // down through the pipe instead of piling its output up in the event queue (which would
    // cost memory and long pauses of the event loop).
    qint64 inFlight = 0;
    std::condition_variable handled;
    static constexpr qint64 kMaxInFlight = 256 * 1024;

    // Reader thread: waits for room, then counts `bytes` as in flight. Returns at once
    // when the runner is gone.
    void reserve(qint64 bytes) {
        std::unique_lock<std::mutex> lock(runner.mutex());
        handled.wait(lock, [this] { return !runner.aliveLocked() || inFlight < kMaxInFlight; });
        inFlight += bytes;
    }
    // Main thread: `bytes` of output have been handled.
    void release(qint64 bytes) {
        {
            const std::lock_guard lock(runner.mutex());
            inFlight -= bytes;
        }
        handled.notify_all();
    }
};

// One run's output stream. `lines` is touched on the main thread only; `unhandled` is
// guarded by the link's lock, `logFd` by `logLock`.
struct RunOutput {
    LineSplitter lines;
    // The run's log file, written by the reader thread as it reads, so that the main thread
    // never waits on the disk; closed (-1) when the run finishes, after which nothing more
    // is written, or after a failed write, so that the file never holds a gap.
    std::mutex logLock;
    int logFd = -1;
    // Closes the log file; nothing more is written to it.
    void closeLog() {
        const std::lock_guard lock(logLock);
        if (logFd >= 0) ::close(logFd);
        logFd = -1;
    }
    // Bytes read and not yet taken by the main thread. A tool that writes a line per write
    // gives a read per line; gathering them here makes one event and one log write per batch
    // the main thread takes, instead of one per read.
    QByteArray unhandled;
    // The last batch's buffer, handed back empty: the next batch fills it instead of growing
    // a new one, whose fresh pages would cost a fault each.
    QByteArray spare;
};

namespace {

constexpr qint64 kReadSize = 64 * 1024;
// Room for about 10 ms of a fast tool's output, so that it does not wait while the reader
// pauses to let a batch gather (see the reader loop).
constexpr int kPipeSize = 1024 * 1024;

// Reader thread: appends output to the run's log file as it is read. Only the run in
// progress writes to it: the file is closed when the run finishes, so output that arrives
// after that (a process the tool started kept the pipe open) is shown but not written. After
// a failed write (a full disk) the file is left alone for the rest of the run, so that it
// never holds a gap; false then, with the system's reason.
bool appendToLog(RunOutput& out, const char* bytes, qint64 size, QString* reason) {
    const std::lock_guard lock(out.logLock);
    if (out.logFd < 0 || proc::writeAll(out.logFd, bytes, size)) return true;
    *reason = systemErrorText(errno);
    ::close(out.logFd);
    out.logFd = -1;
    return false;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {}
}

// Opens the log for appending (private_files.h: never waits, refuses a FIFO or a link). -1
// with the reason in `problem` when it cannot be used.
int openLog(const QString& path, QString* problem) {
    const int fd = privateFiles::openForAppend(path);
    if (fd >= 0) return fd;
    const int openError = errno;
    // What is in the way is named whenever the path can still be looked at: a FIFO without a
    // reader fails with ENXIO, which says nothing to a user.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        *problem = path + QStringLiteral(" is not a regular file");
    else
        *problem = systemErrorText(openError);
    return -1;
}

}  // namespace

BuildRunner::BuildRunner(QObject* parent) : BuildRunner(Timing{}, parent) {}

BuildRunner::BuildRunner(const Timing& timing, QObject* parent)
    : QObject(parent), m_timing(timing), m_link(std::make_shared<RunLink>()) {}

BuildRunner::~BuildRunner() {
    {
        const std::lock_guard lock(m_link->runner.mutex());
        m_link->runner.setLocked(nullptr);
        // A reader waiting for its queued chunks (which die with the runner) goes on reading.
        m_link->handled.notify_all();
        // A queued exit step dies with the runner; the child it was for is a zombie by now.
        if (m_pid > 0 && m_link->exitPosted == m_pid) reap(m_pid);
    }
    if (m_output) m_output->closeLog();
    if (m_pid > 0 && g_currentBuildPID == m_pid) g_currentBuildPID = 0;
}

bool BuildRunner::inProgress() const { return m_pid > 0; }

pid_t BuildRunner::pid() const { return m_pid > 0 ? m_pid : 0; }

bool BuildRunner::start(const Request& request, QString* error) {
    if (error) error->clear();
    if (inProgress()) return false;

    QString logProblem;
    int logFd = request.logPath.isEmpty() ? -1 : openLog(request.logPath, &logProblem);
    if (logFd >= 0 && !request.logHeader.isEmpty() &&
        !proc::writeAll(logFd, request.logHeader.constData(), request.logHeader.size())) {
        logProblem = systemErrorText(errno);
        ::close(logFd);
        logFd = -1;
    }

    proc::SpawnRequest spawn;
    spawn.program = request.program;
    spawn.args = request.args;
    spawn.env = request.env;
    spawn.stderrTo = proc::StderrTo::output;
    // Nobody can answer a tool that asks: the window has no terminal, and in a terminal the
    // tool's own group is not the foreground one, so a read there would stop it (SIGTTIN)
    // for good. End of file at once lets it go on, or fail with its own message.
    spawn.stdinFrom = proc::StdinFrom::devNull;
    spawn.newProcessGroup = true;
    spawn.outputPipeBytes = kPipeSize;

    m_outputClosed = false;
    m_exitStatus.reset();
    m_exitBySignal = false;
    m_termSent = false;

    const proc::Spawned child = proc::spawn(spawn);
    if (child.pid < 0) {
        if (logFd >= 0) ::close(logFd);
        if (error) *error = systemErrorText(child.error);
        return false;
    }
    m_runId += 1;
    m_pid = child.pid;
    m_output = std::make_shared<RunOutput>();
    m_output->logFd = logFd;
    g_currentBuildPID = child.pid;
    watch(child.outFd);
    // Posted, so that the caller's word about the start comes first; it still comes before
    // any output of the run, which is posted later.
    if (!logProblem.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, runId = m_runId, logProblem] {
                if (runId == m_runId) emit logFailed(logProblem);
            },
            Qt::QueuedConnection);
    return true;
}

void BuildRunner::watch(int outFd) {
    {
        const std::lock_guard lock(m_link->runner.mutex());
        m_link->runner.setLocked(this);
    }
    const quint64 runId = m_runId;
    const pid_t child = m_pid;
    std::shared_ptr<RunOutput> out = m_output;
    std::shared_ptr<RunLink> link = m_link;

    // Both block for as long as the tool (or a process it left holding the pipe) runs: each
    // runs on a thread of its own, not on the pool.
    Pool::runLong([this, outFd, runId, out, link] {
        char buffer[kReadSize];
        for (;;) {
            const qint64 n = proc::readSome(outFd, buffer, kReadSize);
            if (n <= 0) break;  // end of output; a read error ends it too
            if (QString reason; !appendToLog(*out, buffer, n, &reason)) {
                // The run goes on without the file.
                link->runner.call([this, runId, reason] {
                    if (runId == m_runId && inProgress()) emit logFailed(reason);
                });
            }
            // A short read means the reader keeps pace with the tool; a tool that writes a
            // line per write would then cost a wake-up and a read per line. A millisecond's
            // pause lets its output gather in the pipe, which no eye can see.
            const bool shortRead = n < kReadSize / 4;
            link->reserve(n);
            {
                const std::lock_guard lock(link->runner.mutex());
                if (link->runner.aliveLocked()) {  // else nobody is left to show it to
                    const bool stepQueued = !out->unhandled.isEmpty();
                    if (!stepQueued && out->spare.capacity() > out->unhandled.capacity())
                        out->unhandled.swap(out->spare);
                    out->unhandled.append(buffer, n);
                    // A queued step takes these bytes too. `this` is only used in the posted
                    // step, which runs as the runner's own event.
                    if (!stepQueued)
                        link->runner.callLocked([this, runId, out, link] {
                            QByteArray chunk;
                            {
                                const std::lock_guard lock(link->runner.mutex());
                                chunk.swap(out->unhandled);
                            }
                            chunkStep(runId, *out, chunk);
                            link->release(chunk.size());
                            chunk.resize(0);
                            const std::lock_guard lock(link->runner.mutex());
                            if (chunk.capacity() > out->spare.capacity()) out->spare.swap(chunk);
                        });
                }
            }
            if (shortRead) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Closed before the end is posted: once a run has finished, none of its descriptors
        // is still open.
        proc::closeFd(outFd);
        link->runner.call([this, runId, out] { outputEndStep(runId, *out); });
    });

    // Sees the exit without reaping: the pid stays ours until the main thread reaps it.
    Pool::runLong([this, child, runId, link] {
        const proc::ExitSeen exit = proc::waitWithoutReaping(child);
        const std::lock_guard lock(link->runner.mutex());
        if (!link->runner.aliveLocked()) {
            reap(child);
            return;
        }
        link->exitPosted = child;
        link->runner.callLocked(
            [this, runId, exit] { exitStep(runId, exit.status, exit.bySignal); });
    });
}

void BuildRunner::chunkStep(quint64 runId, RunOutput& out, const QByteArray& chunk) {
    const bool ours = runId == m_runId && inProgress();
    QStringList lines;
    out.lines.feed(chunk, [&lines](QString&& line) { lines.append(std::move(line)); });
    if (!lines.isEmpty()) {
        if (ours)
            emit outputLines(lines);
        else
            emit strayLines(lines);
    }
    if (ours) emit outputPartial(out.lines.rest());
}

void BuildRunner::outputEndStep(quint64 runId, RunOutput& out) {
    if (runId == m_runId && inProgress()) {
        m_outputClosed = true;
        finishIfEnded();
        return;
    }
    // The run finished earlier: the last words of its lingering output still get shown.
    if (out.lines.hasRest()) emit strayLines({out.lines.takeRest()});
}

void BuildRunner::exitStep(quint64 runId, qint32 status, bool bySignal) {
    if (runId != m_runId || !inProgress()) return;
    m_exitStatus = status;
    m_exitBySignal = bySignal;
    finishIfEnded();
    // Precise: a coarse timer may fire up to 5% early.
    QTimer::singleShot(m_timing.outputFallbackMs, Qt::PreciseTimer, this,
                       [this, runId] { fallbackStep(runId); });
}

void BuildRunner::fallbackStep(quint64 runId) {
    // Only for its own run, and only while that run is still waiting for its output.
    if (runId != m_runId || !inProgress()) return;
    m_outputClosed = true;
    finishIfEnded();
}

void BuildRunner::finishIfEnded() {
    if (!inProgress() || !m_outputClosed || !m_exitStatus) return;
    if (m_output && m_output->lines.hasRest()) {
        emit outputLines({m_output->lines.takeRest()});
        emit outputPartial(QString());
    }
    m_output->closeLog();
    {
        // The exit was seen without reaping; release the pid now that the run is over.
        const std::lock_guard lock(m_link->runner.mutex());
        reap(m_pid);
        if (m_link->exitPosted == m_pid) m_link->exitPosted = 0;
    }
    m_pid = -1;
    g_currentBuildPID = 0;
    emit ended(*m_exitStatus, m_exitBySignal);
}

void BuildRunner::signalGroup(int signal) {
    // A stopped tool (SIGSTOP, or SIGTTIN/SIGTTOU from a terminal) would hold any other
    // signal pending for good; woken first, it gets the signal as it runs on. A group that is
    // already gone: nothing to do.
    ::kill(-m_pid, SIGCONT);
    ::kill(-m_pid, signal);
}

bool BuildRunner::cancel() {
    if (!inProgress() || m_exitStatus) return false;
    signalGroup(SIGINT);
    // Precise: a coarse timer may fire up to 5% (750 ms) early.
    QTimer::singleShot(m_timing.cancelEscalationMs, Qt::PreciseTimer, this,
                       [this, runId = m_runId] { escalateCancel(runId); });
    return true;
}

int BuildRunner::terminate() {
    if (!inProgress()) return 0;
    if (m_termSent) {
        signalGroup(SIGKILL);
        emit escalated(SIGKILL, false);
        return SIGKILL;
    }
    signalGroup(SIGTERM);
    scheduleKill();
    emit escalated(SIGTERM, false);
    return SIGTERM;
}

void BuildRunner::scheduleKill() {
    m_termSent = true;
    QTimer::singleShot(m_timing.killAfterTermMs, Qt::PreciseTimer, this,
                       [this, runId = m_runId] { killIfRunning(runId); });
}

void BuildRunner::escalateCancel(quint64 runId) {
    // The same child, still running: its exit has not been seen, so its pid is still ours.
    if (runId != m_runId || !inProgress() || m_exitStatus || m_termSent) return;
    signalGroup(SIGTERM);
    scheduleKill();
    emit escalated(SIGTERM, true);
}

void BuildRunner::killIfRunning(quint64 runId) {
    if (runId != m_runId || !inProgress() || m_exitStatus) return;
    signalGroup(SIGKILL);
    emit escalated(SIGKILL, true);
}

void BuildRunner::interruptForQuit() {
    if (const pid_t group = groupToInterrupt(currentBuildPID(), ::getpgrp()))
        ::kill(-group, SIGINT);
}

namespace {

QtMessageHandler g_earlierHandler = nullptr;

// Qt's own words (qtwayland) before its _exit(): "The Wayland connection broke. Did the
// Wayland compositor die?", or "... experienced a fatal error: ...". Nothing else is heard.
void lastWordsHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The Wayland connection ")))
        BuildRunner::interruptForQuit();
    if (g_earlierHandler) g_earlierHandler(type, context, text);
}

}  // namespace

void BuildRunner::interruptForQuitAtExit() {
    static const bool registered = [] {
        g_earlierHandler = qInstallMessageHandler(lastWordsHandler);
        return std::atexit([] { interruptForQuit(); }) == 0;
    }();
    Q_UNUSED(registered);
}

pid_t BuildRunner::groupToInterrupt(pid_t buildPid, pid_t ownGroup) {
    // The tool leads a group of its own, so its pid is never our group's id and never 1
    // (no child of ours has pid 1).
    return buildPid > 1 && buildPid != ownGroup ? buildPid : 0;
}

}  // namespace kvn
