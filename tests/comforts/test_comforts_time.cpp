// The time line under the Build page's status (elapsed and estimate), the stage history
// behind it, and the stall notice.
#include "core/comforts/build_history.h"
#include "core/comforts/run_timer.h"
#include "core/comforts/stall_watch.h"
#include "core/runner/stages.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kvn;

namespace {

// Checks the time and stall texts with made-up clock values, so the expected strings follow from
// numbers in the tests and no test has to wait. Compact "seconds text" entries become calls on a
// RunTimer or StallWatch, which get their times as arguments in milliseconds. A BuildHistory of
// earlier runs supplies the typical stage times for the estimate, and what a finished timer
// returns has the same form as one run of that history. Each timer or watch has to be started
// before it is fed, and the clock begins at 0 in all of them.
constexpr qint64 minute = 60'000;

// Every stage took `minutes` in one earlier run.
BuildHistory::StageDurations uniformRun(qint64 minutes) {
    // With 13 stages the total is 13 times `minutes`: a run of 2 stands for a 26 minute build, the
    // base figure of most estimates below.
    BuildHistory::StageDurations run;
    for (const QString& name : stageNames()) run.insert(name, minutes * minute);
    return run;
}

// Plays "seconds line" events, one per entry, into a timer started at 0. Lines that are
// not stage markers are ignored, as the runner would ignore them.
void play(RunTimer& timer, const QStringList& events) {
    timer.start(0);
    for (const QString& e : events) {
        // The first space ends the time, so the rest may contain spaces of its own. An entry needs
        // that space even when its text is empty.
        const qsizetype space = e.indexOf(u' ');
        const qint64 at = e.left(space).toLongLong() * 1000;
        if (const auto marker = parseStageMarker(e.mid(space + 1))) timer.marker(*marker, at);
    }
}

// Markers at 0 s for the first stages, "already done", then the next one started.
QStringList skippedUntil(int started) {
    // The stages before `started` cost nothing in this run and none of them is left to do, so the
    // estimate covers `started` to 13. For 6 that is 8 stages, or 16 minutes at 2 minutes each.
    QStringList events;
    // Stage numbers count from 1 and the name list from 0, hence the `i - 1`.
    for (int i = 1; i < started; ++i)
        events << QStringLiteral("0 [%1/13] %2: already done").arg(i).arg(stageNames()[i - 1]);
    events << QStringLiteral("0 [%1/13] %2: x").arg(started).arg(stageNames()[started - 1]);
    return events;
}

}  // namespace

class TestComfortsTime : public QObject {
    Q_OBJECT
private slots:
    void timeText_data();
    void timeText();
    void estimateNeverLeapsUpMoreThanTheCurrentStage();
    void recordedDurations_data();
    void recordedDurations();
    void historyKeepsTheLastRunsAndSurvivesBadFiles();
    void stallNotice_data();
    void stallNotice();
    void stallNoticeUnits_data();
    void stallNoticeUnits();
    void stallSecondsFromEnvironment_data();
    void stallSecondsFromEnvironment();
};

