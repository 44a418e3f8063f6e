/*
 * Pins down which output lines count as stage markers, written "[index/total] name: message", and
 * what they do to a Model. One test hands single lines to parseStageMarker and compares the index,
 * name and alreadyDone it reports. Another feeds a sequence of lines to one Model, where order
 * matters, because a marker also completes the stage named by the marker before it. The tables
 * follow the Qt Test pattern: a _data slot fills the rows, and the slot it is named after runs
 * once for each row.
 */
#include "core/model/model.h"
#include "core/runner/stages.h"
#include "support/test_support.h"

#include <QtTest>

#include <limits>

using namespace kvn;
using namespace kvn::test;

class TestStages : public QObject {
    Q_OBJECT
private slots:
    void theThirteenStagesInOrder() {
        QCOMPARE(stageNames(), QStringList({"preflight", "workspace", "upstream", "toolchain",
                                            "import", "control", "lift", "shaders", "runtime",
                                            "build", "fonts", "data", "app"}));
    }

    void recognisesMarkers_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alreadyDone");
        // The values must be streamed in the order of the columns above and with exactly their
        // types, which is why the index is a qint64 and not an int.
        const auto yes = [](const char* tag, const QString& line, qint64 index, const char* name,
                            bool done = false) {
            QTest::newRow(tag) << line << true << index << QString(name) << done;
        };
        // The last three values are fillers: when no marker is expected, the test returns before
        // it compares them.
        const auto no = [](const char* tag, const QString& line) {
            QTest::newRow(tag) << line << false << qint64(0) << QString() << false;
        };
        yes("plain", "[4/13] toolchain: configuring", 4, "toolchain");
        yes("already done", "[1/13] preflight: already done", 1, "preflight", true);
        // The phrase counts in the middle of the message too, but its case matters, as the row
        // "wrong case of the phrase" shows.
        yes("already done mid-message", "[5/13] import: was already done here", 5, "import", true);
        yes("already done, CR", "[1/13] preflight: already done\r", 1, "preflight", true);
        yes("message ends with CR", "[4/13] toolchain: configuring\r", 4, "toolchain");
        // Empty pieces are dropped before the pieces are counted, so "3//13" still gives two, 3
        // and 13. The same rule leaves "[3/]" with one piece, which is refused further down.
        yes("empty piece dropped", "[3//13] upstream: x", 3, "upstream");
        yes("empty pieces at both ends", "[/3/13/] upstream: x", 3, "upstream");
        yes("no blank before the name", "[3/13]upstream: x", 3, "upstream");
        yes("plus sign", "[+3/13] upstream: x", 3, "upstream");
        // The index is taken as written and not checked against the name: upstream is third in the
        // list, yet 7 is accepted.
        yes("index is not the position", "[7/13] upstream: x", 7, "upstream");
        yes("total not read", "[3/many] upstream: x", 3, "upstream");
        yes("negative index", "[-1/13] app: x", -1, "app");
        // Both ends of the qint64 range are still read. The rows "index too large" and "index too
        // small" go one step beyond them and must be refused, not wrapped.
        yes("largest index", "[9223372036854775807/13] app: x", std::numeric_limits<qint64>::max(),
            "app");
        yes("smallest index", "[-9223372036854775808/13] app: x",
            std::numeric_limits<qint64>::min(), "app");
        yes("tab and blanks trimmed", "[5/13] \t import: x", 5, "import");
        // Blanks outside ASCII are trimmed as well, but a CR in the same place is not: see "CR
        // before the name".
        yes("no-break space trimmed", QString("[5/13]") + QChar(0x00A0) + "import: x", 5, "import");
        yes("em space trimmed", QString("[5/13]") + QChar(0x2003) + "import: x", 5, "import");
        yes("empty message", "[6/13] control:", 6, "control");
        yes("first bracket decides", "[8/13] shaders: [9/13] runtime: x", 8, "shaders");
        yes("wrong case of the phrase", "[5/13] import: Already Done", 5, "import", false);

