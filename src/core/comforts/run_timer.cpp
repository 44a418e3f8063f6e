#include "core/comforts/run_timer.h"

#include <QCoreApplication>

#include <algorithm>

namespace kvn {

void RunTimer::start(qint64 nowMs) {
    *this = RunTimer();
    m_startMs = nowMs;
}

void RunTimer::endCurrent(qint64 nowMs) {
    if (m_current.isEmpty()) return;
    m_done.insert(m_current);
    // A skipped stage counts as done but leaves no duration, so finish() never reports its tiny
    // time. A stage entered twice gets the sum of both stretches.
    if (!m_currentSkipped) m_ran[m_current] += std::max<qint64>(0, nowMs - m_currentStartMs);
}

void RunTimer::marker(const StageMarker& marker, qint64 nowMs) {
    if (marker.name == m_current) {
        // Once a stage is reported already done it stays skipped, whatever its later markers say.
        m_currentSkipped = m_currentSkipped || marker.alreadyDone;
        return;
    }
    endCurrent(nowMs);
    m_current = marker.name;
    m_currentStartMs = nowMs;
    m_currentSkipped = marker.alreadyDone;
    if (marker.alreadyDone) m_done.insert(marker.name);
}

BuildHistory::StageDurations RunTimer::finish(bool success, qint64 nowMs) {
    // After a failure the current stage is dropped, because its time was cut short.
    if (success) endCurrent(nowMs);
    m_current.clear();
    return m_ran;
}

std::optional<qint64> RunTimer::remainingMs(qint64 nowMs, const BuildHistory& history) {
    if (history.isEmpty()) return std::nullopt;
    qint64 left = 0;
    qint64 currentTypical = 0;
    if (!m_current.isEmpty() && !m_currentSkipped) {
        const std::optional<qint64> typical = history.typicalMs(m_current);
        if (!typical) return std::nullopt;
        currentTypical = *typical;
        // A stage running longer than usual is taken to end soon, not to have a debt.
        left += std::max<qint64>(0, *typical - (nowMs - m_currentStartMs));
    }
    for (const QString& name : stageNames()) {
        if (name == m_current || m_done.contains(name)) continue;
        const std::optional<qint64> typical = history.typicalMs(name);
        if (!typical) return std::nullopt;
        left += *typical;
    }
    // Anchored to the lowest figure shown, so that small rises cannot add up. A stage
    // running over holds the figure still (it is not a rise), as it should.
    if (m_lowestEstimate) left = std::min(left, *m_lowestEstimate + currentTypical);
    // With a lowest of 300000 and a current typical of 60000, a sum of 500000 is cut to 360000
    // while the lowest stays 300000.
    m_lowestEstimate = std::min(left, m_lowestEstimate.value_or(left));
    return left;
}

QString RunTimer::timeText(qint64 nowMs, const BuildHistory& history) {
    QString text = elapsedText(elapsedMs(nowMs));
    if (const std::optional<qint64> left = remainingMs(nowMs, history))
        text += QStringLiteral(", ") + leftText(*left);
    return text;
}

QString RunTimer::elapsedText(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QCoreApplication::translate("kvn::RunTimer", "Elapsed %1:%2")
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString RunTimer::leftText(qint64 ms) {
    // Rounded up: never "0 s" while something is still to run.
    const qint64 seconds = std::max<qint64>(1, (std::max<qint64>(0, ms) + 999) / 1000);
    if (seconds < 60)
        return QCoreApplication::translate("kvn::RunTimer", "about %1 s left").arg(seconds);
    const qint64 minutes = std::max<qint64>(1, (std::max<qint64>(0, ms) + 59999) / 60000);
    return QCoreApplication::translate("kvn::RunTimer", "about %1 min left").arg(minutes);
}

}  // namespace kvn
