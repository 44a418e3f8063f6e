#include "core/comforts/problem_report.h"

#include "core/model/path_text.h"
#include "core/prereqs/visible_text.h"

#include <QFileInfo>
#include <QRegularExpression>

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

// A path, and what it resolves to when that differs (and the path exists).
QStringList spellings(const QString& path) {
    QStringList all;
    const QString given = withoutTrailingSlash(path);
    if (given.size() <= 1) return all;  // nothing, or the root: not a path to hide
    all << given;
    const QString real = QFileInfo(given).canonicalFilePath();
    if (real.size() > 1 && real != given) all << real;
    return all;
}

// What in the report's text stands for a path the user would not publish, and what it
// becomes: the game files their file names, the chosen folders and the home folder as the
// options show them.
class Scrubber {
public:
    explicit Scrubber(const ProblemReportInput& in) {
        for (const QString* file : {&in.nsp, &in.keys, &in.titleKeys})
            for (const QString& s : spellings(*file)) add(s, QFileInfo(*file).fileName(), false);
        for (const QString* dir : {&in.fonts, &in.out})
            for (const QString& s : spellings(*dir)) add(s, withTilde(*dir, in.home), true);
        for (const QString& s : spellings(in.home)) add(s, QStringLiteral("~"), true);
        // The longest first, so that a chosen path is not cut by the home folder it lies in.
        std::stable_sort(m_rules.begin(), m_rules.end(), [](const Rule& a, const Rule& b) {
            return a.path.size() > b.path.size();
        });
    }

    QString operator()(QString text) const {
        for (const Rule& rule : m_rules) {
            // By hand rather than QString::replace, which would read "\\1" in a file name as
            // a back-reference.
            QString out;
            qsizetype at = 0;
            for (auto it = rule.pattern.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                out += QStringView(text).mid(at, m.capturedStart() - at);
                out += rule.replacement;
                at = m.capturedEnd();
            }
            out += QStringView(text).mid(at);
            text = out;
        }
        return text;
    }

private:
    struct Rule {
        QString path;
        QRegularExpression pattern;
        QString replacement;
    };
    // A path stands in the text only where it starts a name: "/home/al" is not the end of
    // "/mnt/home/al". A folder (`wholeName`) must also end one: "/home/al" is not the start
    // of "/home/alice"; a full stop ends a sentence, not a name, when a space or the end of
    // the text follows it. A game file's name hides whatever follows it ("prod.keys.bak").
    void add(const QString& path, const QString& replacement, bool wholeName) {
        // A backslash too: a line feed shown as "\n" ends the name before it.
        static const QString separator = QStringLiteral("[\\s/\\\\\"'`:;,()<>\\[\\]{}|=]");
        QString pattern =
            QStringLiteral("(?<=^|%1)").arg(separator) + QRegularExpression::escape(path);
        if (wholeName) pattern += QStringLiteral("(?=$|%1|\\.(?:$|\\s))").arg(separator);
        m_rules.append({path, QRegularExpression(pattern), replacement});
    }
    QList<Rule> m_rules;
};

}  // namespace

QString withTilde(const QString& path, const QString& home) {
    const QString h = withoutTrailingSlash(home);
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
            firstError = line;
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
                                visibleText(p.title, LineFeeds::shown));
        // The kit's texts as the page shows them: pasted into a terminal, they act on nothing.
        if (!p.detail.isEmpty())
            line += QStringLiteral(": ") + visibleText(p.detail, LineFeeds::shown);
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
    for (qsizetype i = from; i < in.lines.size(); ++i) r << in.lines[i];
    // Scrubbed as a whole: no part of it (a title, a stage name) can carry a path out.
    return Scrubber(in)(r.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

}  // namespace kvn
