#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kvn::cli {

// What the build log file tells about the last run started: the part after its last header,
// read with the same stage tracking as a live run. The file holds only the tool's own bytes,
// so the outcome is inferred: an error line means it failed; otherwise it either reached the
// last stage or stopped (or is still running) before it.
struct LastRun {
    bool found = false;  // the file holds at least one run
    QString started;     // the header's date and time, "2025-03-01 14:05:09 +0000"
    qint64 stageIndex = 0;
    QString stageName;
    QSet<QString> stagesDone;
    QString lastError;  // the last line beginning with "error", if any
    QString lastLine;   // the last line that is not blank
    QStringList lines;  // the run's last lines (at most kKeptLines), oldest first
    static constexpr qsizetype kKeptLines = 200;
};

LastRun readLastRun(const QString& logPath);

}  // namespace kvn::cli
