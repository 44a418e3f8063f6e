/*
 * Checks the setup model without running a build: its starting values, which choices it saves and
 * reads back, how environment variables steer its start, and how its log is batched and cut. The
 * tests set up a temporary home first, then whatever variables or stored settings they need, and
 * only then build a model, because a new model's values already reflect them. Results are read
 * through the getters, through signal spies and through a separate QSettings. Tests that feed in
 * prerequisites or log lines themselves do so on a StagedModel and watch it through Model's
 * signals.
 */
#include "core/model/model.h"
#include "core/model/paths.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {
// The log's appends as they come: how many lines, and the stage while they are added.
using Batches = QList<QPair<int, qint64>>;
}  // namespace

// Qt Test runs the private slots as tests. A slot named like a test plus _data fills that test's
// table, and each QFETCH name must match a column added there.
class TestModel : public QObject {
    Q_OBJECT

    static QVariant saved(const char* key) {
        // A key that was never written gives an invalid QVariant, while a stored empty string
        // gives a valid one; callers rely on isValid() to tell the two apart.
        QSettings s("Korvane", "Korvane Setup");
        return s.value(key);
    }

private slots:
    void initialValuesWithoutSavedChoices() {
        TempHome home;
        // Unset for this test, because an inherited value such as 4 would open another page and
        // set accepted.
        ScopedEnv page("KVN_SETUP_PAGE", std::nullopt);
        Model m;
        QCOMPARE(m.step(), Step::welcome);
        QVERIFY(!m.accepted());
        QVERIFY(!m.checking());
        QVERIFY(!m.cltInstalled());
        QVERIFY(m.prereqs().isEmpty());
        QCOMPARE(m.nsp(), QString());
        QCOMPARE(m.keys(), QString());
        QCOMPARE(m.titleKeys(), QString());
        QCOMPARE(m.fonts(), QString());
        QCOMPARE(m.out(), home.path() + "/Korvane/build");
        QCOMPARE(m.renderRes(), QString());
        QVERIFY(m.log().isEmpty());
        QCOMPARE(m.state(), BuildState::idle());
        QCOMPARE(m.stageIndex(), 0);
        QVERIFY(m.stageName().isEmpty());
        QVERIFY(m.stagesDone().isEmpty());
        QVERIFY(!m.movedApp().has_value());
        // Construction writes nothing back.
        QVERIFY(!saved("out").isValid());
    }

    void savedChoicesAreRead() {
        TempHome home;
        {
            // The inner scope matters: the QSettings destructor writes the values out before the
            // model below is built and reads them.
            QSettings s("Korvane", "Korvane Setup");
            s.setValue("nsp", "/g/game.nsp");
            s.setValue("keys", "/g/prod.keys");
            s.setValue("titleKeys", "/g/title.keys");
            s.setValue("fonts", "/g/fonts");
            s.setValue("out", "");  // a saved empty folder stays empty
            s.setValue("renderRes", "2560x1440");
        }
        Model m;
        QCOMPARE(m.nsp(), QString("/g/game.nsp"));
        QCOMPARE(m.keys(), QString("/g/prod.keys"));
        QCOMPARE(m.titleKeys(), QString("/g/title.keys"));
        QCOMPARE(m.fonts(), QString("/g/fonts"));
        QCOMPARE(m.out(), QString());
        // A key never saved gives the default folder under the home; a saved empty one is kept and
        // reported as an error instead of being replaced by that default.
        QCOMPARE(m.outError(), std::optional<QString>("Choose a build folder."));
        QCOMPARE(m.renderRes(), QString("2560x1440"));
    }

