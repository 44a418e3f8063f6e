// The model's comforts during a long build: the desktop's (awake, notification, launcher
// progress), the time and stall lines, the free-space warnings and the problem report.
#include "core/model/model_comforts.h"

#include "core/comforts/problem_report.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "core/platform/pool.h"
#include "core/runner/stages.h"
#include "core/runner/term_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn {

namespace {

constexpr int kTickMs = 1000;
constexpr int kLowSpaceEveryTicks = 30;

// The reference kit records its version in the kit copy it was given ("kvn_setup_cmd X").
QString kitVersion() {
    QFile file(Paths::kitCopy() + QStringLiteral("/KIT-VERSION"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine(200)).trimmed();
}

}  // namespace

ComfortsState::ComfortsState(Model* model) : receiver(std::make_shared<Pool::Receiver>(model)) {
    steady.start();
    now = [this] { return steady.elapsed(); };
    tick.setInterval(kTickMs);
}

ComfortsState::~ComfortsState() { receiver->clear(); }

void Model::setDesktopComforts(DesktopComforts* comforts) {
    ComfortsState& c = *m_comforts;
    c.run.reset();  // a run still on lets go of the previous desktop first
    c.desktop = comforts;
    if (comforts) c.run = std::make_unique<RunComforts>(*comforts);
}

void Model::setFreeSpaceSourceForTesting(FreeSpaceSource source) {
    m_comforts->freeSpace = std::move(source);
}

void Model::setClockForTesting(std::function<qint64()> nowMs) {
    m_comforts->now = std::move(nowMs);
}

void Model::comfortsRunStarted(qint64 toolPid) {
    ComfortsState& c = *m_comforts;
    const qint64 now = c.now();
    c.runOn = true;
    c.runNumber += 1;
    c.ticks = 0;
    c.timer = RunTimer();
    c.timer.start(now);
    c.stall.start(now);
    c.history = BuildHistory();
    if (c.run) c.run->runStarted(toolPid);

    // Queued behind the previous run's save, so the estimate includes that run.
    // `m` is only used in the call back, which runs as the model's own event.
    Pool::queue(
        [target = c.receiver, m = this, run = c.runNumber, path = BuildHistory::defaultPath()] {
            BuildHistory history = BuildHistory::load(path);
            target->call([m, run, history = std::move(history)] {
                if (m->m_comforts->runNumber == run) m->m_comforts->history = history;
            });
        });

    setBuildTimeText(RunTimer::elapsedText(0));
    if (!m_stallText.isEmpty()) setStallText({});
    if (!m_lowSpaceText.isEmpty()) setLowSpaceText({});
    if (!c.tick.isActive()) {
        connect(&c.tick, &QTimer::timeout, this, &Model::comfortsTick, Qt::UniqueConnection);
        c.tick.start();
    }
    checkLowSpace();
}

void Model::comfortsOutput(const QStringList& lines) {
    ComfortsState& c = *m_comforts;
    if (!c.runOn || lines.isEmpty()) return;
    const qint64 now = c.now();
    for (const QString& line : lines) c.stall.output(line, now);
    if (!m_stallText.isEmpty()) setStallText({});
}

void Model::comfortsPartial(const QString& partial) {
    ComfortsState& c = *m_comforts;
    if (!c.runOn) return;
    c.stall.partial(partial, c.now());
    if (!m_stallText.isEmpty()) setStallText({});
}

void Model::comfortsMarker(const StageMarker& marker) {
    ComfortsState& c = *m_comforts;
    if (!c.runOn) return;
    c.timer.marker(marker, c.now());
    if (c.run) c.run->progressChanged(progress());
}

void Model::comfortsRunEnded(bool cancelRequested) {
    ComfortsState& c = *m_comforts;
    if (!c.runOn) return;
    c.runOn = false;
    c.tick.stop();
    c.stall.stop();
    const bool success = m_state.is(BuildState::Kind::finished);
    const BuildHistory::StageDurations ran = c.timer.finish(success, c.now());
    // A dry run walks the stages without building: its times say nothing about a build.
    if (!m_lastRunDry && !ran.isEmpty()) {
        // Read, added to and written in one job: a load still on its way cannot lose a run.
        Pool::queue([ran, path = BuildHistory::defaultPath()] {
            BuildHistory history = BuildHistory::load(path);
            history.addRun(ran);
            (void)history.save(path);  // only a hint for later estimates
        });
    }
    if (c.run) {
        const RunEnd end = success           ? RunEnd::finished
                           : cancelRequested ? RunEnd::cancelled
                                             : RunEnd::failed;
        c.run->runEnded(end, m_state.status, m_desktop ? m_desktop->windowActive() : true);
    }
    if (!m_buildTimeText.isEmpty()) setBuildTimeText({});
    if (!m_stallText.isEmpty()) setStallText({});
    if (!m_lowSpaceText.isEmpty()) setLowSpaceText({});
}

void Model::comfortsTick() {
    ComfortsState& c = *m_comforts;
    if (!c.runOn) return;
    const qint64 now = c.now();
    const QString time = c.timer.timeText(now, c.history);
    if (time != m_buildTimeText) setBuildTimeText(time);
    const QString stall = c.stall.notice(now);
    if (stall != m_stallText) setStallText(stall);
    if (++c.ticks % kLowSpaceEveryTicks == 0) checkLowSpace();
}

void Model::checkLowSpace() {
    ComfortsState& c = *m_comforts;
    // One check at a time: a folder whose disk does not answer holds one pool thread only.
    if (c.lowSpaceChecking) return;
    c.lowSpaceChecking = true;
    Pool::run(
        [target = c.receiver, m = this, out = m_out, source = c.freeSpace, run = c.runNumber] {
            const QString warning = lowSpaceWarning(out, source);
            target->call([m, warning, run] {
                ComfortsState& c = *m->m_comforts;
                c.lowSpaceChecking = false;
                if (c.runOn && c.runNumber == run && warning != m->m_lowSpaceText)
                    m->setLowSpaceText(warning);
            });
        });
}

void Model::checkOutSpace() {
    ComfortsState& c = *m_comforts;
    // One check at a time (see checkLowSpace); a folder chosen meanwhile is checked next.
    c.outSpaceWanted = true;
    if (c.outSpaceChecking) return;
    c.outSpaceWanted = false;
    c.outSpaceChecking = true;
    Pool::run([target = c.receiver, m = this, out = m_out, source = c.freeSpace] {
        const QString warning = buildSpaceWarning(out, source);
        target->call([m, warning, out] {
            ComfortsState& c = *m->m_comforts;
            c.outSpaceChecking = false;
            if (out == m->m_out && warning != m->m_outSpaceWarning) m->setOutSpaceWarning(warning);
            if (c.outSpaceWanted) m->checkOutSpace();
        });
    });
}

ProblemReportInput Model::problemReportInput() const {
    ProblemReportInput in;
    in.stageName = m_stageName;
    in.stageIndex = m_stageIndex;
    in.exitStatus = m_state.status;
    // As the panel shows them: no colour or cursor sequences.
    TermInterpreter term;
    // Lines of a finished run's leftover process tell nothing about this run.
    in.lines.reserve(m_log.size());
    for (qsizetype i = 0; i < m_log.size(); ++i)
        if (!m_logStray[i]) in.lines << term.line(m_log[i]).text;
    in.nsp = m_nsp;
    in.keys = m_keys;
    in.titleKeys = m_titleKeys;
    in.fonts = m_fonts;
    in.out = m_out;
    in.renderRes = m_renderRes;
    in.prereqs = m_prereqs;
    in.appVersion = QStringLiteral(KVN_VERSION);
    in.kitVersion = kitVersion();
    in.osVersion = QSysInfo::prettyProductName();
    in.home = Paths::home();
    return in;
}

QString Model::problemReportText() const { return problemReport(problemReportInput()); }

void Model::copyProblemReport() {
    if (!m_desktop) return;
    // The report resolves paths, which may wait on a network folder: made off the main
    // thread, put on the clipboard when it is ready.
    Pool::runThenCallBack(
        this, [in = problemReportInput()] { return problemReport(in); },
        [this](const QString& report) { m_desktop->setClipboardText(report); });
}

}  // namespace kvn
