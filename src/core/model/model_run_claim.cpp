// The model's side of the one build a user may run at a time: the claim at each start, the
// run record through the run, and the watch on a build held elsewhere.
#include "core/model/model_run_claim.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/pool.h"
#include "core/platform/private_files.h"
#include "core/platform/process_identity.h"
#include "core/runner/stages.h"

#include <QDateTime>

#include <unistd.h>

namespace kvn {

namespace {
// How often a build held elsewhere is looked at again: a few cheap system calls, off the
// main thread, one look at a time.
constexpr int kPollMs = 1000;
}  // namespace

ClaimState::ClaimState() {
    poll.setSingleShot(true);
    poll.setInterval(kPollMs);
}

void Model::setFrontEndName(const QString& name) { m_claim->frontEnd = name; }

QString Model::runStartedText() const { return m_claim->record.started; }

bool Model::claimBuild() {
    privateFiles::makeFolder(Paths::support());
    RunRecord r;
    r.started = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QStringLiteral(" +0000");
    r.frontEnd = m_claim->frontEnd;
    r.pid = ::getpid();
    r.pidStart = proc::startTime(r.pid);
    r.buildFolder = m_out;
    r.dryRun = helperArgs(QStringLiteral("run")).contains(QStringLiteral("--dry-run"));
    RunClaim::Holder holder;
    if (!m_claim->claim.claim(r, &holder)) {
        m_claim->holder = holder.record;
        m_claim->refused = holder.kind == RunClaim::Holder::Kind::unusable;
        setOtherBuild(holder.text, holder.stoppable);
        // A lock that cannot be taken is said until the next try: nobody holds it to watch.
        if (holder.kind != RunClaim::Holder::Kind::unusable && !m_claim->poll.isActive() &&
            !m_claim->probing)
            m_claim->poll.start();
        return false;
    }
    m_claim->record = r;
    m_claim->holder.reset();
    m_claim->refused = false;
    if (!m_otherBuildText.isEmpty()) setOtherBuild(QString(), false);
    return true;
}

void Model::recordRunStarted(pid_t toolPid) {
    RunRecord& r = m_claim->record;
    r.group = toolPid;
    r.groupStart = proc::startTime(toolPid);
    m_claim->claim.update(r);
}

void Model::recordStage() {
    // Lines that come after their run has finished do not belong to any record.
    if (!m_runner.inProgress()) return;
    RunRecord& r = m_claim->record;
    r.stageIndex = m_stageIndex;
    r.stageName = m_stageName;
    r.stagesDone.clear();
    for (const QString& name : stageNames())
        if (m_stagesDone.contains(name)) r.stagesDone.append(name);
    m_claim->claim.update(r);
}

// After `finished` has set the outcome (or a launch failed): the record's end, then the
// build is let go.
void Model::recordRunEnded(bool cancelRequested, bool bySignal) {
    using Outcome = RunRecord::Outcome;
    RunRecord& r = m_claim->record;
    r.running = false;
    r.ended = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
              QStringLiteral(" +0000");
    r.stageIndex = m_stageIndex;
    r.stageName = m_stageName;
    r.stagesDone.clear();
    for (const QString& name : stageNames())
        if (m_stagesDone.contains(name)) r.stagesDone.append(name);
    const qint32 status = m_state.status;
    if (m_state.is(BuildState::Kind::finished)) {
        r.outcome = m_lastRunDry ? Outcome::dryRunFinished : Outcome::finished;
        r.exitStatus = 0;
    } else if (cancelRequested) {
        r.outcome = Outcome::cancelled;
    } else if (bySignal) {
        r.outcome = Outcome::signalled;
    } else {
        r.outcome = Outcome::failed;
    }
    if (!m_state.is(BuildState::Kind::finished)) {
        if (bySignal)
            r.signal = status;
        else
            r.exitStatus = status;
    }
    m_claim->claim.end(r);
}

bool Model::flushRunRecord(int timeoutMs) { return m_claim->claim.flush(timeoutMs); }

void Model::checkOtherBuild() {
    if (m_claim->probing) return;
    m_claim->probing = true;
    Pool::runThenCallBack(
        // The paths are read here: the environment is not for other threads to read.
        this,
        [lock = BuildLock::defaultPath(), record = RunRecord::defaultPath()] {
            return RunClaim::probe(lock, record);
        },
        [this](const RunClaim::Holder& holder) {
            m_claim->probing = false;
            // A run of our own holds the build now: nothing else can.
            const bool free = holder.kind == RunClaim::Holder::Kind::free || runInProgress();
            m_claim->holder = free ? std::nullopt : holder.record;
            if (free) {
                if (!m_otherBuildText.isEmpty() && !m_claim->refused)
                    setOtherBuild(QString(), false);
                return;
            }
            m_claim->refused = false;
            if (holder.text != m_otherBuildText || holder.stoppable != m_canStopOtherBuild)
                setOtherBuild(holder.text, holder.stoppable);
            m_claim->poll.start();
        });
}

void Model::stopOtherBuild() {
    if (!m_canStopOtherBuild || !m_claim->holder) return;
    Pool::runThenCallBack(
        this,
        [seen = *m_claim->holder, record = RunRecord::defaultPath()] {
            return RunClaim::stopStopping(seen, record);
        },
        [this](bool) {
            m_claim->poll.stop();
            checkOtherBuild();
        });
}

}  // namespace kvn