    void everyAssignmentPersistsAndNotifies_data() {
        QTest::addColumn<QString>("key");
        // Each name serves both as the Qt property name and as the settings key, so the two must
        // stay identical.
        for (const char* k : {"nsp", "keys", "titleKeys", "fonts", "out", "renderRes"})
            QTest::newRow(k) << QString(k);
    }
    void everyAssignmentPersistsAndNotifies() {
        QFETCH(QString, key);
        TempHome home;
        Model m;
        const QByteArray prop = key.toLatin1();
        // An unknown property, or one without a NOTIFY signal, gives -1 here, which the next check
        // catches before the index is used.
        const int notifyIndex =
            m.metaObject()->property(m.metaObject()->indexOfProperty(prop)).notifySignalIndex();
        QVERIFY(notifyIndex >= 0);
        QSignalSpy spy(&m, m.metaObject()->method(notifyIndex));
        QSignalSpy changed(&m, &Model::changed);
        // Through the property system (the path a binding takes) and again with the same
        // value: both notify and both write.
        QVERIFY(m.setProperty(prop, "/same"));
        QVERIFY(m.setProperty(prop, "/same"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(changed.count(), 2);
        // Read with no settling step: a single assignment must be stored by the time setProperty
        // returns, unlike choices given together through setChoices.
        QCOMPARE(saved(prop).toString(), QString("/same"));
        // Empty text is stored as empty text, not removed.
        QVERIFY(m.setProperty(prop, ""));
        QVERIFY(saved(prop).isValid());
        QCOMPARE(saved(prop).toString(), QString());
        // And a new model reads it back.
        Model again;
        // For out this also shows that the saved empty text wins over the default folder.
        QCOMPARE(again.property(prop).toString(), QString());
    }

    void choicesGivenTogetherAreSavedOnceSettled_data() {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << true;
        QTest::newRow("the settings folder is a file") << false;
    }
    void choicesGivenTogetherAreSavedOnceSettled() {
        QFETCH(bool, writable);
        TempHome home;
        const QString folder = home.path() + "/.config/Korvane";
        // A plain file where the settings folder belongs stops QSettings from creating its own
        // file inside, so the model's write fails.
        if (!writable) home.file(".config/Korvane");
        Model m;
        QSignalSpy nsp(&m, &Model::nspChanged);
        QSignalSpy keys(&m, &Model::keysChanged);
        m.setChoices({{ChoiceId::nsp, "/g/game.nsp"}, {ChoiceId::keys, "/g/prod.keys"}});
        // Assigned and notified at once, as the setters do.
        QCOMPARE(nsp.count(), 1);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(m.nsp(), QString("/g/game.nsp"));
        // The write may still be under way when setChoices returns, so it is settled before the
        // unsaved set and the stored values are compared.
        m.settleChoicesSave(10000);
        const QSet<QString> unsaved = writable ? QSet<QString>{} : QSet<QString>{"nsp", "keys"};
        QCOMPARE(m.unsavedChoices(), unsaved);
        QCOMPARE(saved("nsp").toString(), writable ? QString("/g/game.nsp") : QString());
        // A later assignment comes after that write, and takes the unsaved ones with it.
        if (!writable) QVERIFY(QFile::remove(folder));
        // Only keys is assigned, yet nsp must reach the settings too when its earlier write
        // failed. The stored keys must be the new path, not /g/prod.keys from the earlier batch.
        m.setKeys("/g/other.keys");
        QVERIFY(m.unsavedChoices().isEmpty());
        QCOMPARE(saved("nsp").toString(), QString("/g/game.nsp"));
        QCOMPARE(saved("keys").toString(), QString("/g/other.keys"));
    }

    void otherFieldsAreNotPersisted() {
        TempHome home;
        Model m;
        m.setAccepted(true);
        m.setStep(Step::options);
        // Looking at allKeys() catches a write under any name, not just one for the step or the
        // acceptance.
        QSettings s("Korvane", "Korvane Setup");
        QVERIFY(s.allKeys().isEmpty());
    }

    void pageOverride_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("accepted");
        // In this table accepted is true exactly where the resulting step is above 0: opening a
        // later page directly implies acceptance, staying on Welcome does not.
        QTest::newRow("4: Build") << QByteArray("4") << 4 << true;
        QTest::newRow("0: Welcome") << QByteArray("0") << 0 << false;
        QTest::newRow("+3: Options") << QByteArray("+3") << 3 << true;
        QTest::newRow("5: Done") << QByteArray("5") << 5 << true;
        QTest::newRow("-0") << QByteArray("-0") << 0 << false;
        QTest::newRow("003") << QByteArray("003") << 3 << true;
        // Values outside 0 to 5 are dropped, not clamped: 6 gives Welcome, not Done.
        QTest::newRow("6") << QByteArray("6") << 0 << false;
        QTest::newRow("-1") << QByteArray("-1") << 0 << false;
        // Blanks are not trimmed. Common number parsers skip leading ones, so a bare call to such
        // a parser would wrongly give step 2 here.
        QTest::newRow("blank before") << QByteArray(" 2") << 0 << false;
        QTest::newRow("blank after") << QByteArray("2 ") << 0 << false;
        QTest::newRow("word") << QByteArray("build") << 0 << false;
        QTest::newRow("empty") << QByteArray("") << 0 << false;
        QTest::newRow("sign only") << QByteArray("+") << 0 << false;
        QTest::newRow("too large for 64 bits") << QByteArray("99999999999999999999") << 0 << false;
        QTest::newRow("hex") << QByteArray("0x2") << 0 << false;
        // A pattern ending in $ would let this through, since $ also matches just before a final
        // line feed. The whole value has to be the number.
        QTest::newRow("line feed after") << QByteArray("1\n") << 0 << false;
        QTest::newRow("line feed before") << QByteArray("\n1") << 0 << false;
        QTest::newRow("CR LF after") << QByteArray("3\r\n") << 0 << false;
        QTest::newRow("two lines") << QByteArray("1\n2") << 0 << false;
    }
    void pageOverride() {
        QFETCH(QByteArray, value);
        QFETCH(int, step);
        QFETCH(bool, accepted);
        TempHome home;
        ScopedEnv env("KVN_SETUP_PAGE", value);
        Model m;
        QCOMPARE(rawValue(m.step()), step);
        QCOMPARE(m.accepted(), accepted);
    }

    void autostart_data() {
        // The optional keeps a variable that is absent apart from one that is set but empty.
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<bool>("starts");
        QTest::newRow("1") << std::optional<QByteArray>("1") << true;
        // The match is on the exact text 1, stricter than the page override, where 003 counts as
        // 3.
        QTest::newRow("01") << std::optional<QByteArray>("01") << false;
        QTest::newRow("true") << std::optional<QByteArray>("true") << false;
        QTest::newRow("1 with a blank") << std::optional<QByteArray>("1 ") << false;
        QTest::newRow("empty") << std::optional<QByteArray>("") << false;
        QTest::newRow("absent") << std::optional<QByteArray>() << false;
    }
    void autostart() {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(bool, starts);
        TempHome home;
        // The build tool here is a kit that does not exist: a start still shows up, as its
        // refusal in words, on the Welcome page.
        ScopedEnv kit("KVN_SETUP_KIT", QFile::encodeName(home.path() + "/no-kit"));
        ScopedEnv env("KVN_SETUP_AUTOSTART", value);
        ScopedEnv page("KVN_SETUP_PAGE", std::nullopt);
        Model m;
        QVERIFY(m.otherBuildText().isEmpty());  // posted, not run during construction
        QSignalSpy spy(&m, &Model::otherBuildTextChanged);
        // Runs the event loop so that a posted start is delivered. In the rows that must not
        // start, this is the time in which nothing may happen.
        QTest::qWait(50);
        QCOMPARE(spy.count() > 0, starts);
        QCOMPARE(m.step(), Step::welcome);
        QCOMPARE(m.otherBuildText().startsWith("The build cannot start: no kit folder at "),
                 starts);
        // A refused start leaves the state idle rather than failed, as no run began.
        QCOMPARE(m.state(), BuildState::idle());
    }

    void appPath_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/x/build"
                               << "/x/build/Korvane.app";
        QTest::newRow("trailing slash") << "/x/build/"
                                        << "/x/build/Korvane.app";
        // With no folder the result is a relative name; adding a slash regardless would point at
        // the root of the disk.
        QTest::newRow("empty") << ""
                               << "Korvane.app";
        QTest::newRow("root") << "/"
                              << "/Korvane.app";
        // The path is joined as text: neither the tilde nor the dots are resolved.
        QTest::newRow("tilde kept") << "~/b"
                                    << "~/b/Korvane.app";
        QTest::newRow("dots kept") << "/a/../b"
                                   << "/a/../b/Korvane.app";
    }
    void appPath() {
        QFETCH(QString, out);
        QFETCH(QString, expected);
        TempHome home;
        Model m;
        m.setOut(out);
        QCOMPARE(m.appPath(), expected);
    }

