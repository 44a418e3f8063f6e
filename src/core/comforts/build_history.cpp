/*
 * Keeps the stage durations of recent runs and estimates from them how long a stage takes. load
 * and the callers both go through addRun, so the limit on runs and the oldest-first order hold
 * whatever a file contains.
 */
#include "core/comforts/build_history.h"

#include "core/model/paths.h"
#include "core/platform/private_files.h"
#include "core/runner/stages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace kvn {

QString BuildHistory::defaultPath() {
    return Paths::support() + QStringLiteral("/setup-build-history.json");
}

BuildHistory BuildHistory::load(const QString& path) {
    BuildHistory history;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return history;
    // Reads at most 1 << 20 = 1,048,576 bytes. JSON cut off midway does not parse, and the empty
    // document then yields no runs.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20));
    const QJsonArray runs = doc.object().value(QLatin1String("runs")).toArray();
    for (const QJsonValue& run : runs) {
        StageDurations stages;
        const QJsonObject o = run.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Only known stage names and sane durations; anything else is dropped.
            if (!stageNames().contains(it.key()) || !it.value().isDouble()) continue;
            const double ms = it.value().toDouble();
            // Accepts 0 up to, but not including, 604,800,000 ms (seven days). Checking before the
            // cast matters, since converting a huge double to qint64 is undefined.
            if (ms >= 0 && ms < 7 * 24 * 3600 * 1000.0) stages.insert(it.key(), qint64(ms));
        }
        history.addRun(stages);
    }
    return history;
}

bool BuildHistory::save(const QString& path, QString* error) const {
    QJsonArray runs;
    for (const StageDurations& stages : m_runs) {
        QJsonObject o;
        for (auto it = stages.begin(); it != stages.end(); ++it)
            o.insert(it.key(), double(it.value()));
        runs.append(o);
    }
    privateFiles::prepareFile(path);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("runs"), runs}}).toJson());
        // The result of write needs no check: QSaveFile remembers a write error and commit then
        // returns false.
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

void BuildHistory::addRun(const StageDurations& stages) {
    if (stages.isEmpty()) return;
    m_runs.append(stages);
    while (m_runs.size() > maxRuns) m_runs.removeFirst();
}

std::optional<qint64> BuildHistory::typicalMs(const QString& stage) const {
    QList<qint64> values;
    for (const StageDurations& stages : m_runs) {
        const auto it = stages.constFind(stage);
        if (it != stages.constEnd()) values.append(it.value());
    }
    if (values.isEmpty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    // Sorted values 4, 10, 20, 30 give mid 2 and (10 + 20) / 2 = 15; for three values mid is 1,
    // the middle one. Integer division drops half a millisecond.
    const qsizetype mid = values.size() / 2;
    // The median; of an even count, the mean of the two middle values.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace kvn
