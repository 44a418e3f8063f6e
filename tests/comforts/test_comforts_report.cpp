// The free-space warnings (with an injected source) and the problem report.
#include "core/comforts/free_space.h"
#include "core/comforts/problem_report.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvn;

// Lets a whole report input be one column of a test table. It has to stand outside the namespaces
// and before the first use.
Q_DECLARE_METATYPE(kvn::ProblemReportInput)

class TestComfortsReport : public QObject {
    Q_OBJECT
private slots:
    void freeSpaceWarnings_data();
    void freeSpaceWarnings();
    void theNearestExistingFolderIsAsked();
    void withTilde_data();
    void withTilde();
    void problemReport_data();
    void problemReport();
    void reportKeepsTheLastFiftyLines();
    void reportHidesEverySpellingOfThePaths_data();
    void reportHidesEverySpellingOfThePaths();
};

// Sizes are in decimal gigabytes (1e9 bytes). The column "options" holds what buildSpaceWarning
// must say and "during" what lowSpaceWarning must say; an empty text means no warning.
void TestComfortsReport::freeSpaceWarnings_data() {
    QTest::addColumn<qint64>("bytes");  // -1: cannot be told
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("during");

    // The %1 is filled in by the rows that expect this warning, with one decimal place.
    const QString low =
        "Only %1 GB left on this disk. The build stops if the disk fills up; "
        "free some space to keep it going.";
    QTest::newRow("plenty") << qint64(400e9) << ""
                            << "";
    // The limit itself is enough: the warning starts below 25 GB.
    QTest::newRow("exactly 25 GB") << qint64(25e9) << ""
                                   << "";
    // Rounding to the nearest would give "Only 25 GB free ... needs about 25 GB", which
    // contradicts itself.
    QTest::newRow("just under 25 GB: rounded down")
        << qint64(24.99e9) << "Only 24 GB free on this disk; a build needs about 25 GB."
        << "";
    // 1.46 GB shows as 1 in whole gigabytes and as 1.4 in tenths. Both are cut, not rounded, so
    // the text does not promise more room than there is.
    QTest::newRow("under 2 GB: both")
        << qint64(1.46e9) << "Only 1 GB free on this disk; a build needs about 25 GB."
        << low.arg("1.4");
    QTest::newRow("nothing left") << qint64(0)
                                  << "Only 0 GB free on this disk; a build needs about 25 GB."
                                  << low.arg("0.0");
    // An unknown size must not be taken for a full disk.
    QTest::newRow("cannot be told: no warning") << qint64(-1) << ""
                                                << "";
}

void TestComfortsReport::freeSpaceWarnings() {
    QFETCH(qint64, bytes);
    QFETCH(QString, options);
    QFETCH(QString, during);
    // Ignores the path it is asked about and turns the table's -1 into "no answer", since the
    // column itself holds a plain number.
    const FreeSpaceSource source = [bytes](const QString&) -> std::optional<qint64> {
        if (bytes < 0) return std::nullopt;
        return bytes;
    };
    // The temporary folder is an absolute path that exists, so the question does reach the source.
    QCOMPARE(buildSpaceWarning(QDir::tempPath(), source), options);
    QCOMPARE(lowSpaceWarning(QDir::tempPath(), source), during);
}

void TestComfortsReport::theNearestExistingFolderIsAsked() {
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link. With the resolved path, the
    // comparison below holds whether or not the code resolves links.
    const QString base = QDir(dir.path()).canonicalPath();
    QStringList asked;
    // Notes each path it is asked for. One byte is below both limits, so a warning that is not
    // empty shows that the answer was used.
    const FreeSpaceSource source = [&asked](const QString& p) -> std::optional<qint64> {
        asked << p;
        return 1;
    };
    // A build folder not created yet: its nearest existing parent's volume is asked.
    QVERIFY(!buildSpaceWarning(base + "/Korvane/build/", source).isEmpty());
    QVERIFY(!lowSpaceWarning(base, source).isEmpty());
    // One question from each function. For the first, two folders at the end of the path do not
    // exist, and the search stops at base.
    QCOMPARE(asked, (QStringList{base, base}));

    // No absolute path, no question: the validation message says what is wrong.
    asked.clear();
    // An empty or relative path gives no warning, and the source must not even be called.
    QCOMPARE(buildSpaceWarning("", source), QString());
    QCOMPARE(buildSpaceWarning("relative/build", source), QString());
    QCOMPARE(asked, QStringList{});

    // The real source answers for an existing folder.
    QVERIFY(storageFreeSpace()(base).has_value());
}