// Qt Test fills this table first and then runs timeText() once per row.
void TestComfortsTime::timeText_data() {
    QTest::addColumn<QList<BuildHistory::StageDurations>>("history");
    QTest::addColumn<QStringList>("events");
    // The column type has to match the QFETCH type exactly, which is why the rows write
    // qint64(...) around plain numbers.
    QTest::addColumn<qint64>("atSeconds");
    QTest::addColumn<QString>("expected");

    const auto twoMinutes = uniformRun(2);
    QTest::newRow("no history: elapsed only")
        << QList<BuildHistory::StageDurations>{} << QStringList{"0 [1/13] preflight: x"}
        << qint64(75) << "Elapsed 1:15";
    QTest::newRow("minutes go past an hour")
        << QList<BuildHistory::StageDurations>{} << QStringList{} << qint64(75 * 60 + 3)
        << "Elapsed 75:03";
    QTest::newRow("one run, before the first marker: the whole build")
        << QList{twoMinutes} << QStringList{} << qint64(0) << "Elapsed 0:00, about 26 min left";
    QTest::newRow("one run, a minute into the first stage")
        << QList{twoMinutes} << QStringList{"0 [1/13] preflight: x"} << qint64(60)
        << "Elapsed 1:00, about 25 min left";
    // Only preflight has a typical time here. A sum without the other twelve stages would be far
    // too low, so the estimate is left out altogether.
    QTest::newRow("partial run in history: a stage still to run has no time yet")
        << QList<BuildHistory::StageDurations>{{{"preflight", 2 * minute}}}
        << QStringList{"0 [1/13] preflight: x"} << qint64(60) << "Elapsed 1:00";
    // Preflight has 2 and 4 minutes, median 3; the other twelve stages have only the full run's 2
    // minutes. 3 + 24 = 27.
    QTest::newRow("a partial run counts in the median of its stages")
        << QList{twoMinutes, BuildHistory::StageDurations{{"preflight", 4 * minute}}}
        << QStringList{"0 [1/13] preflight: x"} << qint64(0) << "Elapsed 0:00, about 27 min left";
    // Stages 6 to 13 are eight stages, 16 minutes; one minute of stage 6 has passed, which leaves
    // 15.
    QTest::newRow("stages already done take no time")
        << QList{twoMinutes} << skippedUntil(6) << qint64(60) << "Elapsed 1:00, about 15 min left";
    QTest::newRow("the current stage already done counts nothing of its own")
        << QList{twoMinutes} << QStringList{"0 [1/13] preflight: already done"} << qint64(0)
        << "Elapsed 0:00, about 24 min left";
    // Preflight is 8 minutes over its usual 2. Its share stops at zero and is not taken from the
    // 24 minutes of the twelve stages after it.
    QTest::newRow("a stage longer than usual leaves the rest, never less")
        << QList{twoMinutes} << QStringList{"0 [1/13] preflight: x"} << qint64(10 * 60)
        << "Elapsed 10:00, about 24 min left";
    QTest::newRow("the last stage running over: at least a second is shown")
        << QList{twoMinutes} << skippedUntil(13) << qint64(5 * 60)
        << "Elapsed 5:00, about 1 s left";
    // 120 s less 59 s is 61 s, shown as 2 minutes. One second later exactly 60 s remain and the
    // text says 1 minute; below that it changes to seconds.
    QTest::newRow("minutes left round up")
        << QList{twoMinutes} << skippedUntil(13) << qint64(59) << "Elapsed 0:59, about 2 min left";
    QTest::newRow("a minute left exactly is still minutes")
        << QList{twoMinutes} << skippedUntil(13) << qint64(60) << "Elapsed 1:00, about 1 min left";
    QTest::newRow("under a minute: seconds")
        << QList{twoMinutes} << skippedUntil(13) << qint64(61) << "Elapsed 1:01, about 59 s left";
    QTest::newRow("a few seconds to go")
        << QList{twoMinutes} << skippedUntil(13) << qint64(116) << "Elapsed 1:56, about 4 s left";
}

void TestComfortsTime::timeText() {
    QFETCH(QList<BuildHistory::StageDurations>, history);
    QFETCH(QStringList, events);
    QFETCH(qint64, atSeconds);
    QFETCH(QString, expected);
    BuildHistory h;
    for (const auto& run : history) h.addRun(run);
    RunTimer timer;
    play(timer, events);
    QCOMPARE(timer.timeText(atSeconds * 1000, h), expected);
}

