#pragma once

#include "core/comforts/build_history.h"
#include "core/runner/stages.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kvn {

// Times one build run's stages from its stage markers and estimates what is left from the
// history of earlier runs. Pure: every call is given the time (milliseconds on a steady
// clock), so it can be driven by a test without waiting.
class RunTimer {
public:
    void start(qint64 nowMs);
    // A recognised stage marker. Entering a stage ends the one before; a repeated marker of
    // the current stage continues it.
    void marker(const StageMarker& marker, qint64 nowMs);
    // The run ended. Gives the stages that ran to their end with their durations: the
    // stage current at the end counts only when the run succeeded.
    BuildHistory::StageDurations finish(bool success, qint64 nowMs);

    qint64 elapsedMs(qint64 nowMs) const { return nowMs - m_startMs; }

    // The remaining stages' typical durations plus what is left of the current one, or
    // nothing while some stage still to run has no history. Never more than the lowest
    // earlier estimate plus the current stage's typical time, so the figure does not leap up.
    std::optional<qint64> remainingMs(qint64 nowMs, const BuildHistory& history);

    // "Elapsed M:SS", then ", about N min left" (or "N s") once there is an estimate.
    QString timeText(qint64 nowMs, const BuildHistory& history);

    static QString elapsedText(qint64 ms);  // "Elapsed M:SS" (minutes go past 59)
    // "about N min left", N rounded up; under a minute "about N s left", at least 1 s.
    static QString leftText(qint64 ms);

private:
    qint64 m_startMs = 0;
    QString m_current;
    qint64 m_currentStartMs = 0;
    bool m_currentSkipped = false;  // the tool reported the current stage "already done"
    QSet<QString> m_done;
    BuildHistory::StageDurations m_ran;
    std::optional<qint64> m_lowestEstimate;

    void endCurrent(qint64 nowMs);
};

}  // namespace kvn