// The home folder is replaced only where it is a whole leading part of the path.
void TestComfortsReport::withTilde_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("under home") << "/home/al/Korvane/build"
                                << "/home/al"
                                << "~/Korvane/build";
    // Nothing follows the home folder here, so no slash is added after the tilde.
    QTest::newRow("home itself") << "/home/al"
                                 << "/home/al"
                                 << "~";
    // The slash at the end of the home folder must neither prevent the match nor go missing from
    // the result.
    QTest::newRow("home with a slash") << "/home/al/x"
                                       << "/home/al/"
                                       << "~/x";
    // "/home/al" is a prefix of the text "/home/alice", but the match has to end at a slash or at
    // the end of the path.
    QTest::newRow("a longer name is not under home") << "/home/alice/build"
                                                     << "/home/al"
                                                     << "/home/alice/build";
    QTest::newRow("elsewhere") << "/Volumes/Fast/build"
                               << "/home/al"
                               << "/Volumes/Fast/build";
    // Every absolute path is under the root, so a tilde there would tell the reader nothing.
    QTest::newRow("home is the root: unchanged") << "/build"
                                                 << "/"
                                                 << "/build";
}

void TestComfortsReport::withTilde() {
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // The test slot has the same name and hides the function inside this class, hence the kvn:: in
    // front.
    QCOMPARE(kvn::withTilde(path, home), expected);
}

namespace {
// A failed run with something for most parts of the report. The title keys file is left unset so
// that one option reads "(none)", and the build folder lies outside the home folder so that its
// path stays whole.
ProblemReportInput sampleInput() {
    ProblemReportInput in;
    in.stageName = "toolchain";
    in.stageIndex = 4;
    in.exitStatus = 2;
    // The second line contains "error" but is only a warning, and a further error follows the real
    // first one, so the report must pick the third line. The last line names the game file by its
    // full path.
    in.lines = {"[4/13] toolchain: configuring", "warning: error is coming",
                "error: clang not found", "error: second", "see /home/al/Games/Ember.nsp"};
    in.nsp = "/home/al/Games/Ember.nsp";
    in.keys = "/home/al/keys/prod.keys";
    in.fonts = "/home/al/Fonts";
    in.out = "/Volumes/Fast/build";
    in.renderRes = "2560x1440";
    // The two flags say whether the tool was found and whether it is required. The three entries
    // cover found, missing though required, and missing but optional. CMake's last text, the
    // command to install it, does not appear in the report.
    in.prereqs = {Prereq{"python", "Python 3.11", true, true, "at /home/al/.py/bin/python3", ""},
                  Prereq{"cmake", "CMake", false, true, "", "brew install cmake"},
                  Prereq{"ninja", "Ninja", false, false, "", ""}};
    in.appVersion = "0.1.0";
    in.kitVersion = "0.4.0";
    in.osVersion = "Debian GNU/Linux 12";
    in.home = "/home/al";
    return in;
}
}  // namespace

// The expected texts are complete reports, so a change to a heading, the order or the spacing has
// to be made here as well.
void TestComfortsReport::problemReport_data() {
    QTest::addColumn<ProblemReportInput>("input");
    QTest::addColumn<QString>("expected");

    // The game and keys files are given by name alone, the fonts folder and Python's path with a
    // tilde. The last output line shows that the same hiding applies to the build's own output.
    QTest::newRow("a failed stage") << sampleInput()
                                    << QString(
                                           "Korvane Setup problem report\n\n"
                                           "Failing stage: toolchain (stage 4 of 13)\n"
                                           "Exit status: 2\n"
                                           "First error: error: clang not found\n\n"
                                           "Options\n"
                                           "  Game file: Ember.nsp\n"
                                           "  Keys file: prod.keys\n"
                                           "  Title keys file: (none)\n"
                                           "  Fonts folder: ~/Fonts\n"
                                           "  Build folder: /Volumes/Fast/build\n"
                                           "  Render resolution: 2560x1440\n\n"
                                           "Prerequisites\n"
                                           "  [ok] Python 3.11: at ~/.py/bin/python3\n"
                                           "  [missing] CMake\n"
                                           "  [optional, missing] Ninja\n\n"
                                           "Versions\n"
                                           "  Korvane Setup 0.1.0\n"
                                           "  Kit 0.4.0\n"
                                           "  System: Debian GNU/Linux 12\n\n"
                                           "Last 5 lines\n"
                                           "[4/13] toolchain: configuring\n"
                                           "warning: error is coming\n"
                                           "error: clang not found\n"
                                           "error: second\n"
                                           "see Ember.nsp\n");

    // Everything not set here keeps its default, which shows the wording for unknown values. The
    // output line tells of a failure but is not taken as an error line, so "First error" stays at
    // "(none)".
    ProblemReportInput early;
    early.exitStatus = -1;
    early.lines = {"could not start the build: No such file or directory"};
    QTest::newRow("before any stage, nothing known")
        << early
        << QString(
               "Korvane Setup problem report\n\n"
               "Failing stage: (before the first stage)\n"
               "Exit status: -1\n"
               "First error: (none)\n\n"
               "Options\n"
               "  Game file: (none)\n"
               "  Keys file: (none)\n"
               "  Title keys file: (none)\n"
               "  Fonts folder: (none)\n"
               "  Build folder: (none)\n"
               "  Render resolution: Stock (1600x900)\n\n"
               "Prerequisites\n"
               "  (not checked)\n\n"
               "Versions\n"
               "  Korvane Setup unknown\n"
               "  Kit unknown\n"
               "  System: unknown\n\n"
               "Last 1 lines\n"
               "could not start the build: No such file or directory\n");
}