void TestComfortsTime::estimateNeverLeapsUpMoreThanTheCurrentStage() {
    BuildHistory quick;
    quick.addRun(uniformRun(2));
    RunTimer timer;
    play(timer, {"0 [1/13] preflight: x"});
    // This call also sets the figure that the later calls on the same timer are held against, so
    // it has to come first.
    QCOMPARE(timer.remainingMs(0, quick), 26 * minute);

    // The history grows (say, it was reloaded): every stage now takes 10 minutes. The
    // figure may rise by the current stage's typical time only, and repeated rises do not
    // add up.
    BuildHistory slow;
    slow.addRun(uniformRun(10));
    // By the slow history alone nearly 130 minutes would remain. The rise is held to one typical
    // stage time: 26 + 10 = 36.
    QCOMPARE(timer.remainingMs(1000, slow), 36 * minute);
    // Asking again must not allow another 10 minutes on top, which would give 46.
    QCOMPARE(timer.remainingMs(2000, slow), 36 * minute);
    timer.marker(*parseStageMarker(u"[2/13] workspace: x"), 5 * minute);
    // A new stage does not open room for a further rise either, though twelve stages of 10 minutes
    // are still to run.
    QCOMPARE(timer.remainingMs(5 * minute, slow), 36 * minute);

    // With a steady history, asked every minute: a stage running over holds the figure at
    // the rest of the build, it does not count down below it.
    RunTimer steady;
    play(steady, {"0 [1/13] preflight: x"});
    QList<qint64> shown;
    // The result is optional, and value() throws if there is no estimate. From minute 2 on
    // preflight's share is used up and the twelve later stages hold the figure at 24.
    for (qint64 m = 0; m <= 6; ++m) shown << steady.remainingMs(m * minute, quick).value() / minute;
    QCOMPARE(shown, (QList<qint64>{26, 25, 24, 24, 24, 24, 24}));
}

void TestComfortsTime::recordedDurations_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("endSeconds");
    QTest::addColumn<QString>("expected");  // "name=seconds" in stage order

    // A stage lasts until the next marker: preflight 0 to 10, workspace 10 to 40. The last stage
    // has no marker after it, so the successful end at 100 closes it with 60.
    QTest::newRow("a complete run records every stage, the last one too")
        << QStringList{"0 [1/13] preflight: x", "10 [2/13] workspace: x", "40 [13/13] app: x"}
        << true << qint64(100) << "app=60 preflight=10 workspace=30";
    QTest::newRow("a failed run does not record the stage it stopped in")
        << QStringList{"0 [1/13] preflight: x", "10 [2/13] workspace: x"} << false << qint64(100)
        << "preflight=10";
    QTest::newRow("stages already done are not recorded at all")
        << QStringList{"0 [1/13] preflight: already done", "0 [2/13] workspace: x",
                       "30 [3/13] upstream: x"}
        << false << qint64(50) << "workspace=30";
    // The second toolchain marker must not restart the count: the time runs from 0 to 50, not from
    // 20. Import is still open when the run fails and is left out.
    QTest::newRow("a repeated marker continues its stage")
        << QStringList{"0 [4/13] toolchain: step 1", "20 [4/13] toolchain: step 2",
                       "50 [5/13] import: x"}
        << false << qint64(60) << "toolchain=50";
    QTest::newRow("no marker: nothing to record") << QStringList{} << false << qint64(60) << "";
}

void TestComfortsTime::recordedDurations() {
    QFETCH(QStringList, events);
    QFETCH(bool, success);
    QFETCH(qint64, endSeconds);
    QFETCH(QString, expected);
    RunTimer timer;
    play(timer, events);
    const BuildHistory::StageDurations ran = timer.finish(success, endSeconds * 1000);
    // The entries come out sorted by name, so app stands before preflight in the expected text
    // although it is the last stage.
    QStringList got;
    for (auto it = ran.begin(); it != ran.end(); ++it)
        got << QStringLiteral("%1=%2").arg(it.key()).arg(it.value() / 1000);
    QCOMPARE(got.join(u' '), expected);
}

