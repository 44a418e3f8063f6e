// What a build run asks of the desktop (through the recording fake), and the commands the
// macOS comforts run.
#include "core/comforts/mac_commands.h"
#include "core/comforts/run_comforts.h"
#include "recording_comforts.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kvn;

// Lets a RunEnd be stored in a test table's column and fetched from it. It has to stand outside
// the namespaces and before the first use.
Q_DECLARE_METATYPE(kvn::RunEnd)

class TestComfortsDesktop : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs a test with the slot of the same name ending in _data and runs the test once
    // for each row that slot adds.
    void aRunHoldsAwakeAndShowsProgressUntilItEnds_data();
    void aRunHoldsAwakeAndShowsProgressUntilItEnds();
    void eventsOutsideARunAskNothing();
    void goingAwayDuringARunReleasesTheHold();
    void theFakeRelaysActivation();
    void caffeinateArguments_data();
    void caffeinateArguments();
    void notificationScriptQuotesItsTexts_data();
    void notificationScriptQuotesItsTexts();
};

// The values of a row must come in the order of the columns and with their types. The expected
// notification is the text the fake records, "notify title | body", not the bare message.
void TestComfortsDesktop::aRunHoldsAwakeAndShowsProgressUntilItEnds_data() {
    QTest::addColumn<RunEnd>("end");
    QTest::addColumn<qint32>("status");
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<QString>("notification");  // empty: none

    QTest::newRow("finished in the background")
        << RunEnd::finished << 0 << false
        << "notify Korvane is built | Korvane.app is ready in your build folder.";
    QTest::newRow("failed in the background: the status is named")
        << RunEnd::failed << 2 << false
        << "notify The build stopped | Exit status 2. The last lines on the Build page say why.";
    // The status -2 must not show up in the text: a cancelled run is told apart by its RunEnd, and
    // its status is not quoted.
    QTest::newRow("cancelled in the background")
        << RunEnd::cancelled << -2 << false
        << "notify The build was cancelled | Resume from the Build page; finished stages are kept.";
    QTest::newRow("finished in front of the user: no notification")
        << RunEnd::finished << 0 << true << "";
    QTest::newRow("failed in front of the user: no notification")
        << RunEnd::failed << 1 << true << "";
}

// Compares the complete list of calls, so an extra call or another order fails too. The start
// gives the hold and "progress 0", the end gives the release, "progress none" and then the
// notification, if there is one.
void TestComfortsDesktop::aRunHoldsAwakeAndShowsProgressUntilItEnds() {
    QFETCH(RunEnd, end);
    QFETCH(qint32, status);
    QFETCH(bool, windowActive);
    QFETCH(QString, notification);
    RecordingComforts desktop;
    RunComforts run(desktop);
    run.runStarted(4242);
    run.progressChanged(3.0 / 13);
    run.progressChanged(1.5);  // out of range is clamped
    run.runEnded(end, status, windowActive);
    // The fraction is formatted here just as the fake formats it, so 3/13 is cut to the same
    // digits (0.230769) on both sides. The 1.5 must arrive as 1.
    QStringList expected{"keepAwake Building Korvane 4242",
                         "progress 0",
                         QStringLiteral("progress %1").arg(3.0 / 13),
                         "progress 1",
                         "releaseAwake",
                         "progress none"};
    if (!notification.isEmpty()) expected << notification;
    QCOMPARE(desktop.calls, expected);
    QVERIFY(!run.runOn());
}

// RunComforts has to remember whether a run is on: progress or an end without a start must not
// reach the desktop at all.
void TestComfortsDesktop::eventsOutsideARunAskNothing() {
    RecordingComforts desktop;
    RunComforts run(desktop);
    run.progressChanged(0.5);
    run.runEnded(RunEnd::failed, 1, false);
    QCOMPARE(desktop.calls, QStringList{});

    // A second end (say, the exit and a late cancel) releases and notifies once.
    run.runStarted(1);
    run.runEnded(RunEnd::finished, 0, false);
    run.runEnded(RunEnd::finished, 0, false);
    // count() matches whole entries, while filter() finds the word inside an entry, as the
    // notification's entry also carries its texts.
    QCOMPARE(desktop.calls.count("releaseAwake"), 1);
    QCOMPARE(desktop.calls.filter("notify").size(), 1);

    // A start without an end between never holds twice.
    desktop.calls.clear();
    run.runStarted(1);
    run.runStarted(2);
    // Checks the balance, not the way it is reached: taking a second hold after releasing the
    // first (2 - 1) passes, and so does keeping the first (1 - 0).
    QCOMPARE(desktop.calls.filter("keepAwake").size() - desktop.calls.count("releaseAwake"), 1);
}

// The inner block destroys the RunComforts while the desktop it refers to is still alive. The
// first two calls, the hold and "progress 0", are skipped, and no notification may follow the
// release.
void TestComfortsDesktop::goingAwayDuringARunReleasesTheHold() {
    RecordingComforts desktop;
    {
        RunComforts run(desktop);
        run.runStarted(7);
    }
    QCOMPARE(desktop.calls.mid(2), (QStringList{"releaseAwake", "progress none"}));
}

void TestComfortsDesktop::theFakeRelaysActivation() {
    RecordingComforts desktop;
    QSignalSpy activated(&desktop, &DesktopComforts::activated);
    desktop.activate();
    QCOMPARE(activated.size(), 1);
}

// With -w, caffeinate ends by itself when the given process exits, so the hold cannot outlast the
// tool. Zero and negative numbers name no process and must leave the option out.
void TestComfortsDesktop::caffeinateArguments_data() {
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("tied to the tool") << qint64(4242) << QStringList{"-i", "-w", "4242"};
    QTest::newRow("no tool yet: held until released") << qint64(0) << QStringList{"-i"};
    QTest::newRow("a failed start's -1 is no pid") << qint64(-1) << QStringList{"-i"};
}

void TestComfortsDesktop::caffeinateArguments() {
    QFETCH(qint64, pid);
    QFETCH(QStringList, expected);
    QCOMPARE(mac::caffeinateArguments(pid), expected);
}

void TestComfortsDesktop::notificationScriptQuotesItsTexts_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Korvane is built"
                           << "Ready."
                           << R"(display notification "Ready." with title "Korvane is built")";
    QTest::newRow("quotes and backslashes cannot end the literal")
        << R"(a "b")"
        << R"(c:\ "d" & do shell script "x")"
        << R"(display notification "c:\\ \"d\" & do shell script \"x\"" with title "a \"b\"")";
    // A carriage return and a line feed are replaced one by one, which is why "two\r\nthree" ends
    // up with two spaces.
    QTest::newRow("line breaks become spaces")
        << "t"
        << "one\ntwo\r\nthree"
        << R"(display notification "one two  three" with title "t")";
}

void TestComfortsDesktop::notificationScriptQuotesItsTexts() {
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(mac::notificationScript(title, body), expected);
}

// The desktop is a fake here and the macOS commands are compared as text, so no window system is
// needed.
QTEST_GUILESS_MAIN(TestComfortsDesktop)
#include "test_comforts_desktop.moc"