    void prereqGate_data() {
        QTest::addColumn<QList<Prereq>>("list");
        QTest::addColumn<bool>("ok");
        // The third field says whether the item is present, the fourth whether it is required.
        const Prereq present{"a", "A", true, true, "", ""};
        const Prereq missingRequired{"b", "B", false, true, "", ""};
        const Prereq missingOptional{"c", "C", false, false, "", ""};
        // An empty list must not pass. A plain "no required item is missing" test would be true
        // for it, so emptiness needs its own check.
        QTest::newRow("empty") << QList<Prereq>{} << false;
        QTest::newRow("all present") << QList<Prereq>{present} << true;
        QTest::newRow("only optional missing") << QList<Prereq>{present, missingOptional} << true;
        QTest::newRow("required missing")
            << QList<Prereq>{present, missingRequired, missingOptional} << false;
    }
    void prereqGate() {
        QFETCH(QList<Prereq>, list);
        QFETCH(bool, ok);
        TempHome home;
        StagedModel m;
        m.setPrereqs(list);
        QCOMPARE(m.prereqsOK(), ok);
    }

    void logKeepsTheNewest3000AfterPassing4000() {
        TempHome home;
        StagedModel m;
        QSignalSpy appended(&m, &Model::logAppended);
        QSignalSpy trimmed(&m, &Model::logTrimmed);
        for (int i = 1; i <= 4000; ++i) m.append(QString::number(i));
        QCOMPARE(m.log().size(), 4000);
        QCOMPARE(trimmed.count(), 0);
        m.append("4001");
        QCOMPARE(m.log().size(), 3000);
        QCOMPARE(m.log().first(), QString("1002"));
        QCOMPARE(m.log().last(), QString("4001"));
        QCOMPARE(trimmed.count(), 1);
        QCOMPARE(trimmed.first().first().toInt(), 1001);
        QCOMPARE(appended.count(), 4001);
    }

