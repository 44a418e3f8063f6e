#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/types.h>
#include <optional>

namespace kvn {

// What the latest build run was, kept beside the build log and replaced whole at its start,
// at each new stage and at its end, so that another front end or a later launch can tell
// whether it is still running and how it ended without reading the shared log.
struct RunRecord {
    enum class Outcome {
        none,            // not ended yet (or ended without telling: its front end died)
        finished,        // the app was built
        dryRunFinished,  // a dry run went through; nothing was built
        failed,          // exit status `exitStatus` (0: success claimed but no app; -1: no start)
        cancelled,       // asked to stop, and it stopped
        signalled,       // ended by signal `signal` without being asked to stop
    };

    QString started;                    // UTC, "2025-03-01 14:05:09 +0000", as in the log's header
    QString frontEnd;                   // "window" or "command line"
    pid_t pid = 0;                      // the front end's process
    std::optional<quint64> pidStart;    // when it started (see proc::startTime)
    pid_t group = 0;                    // the build tool's process group (its pid); 0 before
    std::optional<quint64> groupStart;  // when the tool (the group's leader) started
    QString buildFolder;
    bool dryRun = false;
    qint64 stageIndex = 0;
    QString stageName;
    QStringList stagesDone;  // in stage order
    bool running = true;
    Outcome outcome = Outcome::none;
    std::optional<qint32> exitStatus;
    std::optional<int> signal;
    QString ended;  // UTC, like `started`; empty while running

    // home/Korvane/setup-build-run.json
    static QString defaultPath();

    QByteArray toJson() const;
    // Nothing when the text is not a record (a missing key or a wrong type).
    static std::optional<RunRecord> fromJson(const QByteArray& json);

    // Nothing when the file is missing, unreadable, not a regular file or not a record.
    // Never blocks on a FIFO.
    static std::optional<RunRecord> read(const QString& path);
    // Atomically: a temporary file beside it, written, flushed to the disk, renamed over it.
    // Blocks on the disk: not for the main thread. False with the system's reason.
    bool write(const QString& path, QString* error = nullptr) const;

    // "finished", "failed (exit 3)", "stopped by signal 9", "cancelled", "dry run finished".
    QString outcomeText() const;
    // The word of `outcome` in the JSON form: "finished", "failed", "cancelled", ...
    static QString outcomeWord(Outcome outcome);
    // "stage 7 of 13: lift", or "starting" before the first stage.
    QString stageText() const;
    // The local time it started, "14:02".
    QString startedClock() const;

    // Whether the front end that writes this record is still running.
    bool frontEndAlive() const;
    // Whether the tool's process group still has members; those may outlive the tool.
    bool groupAlive() const;
    // Whether the group named here is this run's, so that a signal to it reaches nobody
    // else: the leader is the tool that started at `groupStart`, or the leader has gone and
    // the group lives on (a group id is not handed out again while the group has members).
    bool groupIsThisRuns() const;
};

}  // namespace kvn
