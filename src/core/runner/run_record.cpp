#include "core/runner/run_record.h"

#include "core/model/paths.h"
#include "core/platform/atomic_file.h"
#include "core/platform/process.h"
#include "core/platform/process_identity.h"
#include "core/runner/stages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kvn {

namespace {

constexpr qint64 kMaxRecordBytes = 64 * 1024;

struct OutcomeName {
    RunRecord::Outcome outcome;
    const char* word;
};
constexpr OutcomeName kOutcomes[] = {
    {RunRecord::Outcome::none, "none"},
    {RunRecord::Outcome::finished, "finished"},
    {RunRecord::Outcome::dryRunFinished, "dry run finished"},
    {RunRecord::Outcome::failed, "failed"},
    {RunRecord::Outcome::cancelled, "cancelled"},
    {RunRecord::Outcome::signalled, "stopped by signal"},
};

// Process start times exceed what a JSON number keeps exactly on some systems: as text.
QJsonValue optionalNumber(const std::optional<quint64>& v) {
    return v ? QJsonValue(QString::number(*v)) : QJsonValue(QJsonValue::Null);
}
bool readOptionalNumber(const QJsonValue& v, std::optional<quint64>* out) {
    if (v.isNull()) {
        out->reset();
        return true;
    }
    if (!v.isString()) return false;
    bool ok = false;
    *out = v.toString().toULongLong(&ok);
    return ok;
}

}  // namespace

QString RunRecord::defaultPath() {
    return Paths::support() + QStringLiteral("/setup-build-run.json");
}

QString RunRecord::outcomeWord(Outcome outcome) {
    for (const OutcomeName& o : kOutcomes)
        if (o.outcome == outcome) return QString::fromLatin1(o.word);
    return {};
}

QByteArray RunRecord::toJson() const {
    const auto orNull = [](const auto& v) {
        return v ? QJsonValue(qint64(*v)) : QJsonValue(QJsonValue::Null);
    };
    const QJsonObject doc{
        {"started", started},
        {"frontEnd", frontEnd},
        {"pid", qint64(pid)},
        {"pidStart", optionalNumber(pidStart)},
        {"group", qint64(group)},
        {"groupStart", optionalNumber(groupStart)},
        {"buildFolder", buildFolder},
        {"dryRun", dryRun},
        {"stageIndex", stageIndex},
        {"stageName", stageName},
        {"stagesDone", QJsonArray::fromStringList(stagesDone)},
        {"state", running ? QStringLiteral("running") : QStringLiteral("ended")},
        {"outcome", running ? QJsonValue(QJsonValue::Null) : QJsonValue(outcomeWord(outcome))},
        {"exitStatus", orNull(exitStatus)},
        {"signal", orNull(signal)},
        {"ended", ended},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

std::optional<RunRecord> RunRecord::fromJson(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto isText = [&](const char* key) { return o.value(QLatin1String(key)).isString(); };
    const auto isNumber = [&](const char* key) { return o.value(QLatin1String(key)).isDouble(); };
    for (const char* key : {"started", "frontEnd", "buildFolder", "stageName", "state", "ended"})
        if (!isText(key)) return std::nullopt;
    for (const char* key : {"pid", "group", "stageIndex"})
        if (!isNumber(key)) return std::nullopt;
    if (!o.value(QLatin1String("dryRun")).isBool() ||
        !o.value(QLatin1String("stagesDone")).isArray())
        return std::nullopt;

    RunRecord r;
    r.started = o.value(QLatin1String("started")).toString();
    r.frontEnd = o.value(QLatin1String("frontEnd")).toString();
    r.pid = pid_t(o.value(QLatin1String("pid")).toInteger());
    r.group = pid_t(o.value(QLatin1String("group")).toInteger());
    if (!readOptionalNumber(o.value(QLatin1String("pidStart")), &r.pidStart) ||
        !readOptionalNumber(o.value(QLatin1String("groupStart")), &r.groupStart))
        return std::nullopt;
    r.buildFolder = o.value(QLatin1String("buildFolder")).toString();
    r.dryRun = o.value(QLatin1String("dryRun")).toBool();
    r.stageIndex = o.value(QLatin1String("stageIndex")).toInteger();
    r.stageName = o.value(QLatin1String("stageName")).toString();
    for (const QJsonValue& v : o.value(QLatin1String("stagesDone")).toArray()) {
        if (!v.isString()) return std::nullopt;
        r.stagesDone.append(v.toString());
    }
    const QString state = o.value(QLatin1String("state")).toString();
    if (state != QLatin1String("running") && state != QLatin1String("ended")) return std::nullopt;
    r.running = state == QLatin1String("running");
    if (!r.running) {
        const QString word = o.value(QLatin1String("outcome")).toString();
        bool known = false;
        for (const OutcomeName& n : kOutcomes) {
            if (word == QLatin1String(n.word)) {
                r.outcome = n.outcome;
                known = true;
            }
        }
        if (!known) return std::nullopt;
    }
    const QJsonValue exit = o.value(QLatin1String("exitStatus"));
    if (exit.isDouble()) r.exitStatus = qint32(exit.toInteger());
    const QJsonValue sig = o.value(QLatin1String("signal"));
    if (sig.isDouble()) r.signal = int(sig.toInteger());
    r.ended = o.value(QLatin1String("ended")).toString();
    return r;
}

std::optional<RunRecord> RunRecord::read(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes) {
        char buffer[4096];
        qint64 n;
        while ((n = proc::readSome(fd, buffer, sizeof buffer)) > 0 &&
               bytes.size() <= kMaxRecordBytes)
            bytes.append(buffer, n);
    }
    ::close(fd);
    if (bytes.isEmpty()) return std::nullopt;
    return fromJson(bytes);
}

bool RunRecord::write(const QString& path, QString* error) const {
    return replaceFile(path, toJson(), error);
}

QString RunRecord::outcomeText() const {
    switch (outcome) {
    case Outcome::failed:
        return QStringLiteral("failed (exit ") + QString::number(exitStatus.value_or(-1)) +
               QLatin1Char(')');
    case Outcome::signalled:
        return QStringLiteral("stopped by signal ") + QString::number(signal.value_or(0));
    default: return outcomeWord(outcome);
    }
}

QString RunRecord::stageText() const {
    if (stageName.isEmpty()) return QStringLiteral("starting");
    return QStringLiteral("stage ") + QString::number(stageIndex) + QStringLiteral(" of ") +
           QString::number(kStageCount) + QStringLiteral(": ") + stageName;
}

QString RunRecord::startedClock() const {
    QDateTime t = QDateTime::fromString(started.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return started;
    t.setTimeZone(QTimeZone::utc());
    return t.toLocalTime().toString(QStringLiteral("HH:mm"));
}

bool RunRecord::frontEndAlive() const { return proc::isSameProcess(pid, pidStart); }

bool RunRecord::groupAlive() const { return proc::groupExists(group); }

bool RunRecord::groupIsThisRuns() const {
    if (group <= 0 || !proc::groupExists(group)) return false;
    const std::optional<quint64> leader = proc::startTime(group);
    // The leader has gone and its group lives on: still ours. A leader that is there but
    // cannot be read cannot be vouched for.
    if (!leader) return !proc::isSameProcess(group, std::nullopt);
    return groupStart && leader == groupStart && ::getpgid(group) == group;
}

}  // namespace kvn
