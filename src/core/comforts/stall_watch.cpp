#include "core/comforts/stall_watch.h"

#include <algorithm>

namespace kvn {

namespace {
constexpr qsizetype maxLineShown = 200;  // a long line would push the page around
}

qint64 StallWatch::stallMsFromEnvironment() {
    bool ok = false;
    const qint64 seconds = qEnvironmentVariable("KVN_SETUP_STALL_SECONDS").toLongLong(&ok);
    return (ok && seconds > 0 && seconds < 365LL * 24 * 3600 ? seconds : defaultSeconds) * 1000;
}

void StallWatch::start(qint64 nowMs) {
    m_running = true;
    m_lastOutputMs = nowMs;
    m_lastLine.clear();
}

void StallWatch::output(const QString& lastLine, qint64 nowMs) {
    m_lastOutputMs = nowMs;
    const QString line = lastLine.trimmed();
    if (!line.isEmpty()) m_lastLine = line;
}

QString StallWatch::notice(qint64 nowMs) const {
    const qint64 quiet = nowMs - m_lastOutputMs;
    if (!m_running || quiet < m_stallMs) return {};
    const qint64 minutes = std::max<qint64>(1, quiet / 60000);
    QString line = m_lastLine.isEmpty() ? QStringLiteral("(none)") : m_lastLine;
    if (line.size() > maxLineShown) line = line.left(maxLineShown - 1) + QChar(0x2026);
    return QStringLiteral("No output for %1 min. The last line was: %2")
        .arg(QString::number(minutes), line);
}

}  // namespace kvn