    // A chunk's lines join the log in as few batches as the stages allow: the lines before a
    // marker first, with the stage as it was; then the marker and what follows, with the
    // stage it names. Every line goes in once, in order.
    void outputLinesJoinTheLogInBatchesSplitAtMarkers_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Batches>("batches");
        QTest::newRow("plain lines") << QStringList{"a", "b", "c"} << Batches{{3, 0}};
        // Lines a and b go in while the stage is still 0, giving {2, 0}; the marker moves it to 4
        // before it is added together with c, giving {2, 4}.
        QTest::newRow("a marker in the middle")
            << QStringList{"a", "b", "[4/13] toolchain: working", "c"} << Batches{{2, 0}, {2, 4}};
        // No empty batch is announced ahead of a leading marker.
        QTest::newRow("a marker first")
            << QStringList{"[1/13] preflight: working", "a"} << Batches{{2, 1}};
        QTest::newRow("markers side by side")
            << QStringList{"a", "[1/13] preflight: x", "[2/13] workspace: y"}
            << Batches{{1, 0}, {1, 1}, {1, 2}};
        QTest::newRow("a marker last")
            << QStringList{"a", "[3/13] upstream: z"} << Batches{{1, 0}, {1, 3}};
        QTest::newRow("no lines") << QStringList{} << Batches{};
    }
    void outputLinesJoinTheLogInBatchesSplitAtMarkers() {
        QFETCH(QStringList, lines);
        QFETCH(Batches, batches);
        TempHome home;
        StagedModel m;
        Batches seen;
        // Sender and receiver share a thread, so this runs inside the append and sees the stage of
        // that moment. A queued connection would see the final stage for every batch.
        connect(&m, &Model::logAppended, this, [&](int count) {
            seen.append({count, m.stageIndex()});
        });
        m.appendOutputLines(lines);
        QCOMPARE(seen, batches);
        QCOMPARE(m.log(), lines);
    }

    // A batch is announced whole (the command line writes every line of it), then the log
    // is cut to what appending its lines one at a time leaves: the log does not depend on
    // how the output came in chunks.
    void aBatchLeavesTheLogThatLinesOneByOneLeave_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("batch");
        QTest::newRow("up to the bound") << 3000 << 1000;
        QTest::newRow("one past it") << 3000 << 1001;
        QTest::newRow("past it from empty") << 0 << 5000;
        // Two lines reach 4001 and cut to 3000, 1001 more cut again, and the last 1000 end at
        // exactly 4000, where no further cut is due.
        QTest::newRow("two cuts' worth") << 3999 << 2003;
        QTest::newRow("many cuts' worth") << 3500 << 16000;
    }
    void aBatchLeavesTheLogThatLinesOneByOneLeave() {
        QFETCH(int, before);
        QFETCH(int, batch);
        TempHome home;
        StagedModel batched, single;
        QStringList lines;
        for (int i = 0; i < before + batch; ++i) lines << QString::number(i);
        // No row starts with more than 4000 lines, so this part is never cut, and the listener
        // connected below hears only the second batch.
        batched.appendOutputLines(lines.mid(0, before));
        for (const QString& line : lines) single.append(line);
        QStringList announced;
        // Takes the newest lines from the log during the signal, which works only if the cut comes
        // afterwards: of a 5000-line batch, the cut log holds just 3999.
        connect(&batched, &Model::logAppended, this,
                [&](int count) { announced << batched.log().mid(batched.log().size() - count); });
        QSignalSpy trimmed(&batched, &Model::logTrimmed);
        batched.appendOutputLines(lines.mid(before));
        QCOMPARE(announced, lines.mid(before));
        QCOMPARE(batched.log(), single.log());
        // Even the last row, worth 16 cuts line by line, may report only a single trim.
        QVERIFY(trimmed.count() <= 1);
    }
};

// The guiless main provides a QCoreApplication, enough for posted events and qWait without a
// display.
QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
