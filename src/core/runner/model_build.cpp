#include "core/runner/build_run.h"
#include "core/runner/stages.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvn {

template <class Fn>
bool RunLink::post(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!model) return false;
    Model* m = model;
    // The model is the context: a step still queued when it is destroyed never runs.
    QMetaObject::invokeMethod(
        m, [m, fn = std::forward<Fn>(fn)] { fn(*m); }, Qt::QueuedConnection);
    return true;
}

void RunLink::reserve(qint64 bytes) {
    std::unique_lock<std::mutex> lock(mutex);
    handled.wait(lock, [this] { return !model || inFlight < kMaxInFlight; });
    inFlight += bytes;
}

void RunLink::release(qint64 bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight -= bytes;
    }
    handled.notify_all();
}

namespace {

constexpr qint64 kReadSize = 64 * 1024;

// Waits for the child to end without reaping it: its pid, and so its process group id,
// stays ours until the main thread has seen the exit, so a cancel or a quit can never
// signal a stranger that was given a recycled pid.
qint32 waitWithoutReaping(pid_t pid) {
    siginfo_t info;
    for (;;) {
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) break;
        if (errno != EINTR) return -1;
    }
    // si_status is the exit code for CLD_EXITED and the signal number otherwise.
    return info.si_status;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
    }
}

}  // namespace

// --- the run's private state ------------------------------------------------------------

BuildRun::BuildRun() = default;

BuildRun::~BuildRun() {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->model = nullptr;
    // A reader waiting for its queued chunks (which die with the model) goes on reading.
    link->handled.notify_all();
    // A queued exit step dies with the model; the child it was for is a zombie by now.
    if (pid > 0 && link->exitPosted == pid) reap(pid);
    if (logFd >= 0) ::close(logFd);
}

void BuildRun::watch(int outFd, pid_t child, quint64 runId, Model* model) {
    {
        std::lock_guard<std::mutex> lock(link->mutex);
        link->model = model;
    }
    std::shared_ptr<RunOutput> out = output;
    std::shared_ptr<RunLink> shared = link;

    std::thread([outFd, runId, out, shared] {
        char buffer[kReadSize];
        for (;;) {
            const qint64 n = proc::readSome(outFd, buffer, kReadSize);
            if (n <= 0) break;  // end of output; a read error ends it too
            QByteArray chunk(buffer, n);
            shared->reserve(n);
            shared->post([runId, out, chunk, shared](Model& m) {
                BuildRun::chunkStep(m, runId, *out, chunk);
                shared->release(chunk.size());
            });
        }
        // Closed before the end is posted: once a run has finished, none of its descriptors
        // is still open.
        proc::closeFd(outFd);
        shared->post([runId, out](Model& m) { BuildRun::outputEndStep(m, runId, *out); });
    }).detach();

    std::thread([child, runId, shared] {
        const qint32 status = waitWithoutReaping(child);
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->model) {
            reap(child);
            return;
        }
        shared->exitPosted = child;
        Model* m = shared->model;
        QMetaObject::invokeMethod(
            m, [m, runId, status] { BuildRun::exitStep(*m, runId, status); },
            Qt::QueuedConnection);
    }).detach();
}

void BuildRun::chunkStep(Model& m, quint64 runId, RunOutput& out, const QByteArray& chunk) {
    BuildRun& r = *m.m_run;
    // Only the run in progress writes to the log file; output that arrives after its finish
    // (a process the tool started kept the pipe open) is shown but not written. A failed
    // write (a full disk) loses that chunk from the file only; the run goes on.
    if (runId == r.id && r.inProgress() && r.logFd >= 0)
        (void)proc::writeAll(r.logFd, chunk.constData(), chunk.size());
    out.lines.feed(chunk, [&m](const QString& line) { m.append(line); });
}

