// The model's build operations: the run's command line, start, cancel, the finish and the
// stage tracker. The run itself (process, output, log file) is the BuildRunner's.
#include "core/model/model.h"

#include "core/model/model_run_claim.h"
#include "core/model/paths.h"
#include "core/platform/process.h"
#include "core/prereqs/kit_access.h"
#include "core/runner/stages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <csignal>

namespace kvn {

QStringList Model::helperArgs(const QString& subcommand) const {
    QStringList args;
    args.reserve(17);
    args << Paths::helper() << subcommand       //
         << QStringLiteral("--nsp") << m_nsp    //
         << QStringLiteral("--keys") << m_keys  //
         << QStringLiteral("--out") << m_out    //
         << QStringLiteral("--kit") << Paths::kitCopy();
    if (!m_titleKeys.isEmpty()) args << QStringLiteral("--title-keys") << m_titleKeys;
    if (!m_fonts.isEmpty()) args << QStringLiteral("--fonts") << m_fonts;
    if (!m_renderRes.isEmpty()) args << QStringLiteral("--render-res") << m_renderRes;
    if (qEnvironmentVariableIsSet("KVN_SETUP_DRY_RUN") && qgetenv("KVN_SETUP_DRY_RUN") == "1")
        args << QStringLiteral("--dry-run");
    return args;
}

bool Model::runInProgress() const { return m_runner.inProgress(); }

void Model::startBuild() {
    if (m_runner.inProgress()) return;
    const std::optional<QString> python = Paths::helperPython(true);
    if (!python) return;
    // Said in the kit's terms rather than the interpreter's ("can't open file"), before
    // anything is claimed or cleared: the last run's log, stages and record stay as they are.
    // Only stat() and access(): no descriptor is taken.
    if (const QString problem = buildToolProblem(Paths::kit(), Paths::helper());
        !problem.isEmpty()) {
        m_claim->refused = true;
        setOtherBuild(QCoreApplication::translate(
                          "kvn::Model",
                          "The build cannot start: %1. Restore the kit (installing Korvane "
                          "Setup again puts it back), then start the build again.")
                          .arg(problem),
                      false);
        return;
    }
    // Another front end's build, or a previous run still stopping: nothing starts.
    if (!claimBuild()) return;

    m_lastRunDry = helperArgs(QStringLiteral("run")).contains(QStringLiteral("--dry-run"));
    m_endedBySignal = false;
    clearLog();
    setStagesDone({});
    setStageIndex(0);
    setStageName(QString());
    setState(BuildState::running());

    // Without the folder (made by claimBuild) or the file the build simply runs without a
    // log file.
    BuildRunner::Request request;
    request.program = *python;
    request.args = helperArgs(QStringLiteral("run"));
    request.env = proc::environmentWith("PYTHONUNBUFFERED", "1");
    request.logPath = Paths::buildLog();
    request.logHeader = "\n=== Korvane Setup build started " + runStartedText().toUtf8() + " ===\n";

    QString error;
    if (!m_runner.start(request, &error)) {
        append(QStringLiteral("could not start the build: ") + error);
        setState(BuildState::failed(-1));
        recordRunEnded(false, false);
        return;
    }
    append(QStringLiteral("Building in ") + m_out);
    recordRunStarted(m_runner.pid());
    comfortsRunStarted(m_runner.pid());
}

void Model::cancel() {
    // The interrupt goes out first; anything the tool says in reply arrives as a later event,
    // after these lines.
    if (!m_runner.cancel()) return;
    setState(BuildState::cancelling());
    append(QStringLiteral("Cancelling... finished stages are kept; Resume continues from here."));
}

bool Model::stopNow() {
    if (!m_state.is(BuildState::Kind::cancelling)) return false;
    return m_runner.terminate() != 0;
}

void Model::escalated(int signal, bool byTimer) {
    const int termSeconds = (m_runner.timing().cancelEscalationMs + 999) / 1000;
    const int killSeconds = (m_runner.timing().killAfterTermMs + 999) / 1000;
    if (signal == SIGTERM)
        append(byTimer ? QStringLiteral("No stop %1 s after the interrupt: the build tool was "
                                        "sent SIGTERM.")
                             .arg(termSeconds)
                       : QStringLiteral("Stopping now: the build tool was sent SIGTERM."));
    else
        append(byTimer ? QStringLiteral("Still running %1 s after SIGTERM: the build tool and "
                                        "its processes were killed (SIGKILL).")
                             .arg(killSeconds)
                       : QStringLiteral("Stopping at once: the build tool and its processes "
                                        "were killed (SIGKILL)."));
}

// The runner has shown the last partial line, closed the log file, released the child and
// cleared currentBuildPID before it reports the end.
void Model::finished(qint32 status, bool bySignal) {
    // Once the outcome below is set: awake released, the notification, the times kept.
    const auto endComforts =
        qScopeGuard([this, bySignal, cancelRequested = m_state.is(BuildState::Kind::cancelling)] {
            recordRunEnded(cancelRequested, bySignal);
            comfortsRunEnded(cancelRequested);
        });
    // Before the state changes: whoever reacts to it reads this too.
    m_endedBySignal = bySignal;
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
    if (const std::optional<StageMarker> marker = parseStageMarker(line)) moveStage(*marker);
}

void Model::moveStage(const StageMarker& marker) {
    if (!m_stageName.isEmpty()) {
        QSet<QString> done = m_stagesDone;
        done.insert(m_stageName);
        setStagesDone(done);
    }
    setStageIndex(marker.index);
    setStageName(marker.name);
    if (marker.alreadyDone) {
        QSet<QString> done = m_stagesDone;
        done.insert(marker.name);
        setStagesDone(done);
    }
    comfortsMarker(marker);
    recordStage();
}

}  // namespace kvn
