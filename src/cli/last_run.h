#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kvn::cli {

// What the build log file tells about the recorded run (the one that started at `started`,
// the run record's "2025-03-01 14:05:09 +0000"): the part after its header, read with the
// same stage tracking as a live run. Only the file's last kTailBytes are read, whatever its
// size: when the run's header lies before them, they are taken as the run's if the file was
// written after it started. The file holds only the tool's own bytes, so the outcome is
// inferred: an error line means it failed; otherwise it either reached the last stage or
// stopped (or is still running) before it.
struct LastRun {
    bool found = false;  // the log holds that run's output
    QString started;     // the header's date and time, "2025-03-01 14:05:09 +0000"
    qint64 stageIndex = 0;
    QString stageName;
    QSet<QString> stagesDone;
    // Their visible form, as a terminal shows them: no escape or control character.
    QString lastError;  // the last line beginning with "error", if any
    QString lastLine;   // the last line that is not blank
    QStringList lines;  // the run's last lines (at most kKeptLines), oldest first, raw
    static constexpr qsizetype kKeptLines = 200;
    static constexpr qint64 kTailBytes = 2 * 1024 * 1024;
};

LastRun readLastRun(const QString& logPath, const QString& started);

}  // namespace kvn::cli