void BuildRun::outputEndStep(Model& m, quint64 runId, RunOutput& out) {
    BuildRun& r = *m.m_run;
    if (runId == r.id && r.inProgress()) {
        r.outputClosed = true;
        finishTest(m);
        return;
    }
    // The run finished earlier: the last words of its lingering output still get shown.
    if (out.lines.hasRest()) m.append(out.lines.takeRest());
}

void BuildRun::exitStep(Model& m, quint64 runId, qint32 status) {
    BuildRun& r = *m.m_run;
    if (runId != r.id || !r.inProgress()) return;
    r.exitStatus = status;
    finishTest(m);
    // Precise: a coarse timer may fire up to 5% early.
    QTimer::singleShot(m.m_outputFallbackMs, Qt::PreciseTimer, &m,
                       [&m, runId] { fallbackStep(m, runId); });
}

void BuildRun::fallbackStep(Model& m, quint64 runId) {
    BuildRun& r = *m.m_run;
    // Only for its own run, and only while that run is still waiting for its output.
    if (runId != r.id || !r.inProgress()) return;
    r.outputClosed = true;
    finishTest(m);
}

void BuildRun::finishTest(Model& m) {
    BuildRun& r = *m.m_run;
    if (r.inProgress() && r.outputClosed && r.exitStatus) m.finished(*r.exitStatus);
}

void BuildRun::escalateCancel(Model& m, quint64 runId) {
    BuildRun& r = *m.m_run;
    // The same child, still running: its exit has not been seen, so its pid is still ours.
    if (runId == r.id && r.inProgress() && !r.exitStatus) ::kill(-r.pid, SIGTERM);
}

// --- operations -------------------------------------------------------------------------

QStringList Model::helperArgs(const QString& subcommand) const {
    QStringList args;
    args.reserve(17);
    args << Paths::helper() << subcommand                          //
         << QStringLiteral("--nsp") << m_nsp                       //
         << QStringLiteral("--keys") << m_keys                     //
         << QStringLiteral("--out") << m_out                       //
         << QStringLiteral("--kit") << Paths::kitCopy();
    if (!m_titleKeys.isEmpty()) args << QStringLiteral("--title-keys") << m_titleKeys;
    if (!m_fonts.isEmpty()) args << QStringLiteral("--fonts") << m_fonts;
    if (!m_renderRes.isEmpty()) args << QStringLiteral("--render-res") << m_renderRes;
    if (qEnvironmentVariableIsSet("KVN_SETUP_DRY_RUN") && qgetenv("KVN_SETUP_DRY_RUN") == "1")
        args << QStringLiteral("--dry-run");
    return args;
}

bool Model::runInProgress() const { return m_run->inProgress(); }

