#include "cli/console.h"

#include "core/platform/process.h"

#include <QByteArray>
#include <QStringList>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvn::cli {

namespace {
const QByteArray kEraseLine = QByteArrayLiteral("\r\x1b[K");
// What a pipe to our reader holds: as much as the tool's pipe to us (the runner's), so that
// a flood's batches go in without waiting for the reader at every 64 KiB.
constexpr int kOutputPipeBytes = 1024 * 1024;
constexpr int kBarWidth = 20;
constexpr int kStages = 13;

// Drops empty parts, so that a line without a time does not end in a stray gap.
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral("  "));
}
}  // namespace

QString statusLineText(const StatusLine& line, int width) {
    QString label;
    QString shortLabel;
    switch (line.phase) {
    case StatusLine::Phase::starting: label = shortLabel = QStringLiteral("Starting..."); break;
    case StatusLine::Phase::stage:
        label = QStringLiteral("Stage %1 of %2: %3")
                    .arg(line.stageIndex)
                    .arg(kStages)
                    .arg(line.stageName);
        shortLabel =
            QStringLiteral("%1/%2 %3").arg(line.stageIndex).arg(kStages).arg(line.stageName);
        break;
    case StatusLine::Phase::cancelling:
        label = QStringLiteral("Stopping after the current step; press Ctrl-C again to stop now");
        shortLabel = QStringLiteral("Stopping; Ctrl-C again: now");
        break;
    }
    const int done = qBound(0, line.stagesDone, kStages);
    const auto bar = [done](int barWidth) {
        const int filled = done * barWidth / kStages;
        return QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
               QString(barWidth - filled, QLatin1Char('-')) + QLatin1Char(']');
    };
    const QString percent =
        QString::number(done * 100 / kStages).rightJustified(3) + QLatin1Char('%');
    const QString percentShort = QString::number(done * 100 / kStages) + QLatin1Char('%');
    QString time;
    QString timeShort;
    if (!line.elapsed.isEmpty()) {
        time = line.elapsed + QStringLiteral(" elapsed");
        timeShort = line.elapsed;
        if (!line.left.isEmpty()) {
            time += QStringLiteral(", about ") + line.left + QStringLiteral(" left");
            timeShort += QStringLiteral(", ~") + line.left + QStringLiteral(" left");
        }
    }
    // The fullest form first; the bar goes before any word does.
    const QStringList forms{
        joined({label, bar(kBarWidth) + QLatin1Char(' ') + percent, time}),
        joined({label, bar(kBarWidth / 2) + QLatin1Char(' ') + percent, time}),
        joined({label, percentShort, time}),
        joined({label, percentShort, timeShort}),
        joined({shortLabel, percentShort, timeShort}),
        joined({shortLabel, percentShort, line.elapsed}),
        joined({shortLabel, percentShort}),
        shortLabel,
    };
    const int room = width - 1;
    QString chosen;
    for (const QString& form : forms) {
        if (form.size() <= room) {
            chosen = form;
            break;
        }
    }
    if (chosen.isEmpty()) {
        if (room <= 3) return shortLabel.left(qMax(0, room));
        return shortLabel.left(room - 3) + QStringLiteral("...");
    }
    // Enough for a few words of progress, or nothing.
    constexpr int kLatestAtLeast = 12;
    const int left = room - int(chosen.size()) - 2;
    if (line.latest.isEmpty() || left < kLatestAtLeast) return chosen;
    const QString latest = line.latest.size() <= left
                               ? line.latest
                               : line.latest.left(left - 3) + QStringLiteral("...");
    return chosen + QStringLiteral("  ") + latest;
}

Console::Console(int fd) : m_fd(fd) {
    const QByteArray term = qgetenv("TERM");
    m_terminal = ::isatty(fd) == 1 && term != "dumb";
#ifdef F_SETPIPE_SZ
    // A pipe's default room (64 KiB) would stop this thread at every few batches until the
    // reader has caught up. Only ever grown: a smaller limit leaves it as it is.
    struct stat st {};
    if (!m_terminal && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
        ::fcntl(fd, F_GETPIPE_SZ) < kOutputPipeBytes)
        (void)::fcntl(fd, F_SETPIPE_SZ, kOutputPipeBytes);
#endif
}

int Console::width() const {
    winsize size = {};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

Console::~Console() { flush(); }

void Console::writePending() {
    // A closed terminal or reader loses the output, never the run.
    if (!m_pending.isEmpty()) (void)proc::writeAll(m_fd, m_pending.constData(), m_pending.size());
    m_pending.resize(0);  // keeps its memory for the next batch
}

void Console::line(const QString& text) {
    // The batch starts on the status display's erased row; the lines after it start on the
    // fresh rows their line feeds open. The display comes back once, after the batch.
    if (m_terminal && !m_status.isEmpty() && !m_statusErased) {
        m_pending += erase();
        m_statusErased = true;
    }
    // Encoded straight into the batch, without a buffer of its own per line.
    const qsizetype at = m_pending.size();
    m_pending.resize(at + m_encoder.requiredSpace(text.size()) + 1);
    char* end = m_encoder.appendToBuffer(m_pending.data() + at, text);
    *end++ = '\n';
    m_pending.resize(end - m_pending.constData());
    if (m_flushPosted) return;
    m_flushPosted = true;
    // After the event being handled: a chunk of the tool's output is one event.
    QMetaObject::invokeMethod(
        &m_events,
        [this] {
            m_flushPosted = false;
            flush();
        },
        Qt::QueuedConnection);
}

void Console::flush() {
    if (m_statusErased && !m_status.isEmpty()) m_pending += m_status.toUtf8();
    m_statusErased = false;
    writePending();
}

void Console::setStatus(const QString& text) {
    if (!m_terminal || text == m_status) return;
    redraw(text);
}

// Returns the bytes and already resets the row count, so the caller must write them. For 3 rows
// the cursor goes up 2 after clearing the last.
QByteArray Console::erase() {
    QByteArray bytes = kEraseLine;
    // Up to the first row of a rewrapped display, then erase to the end of the screen.
    if (m_rows > 1) bytes += "\x1b[" + QByteArray::number(m_rows - 1) + "A\x1b[J";
    m_rows = 1;
    return bytes;
}

void Console::resized(int columns) {
    // The display on the screen is the one the terminal rewrapped, not lines above it.
    flush();
    if (!m_terminal || m_status.isEmpty() || columns <= 0) return;
    const int rows = int((m_status.size() + columns - 1) / columns);
    m_rows = qMax(m_rows, rows);
}

void Console::redraw(const QString& text) {
    if (!m_terminal) return;
    m_status = text;
    m_pending += erase() + text.toUtf8();
    m_statusErased = false;
    writePending();
}

void Console::clearStatus() {
    if (!m_terminal || m_status.isEmpty()) {
        flush();
        return;
    }
    m_status.clear();
    m_pending += erase();
    m_statusErased = false;
    writePending();
}

}  // namespace kvn::cli
