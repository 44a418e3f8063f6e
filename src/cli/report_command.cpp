#include "cli/args.h"
#include "cli/commands.h"
#include "cli/last_run.h"
#include "cli/output.h"
#include "core/comforts/problem_report.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/pool.h"
#include "core/runner/run_record.h"
#include "core/runner/term_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <unistd.h>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn::cli {

namespace {

// The reference kit records its version in the kit copy it was given ("kvn_setup_cmd X").
QString kitVersion() {
    QFile file(Paths::kitCopy() + QStringLiteral("/KIT-VERSION"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine(200)).trimmed();
}

}  // namespace

int report(Model& model, const Args& args) {
    Q_UNUSED(args);
    // The report lists the prerequisites as a check finds them now, as the window's does.
    waitForCheck(model);

    const std::optional<RunRecord> record = RunRecord::read(RunRecord::defaultPath());
    const LastRun fromLog = record ? readLastRun(Paths::buildLog(), record->started) : LastRun();
    ProblemReportInput in;
    if (record) {
        in.stageName = record->stageName;
        in.stageIndex = record->stageIndex;
        in.exitStatus = record->exitStatus.value_or(record->signal.value_or(0));
    }
    // As the window's panel shows them: no colour or cursor sequences.
    TermInterpreter term;
    for (const QString& line : fromLog.lines) in.lines << term.line(line).text;
    in.nsp = model.nsp();
    in.keys = model.keys();
    in.titleKeys = model.titleKeys();
    in.fonts = model.fonts();
    in.out = model.out();
    in.renderRes = model.renderRes();
    in.prereqs = model.prereqs();
    in.appVersion = QStringLiteral(KVN_VERSION);
    in.kitVersion = kitVersion();
    in.osVersion = QSysInfo::prettyProductName();
    in.home = Paths::home();
    if (!record) err(QStringLiteral("No run is recorded yet: the report has no build output."));

    // Resolving the paths may wait on a network folder: off the main thread.
    QString text;
    Pool::runThenCallBack(
        &model, [in] { return problemReport(in); },
        [&text](const QString& report) {
            text = report;
            QCoreApplication::quit();
        });
    QCoreApplication::exec();
    writeTo(STDOUT_FILENO, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    return 0;
}

}  // namespace kvn::cli