void TestComfortsTime::historyKeepsTheLastRunsAndSurvivesBadFiles() {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    QVERIFY(BuildHistory::load(path).isEmpty());  // missing file

    BuildHistory h;
    // The runs last 1, 2, 3 and so on up to 12 minutes, so each can be told apart by its value and
    // the checks below show which were kept.
    for (int i = 1; i <= BuildHistory::maxRuns + 2; ++i) h.addRun({{"lift", i * minute}});
    // Were the empty run stored, it would push out one more old run and the first one left would
    // be 4 minutes, not 3.
    h.addRun({});  // a run that finished no stage adds nothing
    QString error;
    QVERIFY2(h.save(path, &error), qPrintable(error));

    const BuildHistory back = BuildHistory::load(path);
    QCOMPARE(back.runs().size(), BuildHistory::maxRuns);
    QCOMPARE(back.runs().first().value("lift"), 3 * minute);  // the two oldest dropped
    QCOMPARE(back.typicalMs("lift"), qint64(7.5 * minute));   // median of 3..12
    // A stage that no run has recorded gives no value, not zero, so that it can't pass for an
    // instant one.
    QCOMPARE(back.typicalMs("app"), std::nullopt);

    // Unknown stage names, negative and non-number durations are dropped on reading.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Names are case-sensitive, so "Lift" is not "lift". The string "junk" is no run and the empty
    // object has no stages, which leaves one run with one stage.
    f.write(R"({"runs":[{"lift":1000,"Lift":5,"app":-3,"data":"x"},"junk",{}]})");
    // Closing writes out what QFile still buffers; load() opens the path separately and could
    // otherwise read an incomplete file.
    f.close();
    const BuildHistory odd = BuildHistory::load(path);
    QCOMPARE(odd.runs().size(), 1);
    QCOMPARE(odd.runs().first(), (BuildHistory::StageDurations{{"lift", 1000}}));

    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not json {");
    f.close();
    QVERIFY(BuildHistory::load(path).isEmpty());

    // Saving does not create missing folders: it returns false and gives the reason through
    // `error`.
    QVERIFY(!h.save(dir.filePath("no/such/folder/history.json"), &error));
    QVERIFY(!error.isEmpty());
}

void TestComfortsTime::stallNotice_data() {
    // "seconds line" output, "seconds ~text" the line being written, or "seconds stop"
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("atSeconds");
    QTest::addColumn<QString>("expected");

    const QString line = "[4/13] toolchain: configuring";
    // The limit itself counts as stalled: 599 s is still silent, 600 s gives the notice.
    QTest::newRow("quiet for less than the limit") << QStringList{"0 " + line} << qint64(599) << "";
    QTest::newRow("quiet for the limit") << QStringList{"0 " + line} << qint64(600)
                                         << "No output for 10 min. The last line was: " + line;
    QTest::newRow("minutes count on while it stays quiet")
        << QStringList{"0 " + line} << qint64(25 * 60 + 59)
        << "No output for 25 min. The last line was: " + line;
    QTest::newRow("output resumed clears it")
        << QStringList{"0 " + line, "700 next"} << qint64(700) << "";
    // Quiet time counts from the blank line at 100, so 700 gives 10 minutes; counted from 0 it
    // would say 11.
    QTest::newRow("blank output resets the time but keeps the last real line")
        << QStringList{"0 " + line, "100 "} << qint64(700)
        << "No output for 10 min. The last line was: " + line;
    // With no output yet, the quiet time counts from start().
    QTest::newRow("no output since the start")
        << QStringList{} << qint64(600) << "No output for 10 min. The last line was: (none)";
    QTest::newRow("stopped at the end of the run")
        << QStringList{"0 " + line, "1 stop"} << qint64(900) << "";
    QTest::newRow("a coloured line is quoted as the panel shows it")
        << QStringList{"0 \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K it broke"} << qint64(600)
        << "No output for 10 min. The last line was: error: it broke";
    QTest::newRow("progress rewritten in place: its last state")
        << QStringList{"0 10%\r50%\r100% done"} << qint64(600)
        << "No output for 10 min. The last line was: 100% done";
    QTest::newRow("a line that shows as blank keeps the one before")
        << QStringList{"0 " + line, "1 \x1b[2K\x1b[0m"} << qint64(601)
        << "No output for 10 min. The last line was: " + line;
    // The two pieces join to one colour sequence, so the watch has to carry an unfinished sequence
    // over to the next line. Otherwise the quote would read "1mdone".
    QTest::newRow("a sequence cut at a line's end is finished on the next")
        << QStringList{"0 linking \x1b[1;3", "1 1mdone"} << qint64(601)
        << "No output for 10 min. The last line was: done";
    // 199 characters and the ellipsis make 200 in all.
    QTest::newRow("a very long line is cut")
        << QStringList{"0 " + QString(300, u'x')} << qint64(600)
        << "No output for 10 min. The last line was: " + QString(199, u'x') + QChar(0x2026);
    // The partial line at 500 restarts the quiet time, so only 200 s have passed at 700.
    QTest::newRow("progress without a line feed is output")
        << QStringList{"0 " + line, "500 ~\rReceiving objects: 45%"} << qint64(700) << "";
    QTest::newRow("the line being written is quoted as it shows")
        << QStringList{"0 " + line, "100 ~\rReceiving 10%\rReceiving 45%"} << qint64(700)
        << "No output for 10 min. The last line was: Receiving 45%";
    QTest::newRow("a finished line replaces the one being written")
        << QStringList{"0 ~50%", "1 done"} << qint64(601)
        << "No output for 10 min. The last line was: done";
}

void TestComfortsTime::stallNotice() {
    QFETCH(QStringList, events);
    QFETCH(qint64, atSeconds);
    QFETCH(QString, expected);
    // The limit is given directly, so KVN_SETUP_STALL_SECONDS has no effect on these rows.
    StallWatch watch(600 * 1000);
    watch.start(0);
    for (const QString& e : events) {
        const qsizetype space = e.indexOf(u' ');
        const qint64 at = e.left(space).toLongLong() * 1000;
        // "stop" and a leading "~" are commands of this little notation, so no row can use them as
        // plain output.
        if (e.mid(space + 1) == QLatin1String("stop"))
            watch.stop();
        else if (e.mid(space + 1).startsWith(u'~'))
            watch.partial(e.mid(space + 2), at);
        else
            watch.output(e.mid(space + 1), at);
    }
    QCOMPARE(watch.notice(atSeconds * 1000), expected);
}

// A short limit (KVN_SETUP_STALL_SECONDS) says seconds until a whole minute has passed, and
// minutes are never rounded up.
void TestComfortsTime::stallNoticeUnits_data() {
    QTest::addColumn<qint64>("limitSeconds");
    QTest::addColumn<qint64>("atSeconds");
    QTest::addColumn<QString>("quiet");
    // The limits lie below a minute so that the notice already shows while the time is still given
    // in seconds.
    QTest::newRow("at a short limit") << qint64(5) << qint64(5) << "5 s";
    QTest::newRow("just under a minute") << qint64(30) << qint64(59) << "59 s";
    QTest::newRow("a minute") << qint64(30) << qint64(60) << "1 min";
    QTest::newRow("not yet two minutes") << qint64(30) << qint64(119) << "1 min";
}

void TestComfortsTime::stallNoticeUnits() {
    QFETCH(qint64, limitSeconds);
    QFETCH(qint64, atSeconds);
    QFETCH(QString, quiet);
    StallWatch watch(limitSeconds * 1000);
    watch.start(0);
    watch.output("linking", 0);
    QCOMPARE(watch.notice(atSeconds * 1000),
             "No output for " + quiet + ". The last line was: linking");
}

void TestComfortsTime::stallSecondsFromEnvironment_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expectedMs");
    QTest::newRow("unset") << QByteArray() << qint64(600'000);
    QTest::newRow("set") << QByteArray("5") << qint64(5'000);
    QTest::newRow("zero") << QByteArray("0") << qint64(600'000);
    QTest::newRow("negative") << QByteArray("-5") << qint64(600'000);
    // "10m" is refused as a whole and not read as 10; like zero and negative values it falls back
    // to 10 minutes.
    QTest::newRow("not a number") << QByteArray("10m") << qint64(600'000);
}

void TestComfortsTime::stallSecondsFromEnvironment() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, expectedMs);
    // A null value stands for "not set". Each row sets or clears the variable itself, so it does
    // not depend on the row before or on the caller's environment.
    if (value.isNull())
        qunsetenv("KVN_SETUP_STALL_SECONDS");
    else
        qputenv("KVN_SETUP_STALL_SECONDS", value);
    QCOMPARE(StallWatch::stallMsFromEnvironment(), expectedMs);
    qunsetenv("KVN_SETUP_STALL_SECONDS");
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestComfortsTime)
#include "test_comforts_time.moc"