        no("ordinary line", "an ordinary line");
        no("empty line", "");
        no("leading blanks", "  [3/13] upstream: x");
        no("name differs in case", "[3/13] Upstream: x");
        no("no colon", "[3/13] upstream - x");
        no("three pieces", "[3/13/9] upstream: x");
        no("one piece", "[3] upstream: x");
        no("one piece and a slash", "[3/] upstream: x");
        no("index is a word", "[x/13] upstream: x");
        no("blank inside the index", "[ 3/13] upstream: x");
        // Blanks are dropped in front of the name but not after it, so this one keeps the name
        // from matching upstream.
        no("blank before the colon", "[3/13] upstream : x");
        no("index too large", "[9223372036854775808/13] app: x");
        no("index too small", "[-9223372036854775809/13] app: x");
        no("two signs", "[++3/13] upstream: x");
        no("sign only", "[+/13] upstream: x");
        // U+0663 is a decimal digit to Unicode, so a check for digits in general would let it
        // through; the index takes ASCII digits.
        no("non-ASCII digit", QString("[") + QChar(0x0663) + "/13] upstream: x");
        no("no closing bracket", "[3/13 upstream: x");
        no("empty brackets", "[] upstream: x");
        no("unknown stage", "[3/13] download: x");
        no("empty name", "[3/13] : x");
        no("CR before the name", "[3/13]\rupstream: x");
        no("the build start message", "Building in /tmp/out");
        no("the cancel message",
           "Cancelling... finished stages are kept; Resume continues from here.");
    }
    void recognisesMarkers() {
        QFETCH(QString, line);
        QFETCH(bool, marker);
        QFETCH(qint64, index);
        QFETCH(QString, name);
        QFETCH(bool, alreadyDone);
        const std::optional<StageMarker> m = parseStageMarker(line);
        QCOMPARE(m.has_value(), marker);
        // QCOMPARE leaves the function when it fails, so past this line the optional holds a value
        // and may be dereferenced.
        if (!marker) return;
        QCOMPARE(m->index, index);
        QCOMPARE(m->name, name);
        QCOMPARE(m->alreadyDone, alreadyDone);
    }

    void effectsOnTheModel_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("done");
        QTest::newRow("a run's first markers")
            << QStringList{"[1/13] preflight: already done", "[2/13] workspace: ready",
                           "[3/13] upstream: fetching", "an ordinary line"}
            << qint64(3) << "upstream" << QStringList{"preflight", "workspace"};
        // The second marker completes the stage of the first although both name toolchain, so the
        // current stage can be in the done set as well.
        QTest::newRow("second marker of the current stage")
            << QStringList{"[4/13] toolchain: step 1", "[4/13] toolchain: step 2"} << qint64(4)
            << "toolchain" << QStringList{"toolchain"};
        // Index 0 and an empty name are what a model reports before its first marker.
        QTest::newRow("ordinary lines change nothing")
            << QStringList{"hello", "  [3/13] upstream: x", "[3/13] upstream : x"} << qint64(0)
            << QString() << QStringList{};
        QStringList all;
        // Markers count from 1 and the list from 0: i = 0 gives "[1/13] preflight: working".
        for (int i = 0; i < 13; ++i)
            all << QString("[%1/13] %2: working").arg(i + 1).arg(stageNames()[i]);
        // Thirteen markers complete twelve stages, since no marker follows app to complete it;
        // progress stays at 12/13.
        QTest::newRow("the last stage is not done by its own marker")
            << all << qint64(13) << "app" << (stageNames().mid(0, 12));
        // An "already done" marker completes its own stage at once, which takes progress to 13/13
        // = 1.0. The CR at the end must not hide the phrase.
        QTest::newRow("the last stage already done")
            << (all.mid(0, 12) << "[13/13] app: already done\r") << qint64(13) << "app"
            << stageNames();
        QTest::newRow("skipped stages come back as already done")
            << QStringList{"[1/13] preflight: already done", "[2/13] workspace: already done",
                           "[3/13] upstream: resuming"}
            << qint64(3) << "upstream" << QStringList{"preflight", "workspace"};
        // Only import is done: the four stages before it had no marker and are not filled in from
        // its index 5.
        QTest::newRow("negative index") << QStringList{"[5/13] import: x", "[-1/13] app: x"}
                                        << qint64(-1) << "app" << QStringList{"import"};
    }
    void effectsOnTheModel() {
        QFETCH(QStringList, lines);
        QFETCH(qint64, index);
        QFETCH(QString, name);
        QFETCH(QStringList, done);
        TempHome home;
        Model model;
        for (const QString& line : lines) model.parseStage(line);
        QCOMPARE(model.stageIndex(), index);
        QCOMPARE(model.stageName(), name);
        QCOMPARE(model.stagesDone(), QSet<QString>(done.cbegin(), done.cend()));
        // The size comes from the list, not from the set, so a row must not name a stage twice:
        // the set would shrink but the expected fraction would not.
        QCOMPARE(model.progress(), done.size() / 13.0);
    }
};

QTEST_GUILESS_MAIN(TestStages)
#include "test_stages.moc"
