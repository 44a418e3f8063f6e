/*
 * Remembers when a build tool last printed and what its newest lines were, and words a notice once
 * the silence reaches the stall limit. Complete lines go into a small ring and the unfinished one
 * is held apart; either kind restarts the quiet time. Escape sequences are interpreted only when a
 * notice is due.
 */
#include "core/comforts/stall_watch.h"

#include "core/runner/term_line.h"

#include <QCoreApplication>

#include <algorithm>

namespace kvn {

namespace {
constexpr qsizetype maxLineShown = 200;  // a long line would push the page around
}

qint64 StallWatch::stallMsFromEnvironment() {
    bool ok = false;
    const qint64 seconds = qEnvironmentVariable("KVN_SETUP_STALL_SECONDS").toLongLong(&ok);
    // The upper bound of a year keeps the product with 1000 far inside qint64.
    return (ok && seconds > 0 && seconds < 365LL * 24 * 3600 ? seconds : defaultSeconds) * 1000;
}

void StallWatch::start(qint64 nowMs) {
    m_running = true;
    m_lastOutputMs = nowMs;
    m_kept.fill(QString());
    m_next = 0;
    m_partial.clear();
}

void StallWatch::output(const QString& lastLine, qint64 nowMs) {
    m_lastOutputMs = nowMs;
    m_partial.clear();
    const bool blank =
        std::all_of(lastLine.begin(), lastLine.end(), [](QChar c) { return c.isSpace(); });
    // A blank line has already restarted the quiet time, but must not push a useful line out of
    // the ring.
    if (blank) return;
    m_kept[m_next] = lastLine;
    m_next = (m_next + 1) % kKept;
}

void StallWatch::partial(const QString& partial, qint64 nowMs) {
    m_lastOutputMs = nowMs;
    m_partial = partial;
}

QString StallWatch::notice(qint64 nowMs) const {
    const qint64 quiet = nowMs - m_lastOutputMs;
    if (!m_running || quiet < m_stallMs) return {};
    // Oldest first, so that a style or a sequence cut at a line's end carries over.
    TermInterpreter term;
    QString line;
    // With m_next at 3 this reads slots 3 to 7, then 0 to 2, then the partial line; the last text
    // that is not blank wins.
    for (int k = 0; k <= kKept; ++k) {
        const QString& raw = k < kKept ? m_kept[(m_next + k) % kKept] : m_partial;
        if (raw.isNull()) continue;
        const QString shown = term.line(raw).text.trimmed();
        if (!shown.isEmpty()) line = shown;
    }
    if (line.isEmpty()) line = QStringLiteral("(none)");
    if (line.size() > maxLineShown) line = line.left(maxLineShown - 1) + QChar(0x2026);
    // Whole minutes, rounded down: a notice never claims more quiet than there was.
    if (quiet < 60000)
        return QCoreApplication::translate("kvn::StallWatch",
                                           "No output for %1 s. The last line was: %2")
            .arg(QString::number(quiet / 1000), line);
    // 119999 ms of quiet still reads as 1 min.
    return QCoreApplication::translate("kvn::StallWatch",
                                       "No output for %1 min. The last line was: %2")
        .arg(QString::number(quiet / 60000), line);
}

}  // namespace kvn