void TestComfortsReport::problemReport() {
    QFETCH(ProblemReportInput, input);
    QFETCH(QString, expected);
    QCOMPARE(kvn::problemReport(input), expected);
}

// The first error is looked for in all the lines, not just in the part that is quoted.
void TestComfortsReport::reportKeepsTheLastFiftyLines() {
    ProblemReportInput in = sampleInput();
    in.lines.clear();
    in.lines << "error: the first error is early";
    // Together with the error that makes 121 lines. The last fifty are 71 to 120, so the error
    // itself is not among them.
    for (int i = 1; i <= 120; ++i) in.lines << QStringLiteral("line %1").arg(i);
    const QString report = kvn::problemReport(in);
    QVERIFY(report.contains("First error: error: the first error is early\n"));
    const QString tail = report.mid(report.indexOf("Last 50 lines\n"));
    QVERIFY(tail.startsWith("Last 50 lines\nline 71\n"));
    QVERIFY(tail.endsWith("line 120\n"));
    // One line break for the heading and fifty for the lines, so nothing else can follow them.
    QCOMPARE(tail.count(u'\n'), 51);
}

// Every spelling of the home folder and the chosen paths is hidden, wherever it stands. In
// the inputs, %R is a real folder and %L a symbolic link to it (a home reached through a
// link); %X is a folder outside it holding a game file reached through a link.
void TestComfortsReport::reportHidesEverySpellingOfThePaths_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("detail");  // a prerequisite's detail
    QTest::addColumn<QStringList>("lines");
    // These must match complete lines of the report, while the texts in "absent" may not occur
    // even as part of a line.
    QTest::addColumn<QStringList>("present");  // lines of the report
    QTest::addColumn<QStringList>("absent");   // anywhere in the report

    // The path is followed by a space or by nothing instead of a slash, and it must be replaced
    // there too.
    QTest::newRow("the disk record names the home without a slash")
        << "/home/bob"
        << ""
        << ""
        << "/home/bob/Korvane/build"
        << "77.6 GB free in /home/bob (1 GB needed)" << QStringList{"error: no room in /home/bob"}
        << QStringList{"  [ok] Disk: 77.6 GB free in ~ (1 GB needed)",
                       "First error: error: no room in ~", "  Build folder: ~/Korvane/build"}
        << QStringList{"/home/bob"};
    // The path may be written with or without the slash, whichever way the home folder was given.
    // In "/home/bob." the dot ends a sentence, so the path before it is still the home folder.
    QTest::newRow("the home given with a trailing slash")
        << "/home/bob/"
        << ""
        << ""
        << ""
        << "in /home/bob/" << QStringList{"cd /home/bob", "ls /home/bob/x", "end of /home/bob."}
        << QStringList{"  [ok] Disk: in ~/", "cd ~", "ls ~/x", "end of ~."}
        << QStringList{"/home/bob"};
    // Three near misses in one line: a longer name, the same text further down another path, and a
    // name that goes on after a dot. Only the last path is the home folder itself.
    QTest::newRow("a path the home is a prefix of is another user's")
        << "/home/al"
        << ""
        << ""
        << ""
        << "" << QStringList{"see /home/alice/x and /mnt/home/al/y and /home/al.old and /home/al"}
        << QStringList{"see /home/alice/x and /mnt/home/al/y and /home/al.old and ~"}
        << QStringList{};
    // The home and the keys file are given through the link, while the output and the build folder
    // use the resolved path. The keys file must become its bare name rather than
    // "~/keys/prod.keys", which is what the absent "/keys/" checks.
    QTest::newRow("a home reached through a link: both spellings")
        << "%L"
        << "%L/keys/prod.keys"
        << ""
        << "%R/Korvane/build"
        << "free in %R"
        << QStringList{"error: cannot read %R/keys/prod.keys", "reading %L/keys/prod.keys",
                       "writing %R/Korvane/build/x"}
        << QStringList{"First error: error: cannot read prod.keys", "reading prod.keys",
                       "writing ~/Korvane/build/x", "  Build folder: ~/Korvane/build",
                       "  [ok] Disk: free in ~"}
        << QStringList{"%R", "%L", "/keys/"};
    // Combines the trailing slash with the link: the slash must not keep the home folder from
    // being resolved.
    QTest::newRow("a linked home given with a slash, lines as it resolves")
        << "%L/"
        << ""
        << ""
        << ""
        << "" << QStringList{"error: %R/Korvane/kit is missing"}
        << QStringList{"First error: error: ~/Korvane/kit is missing"} << QStringList{"%R", "%L"};
    // The output names the link's target, but the report shows the name the user chose, game.nsp
    // and not real.nsp. A suffix such as ".part" stays behind the replaced path.
    QTest::newRow("a game file reached through a link, outside the home")
        << "/home/bob"
        << ""
        << "%X/dumps/game.nsp"
        << ""
        << "" << QStringList{"error: bad header in %X/store/real.nsp", "%X/dumps/game.nsp.part"}
        << QStringList{"First error: error: bad header in game.nsp", "game.nsp.part",
                       "  Game file: game.nsp"}
        << QStringList{"%X"};
    // An escape character or a line break is written out as visible text, so a detail cannot
    // colour the report or split its own line. The home folder right before the line break is
    // still found.
    QTest::newRow("a detail's control characters are shown")
        << "/home/bob"
        << ""
        << ""
        << ""
        << "red \x1b[31m in /home/bob\nnext" << QStringList{}
        << QStringList{"  [ok] Disk: red \\x1b[31m in ~\\nnext"} << QStringList{"\x1b"};
    // In the replacement text of a regular expression, \1 stands for a captured group. The file
    // name has to be put in literally, backslash and all.
    QTest::newRow("a file name that reads like a back-reference")
        << "/home/bob"
        << "/k/a\\1$0.keys"
        << ""
        << ""
        << "" << QStringList{"open /k/a\\1$0.keys"} << QStringList{"open a\\1$0.keys"}
        << QStringList{"/k/"};
}

