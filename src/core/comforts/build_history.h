#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kvn {

// How long each stage took in earlier runs, kept in a small JSON file beside the build
// log. A run contributes only the stages that ran to their end: a stage the tool reported
// "already done" took no time, and the stage a failed or cancelled run stopped in is not
// finished.
class BuildHistory {
public:
    using StageDurations = QMap<QString, qint64>;  // stage name -> milliseconds

    static constexpr int maxRuns = 10;  // older runs say little about this machine today

    // home/Korvane/setup-build-history.json
    static QString defaultPath();

    // A missing, unreadable or malformed file gives an empty history (it is only a hint).
    static BuildHistory load(const QString& path);
    // Writes atomically: on any failure (a full disk) the old file stays as it was. False
    // with a description when the file cannot be written.
    bool save(const QString& path, QString* error = nullptr) const;

    // Adds one run (nothing when it has no stages), dropping the oldest beyond maxRuns.
    void addRun(const StageDurations& stages);

    // The median duration of a stage over the runs that have it; nothing when none has.
    std::optional<qint64> typicalMs(const QString& stage) const;

    bool isEmpty() const { return m_runs.isEmpty(); }
    const QList<StageDurations>& runs() const { return m_runs; }

private:
    QList<StageDurations> m_runs;  // oldest first
};

}  // namespace kvn
