#include "core/runner/run_claim.h"

#include "core/platform/pool.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <utility>

namespace kvn {

struct RunClaim::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    BuildLock lock;
    QString recordPath;
    std::optional<RunRecord> pending;  // the latest record not yet written
    bool releasePending = false;       // let the lock go once `pending` is written
    bool writing = false;              // a pool job is writing

    Shared(QString lockPath, QString path)
        : lock(std::move(lockPath)), recordPath(std::move(path)) {}

    // With `mutex` held: a job writes what is pending, unless one is at it already.
    void schedule(const std::shared_ptr<Shared>& self) {
        if (writing) return;
        writing = true;
        Pool::run([self] { self->drain(); });
    }

    void drain() {
        std::unique_lock lock_(mutex);
        for (;;) {
            if (pending) {
                const RunRecord record = *std::exchange(pending, std::nullopt);
                lock_.unlock();
                // A record that cannot be written (a full disk) leaves the previous one in
                // place: it says less, never something false about another run.
                (void)record.write(recordPath);
                lock_.lock();
                continue;
            }
            if (releasePending) {
                lock.release();
                releasePending = false;
            }
            break;
        }
        writing = false;
        idle.notify_all();
    }
};

namespace {

using Holder = RunClaim::Holder;

// The record's word for a front end, in the user's language.
QString frontEndName(const QString& word) {
    if (word == QLatin1String("window"))
        return QCoreApplication::translate("kvn::RunClaim", "window");
    if (word == QLatin1String("command line"))
        return QCoreApplication::translate("kvn::RunClaim", "command line");
    return word;
}

Holder stoppingHolder(const std::optional<RunRecord>& record) {
    Holder h;
    h.kind = Holder::Kind::stopping;
    h.record = record;
    h.text = record ? QCoreApplication::translate("kvn::RunClaim",
                                                  "The previous build is still stopping (%1). It "
                                                  "will be ready to resume when it has stopped.")
                          .arg(record->stageText())
                    : QCoreApplication::translate("kvn::RunClaim",
                                                  "The previous build is still stopping. It will "
                                                  "be ready to resume when it has stopped.");
    h.stoppable = record && record->groupIsThisRuns();
    return h;
}

// Who holds the build, given whether its lock is taken by someone else.
Holder assess(const QString& recordPath, bool lockBusy) {
    const std::optional<RunRecord> record = RunRecord::read(recordPath);
    const bool otherFrontEnd =
        record && record->running && record->pid != ::getpid() && record->frontEndAlive();
    if (otherFrontEnd) {
        Holder h;
        h.kind = Holder::Kind::running;
        h.record = record;
        h.text = QCoreApplication::translate("kvn::RunClaim",
                                             "A build is already running (started %1 by the %2, "
                                             "process %3).")
                     .arg(record->startedClock(), frontEndName(record->frontEnd),
                          QString::number(record->pid));
        return h;
    }
    // Without the lock too: a tool (and its children) may run on in its group after its front
    // end has gone, which took the lock with it. A run whose end was recorded holds nothing,
    // whatever a process it left behind still does.
    if (lockBusy || (record && record->running && record->groupIsThisRuns()))
        return stoppingHolder(record);
    return {};
}

}  // namespace

RunClaim::RunClaim(QString lockPath, QString recordPath)
    : m_shared(std::make_shared<Shared>(std::move(lockPath), std::move(recordPath))) {}

// A write in progress finishes on its own: it holds the shared state, and with it the lock.
RunClaim::~RunClaim() = default;

bool RunClaim::claim(const RunRecord& record, Holder* holder) {
    std::unique_lock lock(m_shared->mutex);
    // The previous run's end may not be written yet: its lock is taken over as it is.
    m_shared->releasePending = false;
    // Still held: this front end's previous run has ended (its record may not be on disk yet,
    // and a process it left behind may live on in its group); nothing else can hold it.
    const bool ours = m_shared->lock.held();
    QString lockError;
    const BuildLock::Result taken =
        ours ? BuildLock::Result::acquired : m_shared->lock.acquire(&lockError);
    if (taken == BuildLock::Result::busy) {
        lock.unlock();
        *holder = assess(m_shared->recordPath, true);
        return false;
    }
    if (taken == BuildLock::Result::failed) {
        const QString folder = QFileInfo(m_shared->lock.path()).absolutePath();
        Holder h;
        h.kind = Holder::Kind::unusable;
        // Out of descriptors is no fault of the folder: said as what it is.
        const int error = m_shared->lock.lastError();
        if (error == EMFILE)
            h.text = QCoreApplication::translate("kvn::RunClaim",
                                                 "Korvane Setup has too many files open to "
                                                 "start the build (%1). Quit it and open it "
                                                 "again (or raise its limit on open files), "
                                                 "then start the build again.")
                         .arg(lockError);
        else if (error == ENFILE)
            h.text = QCoreApplication::translate("kvn::RunClaim",
                                                 "The system has too many files open for "
                                                 "Korvane Setup to start the build (%1). Quit "
                                                 "some programs, then start the build again.")
                         .arg(lockError);
        else
            h.text = QCoreApplication::translate("kvn::RunClaim",
                                                 "The build cannot start: %1 cannot be written "
                                                 "(%2), and the lock that lets only one build "
                                                 "run at a time is kept there. Make that folder "
                                                 "writable, then start the build again.")
                         .arg(folder, lockError);
        *holder = h;
        return false;
    }
    const Holder now = ours ? Holder{} : assess(m_shared->recordPath, false);
    if (now.kind != Holder::Kind::free) {
        m_shared->lock.release();
        *holder = now;
        return false;
    }
    m_shared->pending = record;
    m_shared->schedule(m_shared);
    return true;
}

void RunClaim::update(const RunRecord& record) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->pending = record;
    m_shared->schedule(m_shared);
}

void RunClaim::end(const RunRecord& record) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->pending = record;
    m_shared->releasePending = true;
    m_shared->schedule(m_shared);
}

bool RunClaim::flush(int timeoutMs) {
    std::unique_lock lock(m_shared->mutex);
    return m_shared->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return !m_shared->writing; });
}

RunClaim::Holder RunClaim::probe(const QString& lockPath, const QString& recordPath) {
    return assess(recordPath, BuildLock::isHeld(lockPath));
}

bool RunClaim::stopStopping(const RunRecord& seen, const QString& recordPath) {
    const std::optional<RunRecord> now = RunRecord::read(recordPath);
    if (!now || now->started != seen.started || now->group != seen.group || now->pid != seen.pid)
        return false;
    if (now->running && now->frontEndAlive() && now->pid != ::getpid()) return false;
    if (!now->groupIsThisRuns()) return false;
    return ::kill(-now->group, SIGKILL) == 0;
}

}  // namespace kvn
