#include "cli/commands.h"

#include "cli/args.h"
#include "cli/choices.h"
#include "cli/last_run.h"
#include "cli/output.h"
#include "core/model/model.h"
#include "core/model/path_text.h"
#include "core/model/paths.h"
#include "core/runner/run_record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace kvn::cli {

namespace {

// Where the recorded run stands now: "running" while its front end runs it, "stopping"
// while its tool outlives a front end that has gone, "interrupted" when both have gone
// without an end being written, else "ended".
QString liveState(const RunRecord& run) {
    // The order of the tests matters: a record with its end written is settled here, before the
    // process checks, so a live process cannot turn an ended run back into a running one.
    if (!run.running) return QStringLiteral("ended");
    if (run.frontEndAlive()) return QStringLiteral("running");
    // Being alive is not enough, because the system can give an old group number to unrelated
    // processes. Both tests must hold, or the run falls through to "interrupted".
    if (run.groupAlive() && run.groupIsThisRuns()) return QStringLiteral("stopping");
    return QStringLiteral("interrupted");
}

// The outcome for a program: one word of a fixed set, the exit status and the signal being
// keys of their own. A run that ended without saying how is one its front end left.
QString outcomeWordOf(const RunRecord& run, const QString& state) {
    if (state != QLatin1String("ended")) return state;
    switch (run.outcome) {
    case RunRecord::Outcome::none: return QStringLiteral("interrupted");
    case RunRecord::Outcome::finished: return QStringLiteral("finished");
    case RunRecord::Outcome::dryRunFinished: return QStringLiteral("dry-run-finished");
    case RunRecord::Outcome::failed: return QStringLiteral("failed");
    case RunRecord::Outcome::cancelled: return QStringLiteral("cancelled");
    case RunRecord::Outcome::signalled: return QStringLiteral("signalled");
    }
    return QStringLiteral("interrupted");
}

// A record's time ("2026-12-15 01:42:37 +0000", always UTC) as RFC 3339 in UTC with no
// fraction, "2026-12-15T01:42:37Z", which every date parser takes; null when it is not one.
QJsonValue rfc3339(const QString& recorded) {
    if (!recorded.endsWith(QLatin1String(" +0000"))) return QJsonValue::Null;
    const QDateTime t =
        QDateTime::fromString(recorded.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return QJsonValue::Null;
    // Spelled out: Qt's ISO form of a UTC zone is "+00:00", which jq does not read.
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// One line: "running (stage 7 of 13: lift, process 4711)", "failed (exit 3)", ...
QString outcomeLine(const RunRecord& run, const QString& state) {
    if (state == QLatin1String("running"))
        return QStringLiteral("running (") + run.stageText() + QStringLiteral(", process ") +
               QString::number(run.pid) + QLatin1Char(')');
    if (state == QLatin1String("stopping"))
        return QStringLiteral("stopping (") + run.stageText() + QStringLiteral("; the ") +
               run.frontEnd + QStringLiteral(" that started it has quit, its build tool (group ") +
               QString::number(run.group) + QStringLiteral(") has not ended yet)");
    if (state == QLatin1String("interrupted"))
        return QStringLiteral("interrupted (") + run.stageText() + QStringLiteral("; the ") +
               run.frontEnd + QStringLiteral(" that started it quit before it ended)");
    if (run.outcome == RunRecord::Outcome::finished)
        // Where that run built: the saved folder may have changed since.
        return QStringLiteral("finished; the app is at ") + appPathIn(run.buildFolder);
    if (run.outcome == RunRecord::Outcome::failed && run.exitStatus == 0)
        return run.outcomeText() + QStringLiteral(": the tool left no Korvane.app");
    if (run.outcome == RunRecord::Outcome::signalled && run.signal)
        return run.outcomeText() + QStringLiteral(" (") + signalName(*run.signal) +
               QLatin1Char(')');
    return run.outcomeText();
}

}  // namespace

int status(Model& model, const Args& args) {
    const bool json = args.json;
    const QString logPath = Paths::buildLog();
    const QString recordPath = RunRecord::defaultPath();
    const std::optional<RunRecord> record = RunRecord::read(recordPath);
    const QString state = record ? liveState(*record) : QString();
    // The log's last run adds its last lines, when it is the recorded run.
    const LastRun fromLog = record ? readLastRun(logPath, record->started) : LastRun();

    if (json) {
        QJsonObject doc;
        doc.insert("schema", kJsonSchema);
        doc.insert("kit", Paths::kit());
        doc.insert("logFile", logPath);
        doc.insert("runRecord", recordPath);
        if (record) {
            const RunRecord& r = *record;
            const auto orNull = [](const auto& v) {
                return v ? QJsonValue(qint64(*v)) : QJsonValue(QJsonValue::Null);
            };
            doc.insert("lastRun",
                       QJsonObject{{"started", rfc3339(r.started)},
                                   {"ended", rfc3339(r.ended)},
                                   {"state", state},
                                   {"outcome", outcomeWordOf(r, state)},
                                   {"exitStatus", orNull(r.exitStatus)},
                                   {"signal", orNull(r.signal)},
                                   {"frontEnd", r.frontEnd},
                                   {"pid", qint64(r.pid)},
                                   {"processGroup", qint64(r.group)},
                                   {"buildFolder", r.buildFolder},
                                   {"dryRun", r.dryRun},
                                   {"stageIndex", r.stageIndex},
                                   {"stageName", r.stageName},
                                   {"stagesDone", QJsonArray::fromStringList(r.stagesDone)},
                                   {"progress", double(r.stagesDone.size()) / 13.0},
                                   {"lastError", fromLog.lastError},
                                   {"lastLine", fromLog.lastLine}});
        } else {
            doc.insert("lastRun", QJsonValue::Null);
        }
        QJsonObject saved;
        QJsonArray unsaved;
        for (const Choice& c : choices()) {
            saved.insert(QLatin1String(c.key), (model.*c.get)());
            if (model.unsavedChoices().contains(QLatin1String(c.key)))
                unsaved.append(QLatin1String(c.key));
        }
        doc.insert("choices", saved);
        // Given on this command line and in use, but not in the user defaults.
        doc.insert("unsavedChoices", unsaved);
        const auto orNull = [](const std::optional<QString>& v) {
            return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
        };
        doc.insert("fileError", orNull(model.fileError()));
        doc.insert("outError", orNull(model.outError()));
        doc.insert("problems", QJsonArray::fromStringList(inputProblems(model, {})));
        doc.insert("appPath", model.appPath());
        writeTo(STDOUT_FILENO,
                QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return 0;
    }

    if (!record) {
        out(QStringLiteral("Last run:     none recorded (no ") + recordPath + QStringLiteral(")"));
    } else {
        const RunRecord& r = *record;
        out(QStringLiteral("Last run:     started ") + r.started + QStringLiteral(" by the ") +
            r.frontEnd + (r.dryRun ? QStringLiteral(" (dry run)") : QString()));
        out(QStringLiteral("Folder:       ") + r.buildFolder);
        out(QStringLiteral("Outcome:      ") + outcomeLine(r, state));
        if (!r.stageName.isEmpty())
            out(QStringLiteral("Last stage:   ") + QString::number(r.stageIndex) +
                QStringLiteral(" of 13: ") + r.stageName);
        out(QStringLiteral("Stages done:  ") + QString::number(r.stagesDone.size()) +
            QStringLiteral(" of 13") +
            (r.stagesDone.isEmpty()
                 ? QString()
                 : QStringLiteral(" (") + r.stagesDone.join(QStringLiteral(", ")) +
                       QLatin1Char(')')));
        if (!fromLog.lastError.isEmpty()) out(QStringLiteral("Last error:   ") + fromLog.lastError);
        if (!fromLog.lastLine.isEmpty()) out(QStringLiteral("Last line:    ") + fromLog.lastLine);
        out(QStringLiteral("Log file:     ") + logPath);
    }
    out(QStringLiteral("Kit:          ") + Paths::kit() +
        (qEnvironmentVariableIsEmpty("KVN_SETUP_KIT")
             ? QString()
             : QStringLiteral(" (KVN_SETUP_KIT or --kit)")));
    out(QString());
    out(QStringLiteral("Saved choices:"));
    for (const Choice& c : choices()) {
        const QString value = (model.*c.get)();
        const QString shown = c.isPath() ? (value.isEmpty() ? QStringLiteral("(none)") : value)
                                         : resolutionLabel(value);
        const bool unsaved = model.unsavedChoices().contains(QLatin1String(c.key));
        out(QStringLiteral("  --") + QString::fromLatin1(c.option).leftJustified(12) + shown +
            (unsaved ? QStringLiteral("  (not saved)") : QString()));
    }
    // In a terminal's words, each with its option and path, as build would say them.
    QStringList files;
    QStringList folder;
    for (const QString& p : inputProblems(model, {}))
        (p.startsWith(QLatin1String("--out")) ? folder : files) << p;
    out(QStringLiteral("Game files:   ") +
        (files.isEmpty() ? QStringLiteral("ok") : files.join(QStringLiteral("\n              "))));
    out(QStringLiteral("Build folder: ") + (folder.isEmpty()
                                                ? QStringLiteral("ok")
                                                : folder.join(QStringLiteral("\n              "))));
    return 0;
}

}  // namespace kvn::cli
