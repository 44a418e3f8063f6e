#include "cli/last_run.h"

#include "core/runner/stages.h"

#include <QFile>

namespace kvn::cli {

namespace {

const QByteArray kHeader = QByteArrayLiteral("=== Korvane Setup build started ");
constexpr qint64 kBlock = 1 << 20;

// The offset of the last header line in the file, or -1. Read backwards a block at a time,
// since the file keeps every run ever started and may be large.
qint64 lastHeaderOffset(QFile& file, QByteArray* tail) {
    qint64 pos = file.size();
    tail->clear();
    while (pos > 0) {
        const qint64 start = qMax<qint64>(0, pos - kBlock);
        if (!file.seek(start)) return -1;
        const QByteArray block = file.read(pos - start);
        if (block.size() != pos - start) return -1;
        tail->prepend(block);
        pos = start;
        // Headers starting in the new block, and one left at the old tail's very start
        // (whose preceding byte was not known until now).
        const qint64 from = qMin<qint64>(tail->size() - 1, block.size());
        for (qint64 at = tail->lastIndexOf(kHeader, from); at >= 0;
             at = at > 0 ? tail->lastIndexOf(kHeader, at - 1) : -1) {
            if (at == 0 && pos > 0) break;  // its line start is in the block before
            if (at == 0 || tail->at(at - 1) == '\n') {
                tail->remove(0, at);
                return pos + at;
            }
        }
    }
    return -1;
}

QString withoutCarriageReturn(QString line) {
    while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line;
}

}  // namespace

LastRun readLastRun(const QString& logPath) {
    LastRun run;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return run;
    QByteArray tail;
    if (lastHeaderOffset(file, &tail) < 0) return run;
    run.found = true;

    const qsizetype headerEnd = tail.indexOf('\n');
    QByteArray header = headerEnd < 0 ? tail : tail.left(headerEnd);
    header = header.mid(kHeader.size());
    if (header.endsWith(" ===")) header.chop(4);
    run.started = QString::fromUtf8(header);
    if (headerEnd < 0) return run;

    // The same rules as a live run: a marker completes the stage before it.
    const QByteArray body = tail.mid(headerEnd + 1);
    for (const QByteArray& bytes : body.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        if (const auto marker = parseStageMarker(line)) {
            if (!run.stageName.isEmpty()) run.stagesDone.insert(run.stageName);
            run.stageIndex = marker->index;
            run.stageName = marker->name;
            if (marker->alreadyDone) run.stagesDone.insert(marker->name);
        }
        if (line.startsWith(QLatin1String("error"))) run.lastError = withoutCarriageReturn(line);
        if (!line.trimmed().isEmpty()) run.lastLine = withoutCarriageReturn(line);
        run.lines << withoutCarriageReturn(line);
        if (run.lines.size() > LastRun::kKeptLines) run.lines.removeFirst();
    }
    // The file ends with a line feed: no line after it.
    if (!run.lines.isEmpty() && run.lines.last().isEmpty()) run.lines.removeLast();
    return run;
}

}  // namespace kvn::cli
