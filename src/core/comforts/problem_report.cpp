#include "core/comforts/problem_report.h"

#include <QFileInfo>

#include <algorithm>

namespace kvn {

namespace {

constexpr qsizetype lastLinesShown = 50;

QString fileNameOnly(const QString& path) {
    return path.isEmpty() ? QStringLiteral("(none)") : QFileInfo(path).fileName();
}

QString folder(const QString& path, const QString& home) {
    return path.isEmpty() ? QStringLiteral("(none)") : withTilde(path, home);
}

QString orUnknown(const QString& s) { return s.isEmpty() ? QStringLiteral("unknown") : s; }

// Free text (output lines, prerequisite details) may quote the game files' paths or the
// home folder: the game files become their file names and the home folder "~", as above.
QString scrubbed(QString text, const ProblemReportInput& in) {
    for (const QString* path : {&in.nsp, &in.keys, &in.titleKeys})
        if (!path->isEmpty()) text.replace(*path, QFileInfo(*path).fileName());
    QString h = in.home;
    while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
    if (h.size() > 1) text.replace(h + QLatin1Char('/'), QStringLiteral("~/"));
    return text;
}

}  // namespace

QString withTilde(const QString& path, const QString& home) {
    QString h = home;
    while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
    if (h.isEmpty() || h == QLatin1String("/")) return path;
    if (path == h) return QStringLiteral("~");
    if (path.startsWith(h + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(h.size());
    return path;
}

QString problemReport(const ProblemReportInput& in) {
    QStringList r;
    r << QStringLiteral("Korvane Setup problem report") << QString();
    r << QStringLiteral("Failing stage: ") +
             (in.stageName.isEmpty()
                  ? QStringLiteral("(before the first stage)")
                  : QStringLiteral("%1 (stage %2 of 13)").arg(in.stageName).arg(in.stageIndex));
    r << QStringLiteral("Exit status: %1").arg(in.exitStatus);
    QString firstError = QStringLiteral("(none)");
    for (const QString& line : in.lines) {
        if (line.startsWith(QLatin1String("error"))) {
            firstError = scrubbed(line, in);
            break;
        }
    }
    r << QStringLiteral("First error: ") + firstError << QString();

    r << QStringLiteral("Options");
    r << QStringLiteral("  Game file: ") + fileNameOnly(in.nsp);
    r << QStringLiteral("  Keys file: ") + fileNameOnly(in.keys);
    r << QStringLiteral("  Title keys file: ") + fileNameOnly(in.titleKeys);
    r << QStringLiteral("  Fonts folder: ") + folder(in.fonts, in.home);
    r << QStringLiteral("  Build folder: ") + folder(in.out, in.home);
    r << QStringLiteral("  Render resolution: ") +
             (in.renderRes.isEmpty() ? QStringLiteral("Stock (1600x900)") : in.renderRes);
    r << QString();

    r << QStringLiteral("Prerequisites");
    if (in.prereqs.isEmpty()) r << QStringLiteral("  (not checked)");
    for (const Prereq& p : in.prereqs) {
        QString line = QStringLiteral("  [%1] %2")
                           .arg(p.ok         ? QStringLiteral("ok")
                                : p.required ? QStringLiteral("missing")
                                             : QStringLiteral("optional, missing"),
                                p.title);
        if (!p.detail.isEmpty()) line += QStringLiteral(": ") + scrubbed(p.detail, in);
        r << line;
    }
    r << QString();

    r << QStringLiteral("Versions");
    r << QStringLiteral("  Korvane Setup ") + orUnknown(in.appVersion);
    r << QStringLiteral("  Kit ") + orUnknown(in.kitVersion);
    r << QStringLiteral("  System: ") + orUnknown(in.osVersion);
    r << QString();

    const qsizetype from = std::max<qsizetype>(0, in.lines.size() - lastLinesShown);
    r << QStringLiteral("Last %1 lines").arg(in.lines.size() - from);
    for (qsizetype i = from; i < in.lines.size(); ++i) r << scrubbed(in.lines[i], in);
    return r.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace kvn
