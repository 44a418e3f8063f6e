#include "cli/last_run.h"

#include "core/runner/stages.h"
#include "core/runner/term_line.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace kvn::cli {

namespace {

const QByteArray kHeader = QByteArrayLiteral("=== Korvane Setup build started ");

// The last header in `tail` that starts a line, or -1. `atFileStart`: the tail's first byte
// is the file's, so a header there starts a line too.
qsizetype lastHeaderIn(const QByteArray& tail, bool atFileStart) {
    for (qsizetype at = tail.lastIndexOf(kHeader); at >= 0;
         at = at > 0 ? tail.lastIndexOf(kHeader, at - 1) : -1) {
        if (at == 0 ? atFileStart : tail.at(at - 1) == '\n') return at;
    }
    return -1;
}

// When the recorded run started, from its "2025-03-01 14:05:09 +0000" (always UTC).
QDateTime startedAt(const QString& started) {
    QDateTime t = QDateTime::fromString(started.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

}  // namespace

LastRun readLastRun(const QString& logPath, const QString& started) {
    LastRun run;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return run;
    // Only the file's end: it keeps every run ever started, and one run may have written
    // hundreds of megabytes.
    const qint64 size = file.size();
    const qint64 from = qMax<qint64>(0, size - LastRun::kTailBytes);
    if (!file.seek(from)) return run;
    QByteArray tail = file.read(size - from);
    const qsizetype header = lastHeaderIn(tail, from == 0);
    QByteArray body;
    if (header >= 0) {
        run.found = true;
        const qsizetype headerEnd = tail.indexOf('\n', header);
        QByteArray line = tail.mid(header, headerEnd < 0 ? -1 : headerEnd - header);
        line = line.mid(kHeader.size());
        if (line.endsWith(" ===")) line.chop(4);
        run.started = QString::fromUtf8(line);
        // Another run's: the recorded one never reached the log.
        if (run.started != started) return LastRun();
        if (headerEnd < 0) return run;
        body = tail.mid(headerEnd + 1);
    } else {
        // The run's header is further back than the tail: the tail is the latest run's,
        // taken as the recorded one's when the file was written after that run started.
        const QDateTime runStarted = startedAt(started);
        if (!runStarted.isValid() || QFileInfo(file).lastModified() < runStarted) return run;
        run.found = true;
        run.started = started;
        // The tail's first line is cut at its start; a tail that is one cut line is kept.
        const qsizetype firstEnd = from > 0 ? tail.indexOf('\n') : -1;
        body = firstEnd >= 0 ? tail.mid(firstEnd + 1) : tail;
    }
    tail.clear();

    // The same rules as a live run: a marker completes the stage before it. Lines are
    // raw until the end: the shown texts go through one terminal, as a panel would show them.
    QString lastError;
    QString lastLine;
    for (const QByteArray& bytes : body.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        if (const auto marker = parseStageMarker(line)) {
            if (!run.stageName.isEmpty()) run.stagesDone.insert(run.stageName);
            run.stageIndex = marker->index;
            run.stageName = marker->name;
            if (marker->alreadyDone) run.stagesDone.insert(marker->name);
        }
        if (line.startsWith(QLatin1String("error"))) lastError = line;
        if (!line.trimmed().isEmpty()) lastLine = line;
        run.lines << line;
        if (run.lines.size() > LastRun::kKeptLines) run.lines.removeFirst();
    }
    // The file ends with a line feed: no line after it.
    if (!run.lines.isEmpty() && run.lines.last().isEmpty()) run.lines.removeLast();
    // What a terminal would show of them: colours, titles, clipboard writes and other
    // controls are never passed on to the one that prints them.
    TermInterpreter term;
    run.lastError = term.line(lastError).text;
    term.reset();
    run.lastLine = term.line(lastLine).text;
    return run;
}

}  // namespace kvn::cli