void Model::startBuild() {
    BuildRun& r = *m_run;
    if (r.inProgress()) return;
    const std::optional<QString> python = Paths::helperPython(true);
    if (!python) return;

    m_lastRunDry = helperArgs(QStringLiteral("run")).contains(QStringLiteral("--dry-run"));
    clearLog();
    setStagesDone({});
    setStageIndex(0);
    setStageName(QString());
    setState(BuildState::running());

    // Without the folder or the file the build simply runs without a log file.
    QDir().mkpath(Paths::support());
    if (r.logFd >= 0) ::close(r.logFd);
    // Close-on-exec: neither the build tool nor any other child may inherit the log.
    r.logFd = ::open(QFile::encodeName(Paths::buildLog()).constData(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (r.logFd >= 0) {
        const QByteArray header =
            "\n=== Korvane Setup build started " +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
            " +0000 ===\n";
        (void)proc::writeAll(r.logFd, header.constData(), header.size());
    }

    proc::SpawnRequest request;
    request.program = *python;
    request.args = helperArgs(QStringLiteral("run"));
    request.env = proc::environmentWith("PYTHONUNBUFFERED", "1");
    request.stderrTo = proc::StderrTo::output;
    request.newProcessGroup = true;

    r.outputClosed = false;
    r.exitStatus.reset();

    const proc::Spawned child = proc::spawn(request);
    if (child.pid < 0) {
        append(QStringLiteral("could not start the build: ") + child.errorText());
        setState(BuildState::failed(-1));
        return;
    }
    r.id += 1;
    r.pid = child.pid;
    r.output = std::make_shared<RunOutput>();
    currentBuildPID = child.pid;
    append(QStringLiteral("Building in ") + m_out);
    r.watch(child.outFd, child.pid, r.id, this);
    comfortsRunStarted(child.pid);
}

void Model::cancel() {
    BuildRun& r = *m_run;
    if (!r.inProgress() || r.exitStatus) return;
    setState(BuildState::cancelling());
    append(QStringLiteral("Cancelling... finished stages are kept; Resume continues from here."));
    ::kill(-r.pid, SIGINT);  // a group that is already gone: nothing to do
    // Precise: a coarse timer may fire up to 5% (750 ms) early.
    QTimer::singleShot(m_cancelEscalationMs, Qt::PreciseTimer, this,
                       [this, runId = r.id] { BuildRun::escalateCancel(*this, runId); });
}

void Model::finished(qint32 status) {
    // Once the outcome below is set: awake released, the notification, the times kept.
    const auto endComforts = qScopeGuard(
        [this, cancelRequested = m_state.is(BuildState::Kind::cancelling)] {
            comfortsRunEnded(cancelRequested);
        });
    BuildRun& r = *m_run;
    if (r.output && r.output->lines.hasRest()) append(r.output->lines.takeRest());
    if (r.logFd >= 0) {
        ::close(r.logFd);
        r.logFd = -1;
    }
    {
        // The exit was seen without reaping; release the pid now that the run is over.
        std::lock_guard<std::mutex> lock(r.link->mutex);
        reap(r.pid);
        if (r.link->exitPosted == r.pid) r.link->exitPosted = 0;
    }
    r.pid = -1;
    currentBuildPID = 0;

    if (status != 0) {
        const bool wasCancelling = m_state.is(BuildState::Kind::cancelling);
        setState(BuildState::failed(status));
        if (wasCancelling)
            append(QStringLiteral(
                "Cancelled. Press Resume to continue; finished stages are skipped."));
        else
            append(QStringLiteral("The build stopped (exit ") + QString::number(status) +
                   QStringLiteral("). Fix what the message above says, then press Resume."));
        return;
    }
    if (m_lastRunDry) {
        // A dry run builds nothing by design: it ends here, on the Build page, and the Done
        // page with its actions on the app is never offered.
        setStagesDone(QSet<QString>(stageNames().cbegin(), stageNames().cend()));
        setState(BuildState::finished());
        append(QStringLiteral("Dry run finished: nothing was built in ") + m_out +
               QStringLiteral("."));
        return;
    }
    if (!QFileInfo(appPath()).isDir()) {
        // An exit status alone is not a build: every action on the Done page needs the app.
        setState(BuildState::failed(0));
        append(QStringLiteral("The build tool reported success, but there is no Korvane.app in ") +
               m_out + QStringLiteral("."));
        return;
    }
    setStagesDone(QSet<QString>(stageNames().cbegin(), stageNames().cend()));
    setState(BuildState::finished());
    append(QStringLiteral("Finished. Your app is at ") + appPath());
    setStep(Step::done);
}

void Model::parseStage(const QString& line) {
    const std::optional<StageMarker> marker = parseStageMarker(line);
    if (!marker) return;
    if (!m_stageName.isEmpty()) {
        QSet<QString> done = m_stagesDone;
        done.insert(m_stageName);
        setStagesDone(done);
    }
    setStageIndex(marker->index);
    setStageName(marker->name);
    if (marker->alreadyDone) {
        QSet<QString> done = m_stagesDone;
        done.insert(marker->name);
        setStagesDone(done);
    }
    comfortsMarker(*marker);
}

}  // namespace kvn