// Builds the real folders and links first, because a link can be resolved only if what it points
// to exists. Then it fills the placeholders in the inputs and in the expected texts alike.
void TestComfortsReport::reportHidesEverySpellingOfThePaths() {
    QFETCH(QString, home);
    QFETCH(QString, keys);
    QFETCH(QString, nsp);
    QFETCH(QString, out);
    QFETCH(QString, detail);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    QTemporaryDir dir;
    // Resolved, so that %R is the spelling that resolving %L leads to, even where the temporary
    // folder is itself behind a link.
    const QString base = QDir(dir.path()).canonicalPath();
    const QString real = base + "/real-home";
    const QString link = base + "/home-link";
    const QString elsewhere = base + "/elsewhere";
    QVERIFY(QDir().mkpath(real + "/keys"));
    QVERIFY(QDir().mkpath(real + "/Korvane/build"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(QDir().mkpath(elsewhere + "/store"));
    QVERIFY(QDir().mkpath(elsewhere + "/dumps"));
    // Opening for writing creates the empty file, and the temporary object closes it at the end of
    // the statement.
    QFile(real + "/keys/prod.keys").open(QIODevice::WriteOnly);
    QFile(elsewhere + "/store/real.nsp").open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(elsewhere + "/store/real.nsp", elsewhere + "/dumps/game.nsp"));
    // Takes its text by value, as replace() changes the string in place and the table's own values
    // are constant.
    const auto fill = [&](QString s) {
        return s.replace("%R", real).replace("%L", link).replace("%X", elsewhere);
    };

    ProblemReportInput in;
    in.home = fill(home);
    in.keys = fill(keys);
    in.nsp = fill(nsp);
    in.out = fill(out);
    for (const QString& line : lines) in.lines << fill(line);
    // Found and required, so the report has an "[ok] Disk" line in which the detail can be
    // checked.
    in.prereqs = {Prereq{"disk", "Disk", true, true, fill(detail), ""}};
    const QString report = kvn::problemReport(in);
    const QStringList reportLines = report.split('\n');
    // Looks the text up in the list of lines, so it has to equal a whole line. On failure the
    // message shows the complete report.
    for (const QString& line : present)
        QVERIFY2(reportLines.contains(fill(line)), qPrintable(fill(line) + "\n---\n" + report));
    // Searches the undivided report, so a path left in any section is found.
    for (const QString& part : absent)
        QVERIFY2(!report.contains(fill(part)), qPrintable(fill(part) + "\n---\n" + report));
}

// The report and the warnings are plain text, so no window system is needed.
QTEST_GUILESS_MAIN(TestComfortsReport)
#include "test_comforts_report.moc"
