// The model's build run: starting, cancelling and resuming through Model, what the screen
// log and the log file show, and the model going away mid-run. The run itself (process,
// output, escalation, log file) has its own test, test_build_runner.
#include "core/model/model.h"
#include "core/runner/stages.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <QThread>

#include <csignal>
#include <ctime>

using namespace kvn;
using namespace kvn::test;

namespace {

const QString kCancelling =
    QStringLiteral("Cancelling... finished stages are kept; Resume continues from here.");
const QString kCancelled =
    QStringLiteral("Cancelled. Press Resume to continue; finished stages are skipped.");

QString stopped(int status) {
    return QStringLiteral(
               "The build stopped (exit %1). Fix what the message above says, then "
               "press Resume.")
        .arg(status);
}

// The pid a waiting tool announces once its handlers are in place.
qint64 readyPid(const Model& model) {
    for (const QString& line : model.log())
        if (line.startsWith("ready ")) return line.mid(6).toLongLong();
    return 0;
}

// How many bytes the flood tool has written so far.
qint64 floodProgress(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
}

bool waitReady(const BuildRig& rig) {
    return QTest::qWaitFor([&] { return readyPid(*rig.model) > 0; }, 10000);
}

const QRegularExpression kHeader(
    QStringLiteral("\n=== Korvane Setup build started (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) "
                   "\\+0000 ===\n"));

}  // namespace

class TestModelBuild : public QObject {
    Q_OBJECT
private slots:
    void success() {
        BuildRig rig("tool_stages.py");
        rig.model->setStep(Step::build);
        rig.model->startBuild();
        QCOMPARE(rig.model->state(), BuildState::running());
        QVERIFY(currentBuildPID() > 0);
        QVERIFY(rig.waitForEnd());

        const QStringList& log = rig.model->log();
        QCOMPARE(log.first(), "Building in " + rig.home.path() + "/out");
        QCOMPARE(log.last(), "Finished. Your app is at " + rig.home.path() + "/out/Korvane.app");
        QVERIFY(log.contains("warning on stderr"));  // standard error shares the pipe
        QCOMPARE(log.size(), 2 + 26 + 1);
        QCOMPARE(rig.model->state(), BuildState::finished());
        QCOMPARE(rig.model->stagesDone(),
                 QSet<QString>(stageNames().cbegin(), stageNames().cend()));
        QCOMPARE(rig.model->progress(), 1.0);
        QCOMPARE(rig.model->stageIndex(), 13);
        QCOMPARE(rig.model->stageName(), "app");
        QCOMPARE(rig.model->step(), Step::done);
        QCOMPARE(currentBuildPID(), 0);
        // The file holds the tool's bytes only: the assistant's own lines stay on screen.
        QVERIFY(rig.toolBytes().startsWith("[1/13] preflight: working\n"));
        QVERIFY(rig.toolBytes().endsWith("warning on stderr\n"));
        QVERIFY(!rig.logFile().contains("Building in"));
        QVERIFY(!rig.logFile().contains("Finished."));
    }

    // Exit 0 is believed only with the app in the build folder; a dry run builds nothing by
    // design and ends as finished, on the Build page, saying so.
    void successWithoutTheApp_data() {
        QTest::addColumn<QByteArray>("dryRun");
        QTest::addColumn<bool>("appThere");
        QTest::addColumn<QString>("outcome");  // "finished", "failed" or "dry"
        QTest::newRow("no app") << QByteArray() << false << "failed";
        QTest::newRow("app is a file") << QByteArray() << false << "failed";
        QTest::newRow("app there") << QByteArray() << true << "finished";
        QTest::newRow("dry run") << QByteArray("1") << false << "dry";
        QTest::newRow("dry run, an earlier app there") << QByteArray("1") << true << "dry";
        QTest::newRow("dry run variable not 1") << QByteArray("yes") << false << "failed";
    }
    void successWithoutTheApp() {
        QFETCH(QByteArray, dryRun);
        QFETCH(bool, appThere);
        QFETCH(QString, outcome);
        ScopedEnv code("TOOL_EXIT", QByteArray("0"));
        ScopedEnv dry("KVN_SETUP_DRY_RUN", dryRun.isEmpty() ? std::nullopt : std::optional(dryRun));
        BuildRig rig("tool_exit.py");
        if (!appThere) QVERIFY(QDir(rig.appPath()).removeRecursively());
        if (QByteArray(QTest::currentDataTag()) == "app is a file")
            rig.home.file("out/Korvane.app", "x");
        rig.model->setStep(Step::build);
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        const QString out = rig.home.path() + "/out";
        const QStringList& log = rig.model->log();
        QCOMPARE(log[log.size() - 2], QString("error: the download failed"));
        if (outcome == "failed") {
            QCOMPARE(rig.model->state(), BuildState::failed(0));
            QCOMPARE(
                log.last(),
                "The build tool reported success, but there is no Korvane.app in " + out + ".");
            QCOMPARE(rig.model->step(), Step::build);
            QVERIFY(!rig.model->lastRunWasDry());
        } else if (outcome == "dry") {
            QCOMPARE(rig.model->state(), BuildState::finished());
            QCOMPARE(log.last(), "Dry run finished: nothing was built in " + out + ".");
            QCOMPARE(rig.model->step(), Step::build);  // no Done page: there is no app to act on
            QVERIFY(rig.model->lastRunWasDry());
        } else {
            QCOMPARE(rig.model->state(), BuildState::finished());
            QCOMPARE(log.last(), "Finished. Your app is at " + out + "/Korvane.app");
            QCOMPARE(rig.model->step(), Step::done);
        }
        QCOMPARE(currentBuildPID(), 0);
        // The next real run forgets the dry one.
        if (outcome == "dry") {
            ScopedEnv wet("KVN_SETUP_DRY_RUN", std::nullopt);
            QVERIFY(QDir().mkpath(rig.appPath()));
            rig.model->startBuild();
            QVERIFY(rig.waitForEnd());
            QVERIFY(!rig.model->lastRunWasDry());
            QCOMPARE(rig.model->step(), Step::done);
        }
    }

    void failures_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lineBefore");
        QTest::addColumn<bool>("signalled");
        QTest::newRow("exit 3") << "tool_exit.py" << QByteArray("3") << 3
                                << "error: the download failed" << false;
        QTest::newRow("exit 255") << "tool_exit.py" << QByteArray("255") << 255
                                  << "error: the download failed" << false;
        // The same number as SIGKILL's, as an exit code: only endedBySignal tells them apart.
        QTest::newRow("exit 9") << "tool_exit.py" << QByteArray("9") << 9
                                << "error: the download failed" << false;
        QTest::newRow("killed by SIGKILL")
            << "tool_signal.py" << QByteArray() << 9 << "[2/13] workspace: about to crash" << true;
    }
    void failures() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, exitCode);
        QFETCH(int, status);
        QFETCH(QString, lineBefore);
        QFETCH(bool, signalled);
        ScopedEnv code("TOOL_EXIT", exitCode);
        BuildRig rig(tool);
        rig.model->setStep(Step::build);
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(status));
        QCOMPARE(rig.model->endedBySignal(), signalled);
        const QStringList& log = rig.model->log();
        QCOMPARE(log.last(), stopped(status));
        QCOMPARE(log[log.size() - 2], lineBefore);
        QCOMPARE(rig.model->step(), Step::build);
        QCOMPARE(currentBuildPID(), 0);
        // The stage that was current when the run stopped is not done.
        QVERIFY(rig.model->stagesDone().contains("preflight"));
        QVERIFY(!rig.model->stagesDone().contains(rig.model->stageName()));
        QVERIFY(rig.model->progress() < 1.0);
    }

    void cancel_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("the tool stops with 1") << QByteArray("honour") << 1;
        QTest::newRow("no handler: SIGINT ends it") << QByteArray("default") << 2;
        QTest::newRow("ignored: SIGTERM ends it") << QByteArray("ignore") << int(SIGTERM);
    }
    void cancel() {
        QFETCH(QByteArray, mode);
        QFETCH(int, status);
        ScopedEnv sigint("TOOL_SIGINT", mode);
        BuildRig rig("tool_wait.py");
        // The user's wait before SIGTERM; the runner's own test times the escalation.
        QCOMPARE(rig.model->buildRunner().timing().cancelEscalationMs, 15000);
        rig.model->buildRunner().setTiming({400, 3000});
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        QCOMPARE(qint64(currentBuildPID()), readyPid(*rig.model));

        rig.model->cancel();
        QCOMPARE(rig.model->state(), BuildState::cancelling());
        QCOMPARE(rig.model->log().last(), kCancelling);
        if (mode == "ignore") {
            // Still cancelling while the tool carries on, until SIGTERM ends it.
            QVERIFY(rig.waitForLine("interrupt ignored"));
            QCOMPARE(rig.model->state(), BuildState::cancelling());
        }
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(status));
        QCOMPARE(rig.model->log().last(), kCancelled);
        if (mode == "honour")
            QCOMPARE(rig.model->log()[rig.model->log().size() - 2],
                     "interrupted: stopping after this step");
        // Stages keep their last values.
        QCOMPARE(rig.model->stageName(), "toolchain");
        QCOMPARE(currentBuildPID(), 0);

        // Nothing runs any more: a second cancel adds nothing.
        const QStringList before = rig.model->log();
        rig.model->cancel();
        QCOMPARE(rig.model->log(), before);
        QCOMPARE(rig.model->state(), BuildState::failed(status));
    }

    // The second request to stop: SIGTERM at once, and only once a cancel is under way.
    void stopNow() {
        ScopedEnv sigint("TOOL_SIGINT", QByteArray("ignore"));
        BuildRig rig("tool_wait.py");
        // No escalation within the test: a SIGTERM can only come from stopNow.
        rig.model->buildRunner().setTiming({600000, 3000});
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        // A running build is not stopped outright; a SIGTERM sent here would end the tool
        // before it could ignore the interrupt below.
        QVERIFY(!rig.model->stopNow());
        QCOMPARE(rig.model->state(), BuildState::running());
        rig.model->cancel();
        QVERIFY(rig.waitForLine("interrupt ignored"));
        QVERIFY(!rig.logContains("got SIGTERM"));

        QVERIFY(rig.model->stopNow());
        QVERIFY(rig.waitForLine("got SIGTERM", 30000));
        QVERIFY(rig.waitForEnd(30000));
        QCOMPARE(rig.model->state(), BuildState::failed(SIGTERM));
        QCOMPARE(rig.model->log().last(), kCancelled);
        QVERIFY(!rig.model->stopNow());  // nothing runs any more
    }

    // A tool that will not stop still ends, and the log says each step past the interrupt:
    // on the escalation's timers, or at once when asked again (a second and third Ctrl-C).
    void stubbornToolIsEnded_data() {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("on the timers")
            << false
            << QStringList{"No stop 1 s after the interrupt: the build tool was sent SIGTERM.",
                           "Still running 1 s after SIGTERM: the build tool and its processes "
                           "were killed (SIGKILL)."};
        QTest::newRow("asked again, twice")
            << true
            << QStringList{"Stopping now: the build tool was sent SIGTERM.",
                           "Stopping at once: the build tool and its processes were killed "
                           "(SIGKILL)."};
    }
    void stubbornToolIsEnded() {
        QFETCH(bool, asked);
        QFETCH(QStringList, said);
        BuildRig rig("tool_stubborn.py");
        QCOMPARE(rig.model->buildRunner().timing().killAfterTermMs, 15000);
        if (asked)
            rig.model->buildRunner().setTiming({600000, 3000, 600000});
        else
            rig.model->buildRunner().setTiming({300, 3000, 300});
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        rig.model->cancel();
        QVERIFY(rig.waitForLine("interrupt ignored"));
        if (asked) {
            QVERIFY(rig.model->stopNow());
            QVERIFY(rig.waitForLine("terminate ignored"));
            QVERIFY(rig.model->runInProgress());
            QVERIFY(rig.model->stopNow());
        }
        QVERIFY(rig.waitForEnd(20000));
        QCOMPARE(rig.model->state(), BuildState::failed(SIGKILL));
        QVERIFY(rig.model->endedBySignal());
        QStringList ours;
        for (const QString& line : rig.model->log())
            if (!line.contains("ignored") && !line.startsWith("[") && !line.startsWith("ready"))
                ours << line;
        QCOMPARE(ours, QStringList{"Building in " + rig.home.path() + "/out"} +
                           QStringList{kCancelling} + said + QStringList{kCancelled});
        QVERIFY(!rig.model->stopNow());
    }

    // Output that outlives its run ends up on screen on its own: a last partial line is
    // shown when that output ends, never glued to the next run's first line or file.
    void lateOutputStaysWithItsRun() {
        ScopedEnv delay("GRANDCHILD_DELAY", QByteArray("2.5"));
        ScopedEnv text("GRANDCHILD_TEXT", QByteArray("late partial"));
        BuildRig rig("tool_grandchild.py");
        rig.model->buildRunner().setTiming({15000, 100});
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        // The run ended by the fallback after the exit; the late output still reaches the
        // screen, after the outcome.
        QCOMPARE(rig.model->state(), BuildState::finished());
        QVERIFY(!rig.logContains("late partial"));
        QVERIFY(rig.waitForLine("late partial"));
        QCOMPARE(rig.model->log().last(), "late partial");
        QVERIFY(rig.model->log()[rig.model->log().size() - 2].startsWith("Finished. "));

        rig.useTool("tool_exit.py");
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->log()[1], "[1/13] preflight: ok");
        QVERIFY(!rig.logContains("late partial"));
        QVERIFY(!rig.logFile().contains("late partial"));
    }

    void bytesReachTheFileUnchanged() {
        ScopedEnv tz("TZ", QByteArray("KVN-05:30"));  // local time must not leak into the header
        tzset();
        BuildRig rig("tool_bytes.py");
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        tzset();

        const QString replacement(QChar(0xFFFD));
        const QStringList expected{
            "Building in " + rig.home.path() + "/out",
            "café ok",
            "bad " + replacement + replacement + " bytes",
            "x\r",
            // Not a marker: the line begins with the mark, not with "[".
            QChar(0xFEFF) + QString("[1/13] preflight: checking"),
            // One mark for a cut character; three for a surrogate's bytes (no prefix of
            // a valid sequence is longer than one byte there).
            "cut " + replacement + " and " + replacement + replacement + replacement + " here",
            "progress 10%\rprogress 20%\rprogress 30%",
            "",
            "split € euro",
            "no line feed at the end",
            stopped(1),
        };
        QCOMPARE(rig.model->log(), expected);
        QCOMPARE(rig.model->stageName(), QString());

        const QByteArray file = rig.logFile();
        const QRegularExpressionMatch header = kHeader.match(QString::fromUtf8(file));
        QVERIFY(header.hasMatch());
        QCOMPARE(header.capturedStart(), 0);
        QDateTime started = QDateTime::fromString(header.captured(1), "yyyy-MM-dd HH:mm:ss");
        started.setTimeZone(QTimeZone::utc());
        QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QCOMPARE(rig.toolBytes(), QByteArray("caf\xc3\xa9 ok\n"
                                             "bad \xff\xfe bytes\n"
                                             "x\r\n"
                                             "\xef\xbb\xbf[1/13] preflight: checking\n"
                                             "cut \xf0\x9f\x99 and \xed\xa0\x80 here\n"
                                             "progress 10%\rprogress 20%\rprogress 30%\n"
                                             "\n"
                                             "split \xe2\x82\xac euro\n"
                                             "no line feed at the end"));
    }

    void failedLaunch() {
        BuildRig rig("tool_stages.py", "/nonexistent/python3");
        rig.model->startBuild();
        QCOMPARE(rig.model->log(),
                 QStringList{"could not start the build: No such file or directory"});
        QCOMPARE(rig.model->state(), BuildState::failed(-1));
        QCOMPARE(currentBuildPID(), 0);
        QVERIFY(!rig.model->runInProgress());
        QVERIFY(kHeader.match(QString::fromUtf8(rig.logFile())).hasMatch());
        // Nothing follows: no end step arrives for a run that never started.
        QVERIFY(deliverPosted());
        QCOMPARE(rig.model->log().size(), 1);
    }

    // A kit without a usable build tool refuses the start in its own words before anything
    // of a run is claimed or cleared: the failed run before it stays as it was, to resume
    // once the kit is back.
    void aKitWithoutAToolRefusesTheStart_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");  // KIT: the kit folder
        QTest::newRow("no tool") << "no tool"
                                 << "no build tool at KIT/tools/kvn_setup_cmd.py";
        QTest::newRow("no kit folder") << "no kit folder"
                                       << "no kit folder at KIT";
        QTest::newRow("a folder for the tool")
            << "a folder"
            << "the build tool KIT/tools/kvn_setup_cmd.py is a folder";
    }
    void aKitWithoutAToolRefusesTheStart() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        ScopedEnv code("TOOL_EXIT", "3");
        BuildRig rig("tool_exit.py");
        rig.model->setStep(Step::build);
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(3));
        const QStringList log = rig.model->log();
        const QSet<QString> done = rig.model->stagesDone();
        const QByteArray file = rig.logFile();
        const QString recordPath = rig.home.path() + "/Korvane/setup-build-run.json";
        QVERIFY(rig.model->flushRunRecord(10000));
        QFile recordFile(recordPath);
        QVERIFY(recordFile.open(QIODevice::ReadOnly));
        const QByteArray record = recordFile.readAll();
        recordFile.close();

        const QString kit = rig.kitDir.path();
        const QString tool = kit + "/tools/kvn_setup_cmd.py";
        QVERIFY(QFile::remove(tool));
        if (fault == "a folder") QVERIFY(QDir().mkpath(tool));
        const QString moved = kit + ".away";
        if (fault == "no kit folder") QVERIFY(QDir().rename(kit, moved));
        rig.model->startBuild();
        QVERIFY(!rig.model->runInProgress());
        QCOMPARE(currentBuildPID(), 0);
        QCOMPARE(rig.model->otherBuildText(),
                 "The build cannot start: " + QString(reason).replace("KIT", kit) +
                     ". Restore the kit (installing Korvane Setup again puts it back), then "
                     "start the build again.");
        QVERIFY(!rig.model->canStopOtherBuild());
        QCOMPARE(rig.model->state(), BuildState::failed(3));
        QCOMPARE(rig.model->log(), log);
        QCOMPARE(rig.model->stagesDone(), done);
        QCOMPARE(rig.logFile(), file);  // no header for a run that never began
        QVERIFY(recordFile.open(QIODevice::ReadOnly));
        QCOMPARE(recordFile.readAll(), record);
        recordFile.close();

        // With the kit back, the same press starts the build and the refusal goes.
        if (fault == "no kit folder") QVERIFY(QDir().rename(moved, kit));
        if (fault == "a folder") QVERIFY(QDir(tool).removeRecursively());
        ScopedEnv finish("TOOL_EXIT", "0");
        rig.useTool("tool_exit.py");
        rig.model->startBuild();
        QVERIFY(rig.model->otherBuildText().isEmpty());
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::finished());
    }

    void secondStartDuringARunDoesNothing() {
        BuildRig rig("tool_wait.py");
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        const QStringList log = rig.model->log();
        const pid_t pid = currentBuildPID();
        const QByteArray file = rig.logFile();
        rig.model->startBuild();
        QCOMPARE(rig.model->log(), log);
        QCOMPARE(currentBuildPID(), pid);
        QCOMPARE(rig.model->state(), BuildState::running());
        QCOMPARE(rig.logFile(), file);  // no second header
        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
    }

    // A resume right after a cancelled run: the old run's SIGTERM never reaches it.
    void resumeIsUntouchedByTheOldCancel() {
        BuildRig rig("tool_wait.py");
        rig.model->buildRunner().setTiming({800, 3000});
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        rig.model->cancel();
        const Later escalation(800);  // the first run's SIGTERM would be due by then
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(1));

        rig.model->startBuild();  // Resume
        QVERIFY(waitReady(rig));
        QVERIFY(escalation.wait());
        QVERIFY(rig.model->runInProgress());
        QVERIFY(!rig.logContains("got SIGTERM"));
        QCOMPARE(rig.model->state(), BuildState::running());
        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(1));
    }

    // A resume right after a run ended: the old run's output fallback leaves it alone, so
    // output written after the new run's own exit still belongs to it.
    void resumeIsUntouchedByTheOldFallback() {
        BuildRig rig("tool_exit.py");
        rig.model->buildRunner().setTiming({15000, 2000});
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(3));

        rig.useTool("tool_grandchild.py");
        ScopedEnv sleep("TOOL_SLEEP", QByteArray("3"));
        ScopedEnv delay("GRANDCHILD_DELAY", QByteArray("0.3"));
        ScopedEnv code("TOOL_EXIT", QByteArray("0"));
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::finished());
        const QStringList& log = rig.model->log();
        QCOMPARE(log[log.size() - 2], "late line from the grandchild");
        QVERIFY(rig.toolBytes().endsWith("late line from the grandchild\n"));
    }

    void theOnScreenLogKeepsTheNewest3000() {
        ScopedEnv lines("TOOL_LINES", QByteArray("3999"));
        BuildRig rig("tool_many.py");
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        // "Building in", 3999 lines and the outcome: the outcome is the 4001st line.
        const QStringList& log = rig.model->log();
        QCOMPARE(log.size(), 3000);
        QCOMPARE(log.first(), "line 1001");
        QCOMPARE(log[2998], "line 3999");
        QVERIFY(log.last().startsWith("Finished."));
    }

    void twoStartsAppendTwoHeaders() {
        BuildRig rig("tool_exit.py");
        for (int i = 0; i < 2; ++i) {
            rig.model->startBuild();
            QVERIFY(rig.waitForEnd());
        }
        const QString run =
            "[1/13] preflight: ok\n[2/13] workspace: ok\n"
            "[3/13] upstream: fetching\nerror: the download failed\n";
        const QRegularExpression whole("^" + kHeader.pattern() + QRegularExpression::escape(run) +
                                       kHeader.pattern() + QRegularExpression::escape(run) + "$");
        QVERIFY2(whole.match(QString::fromUtf8(rig.logFile())).hasMatch(), rig.logFile());
        // The second run's screen starts afresh.
        QCOMPARE(rig.model->log().first(), "Building in " + rig.home.path() + "/out");
        QCOMPARE(rig.model->log().size(), 6);
    }

    // A tool that writes faster than the main thread handles its output is held back through
    // the pipe: the output does not pile up in the event queue while the main thread is busy.
    void aBusyMainThreadHoldsTheToolBack() {
        BuildRig rig("tool_flood.py");
        const QString progress = rig.home.path() + "/progress";
        ScopedEnv env("FLOOD_PROGRESS", QFile::encodeName(progress));
        rig.model->startBuild();
        QThread::msleep(1500);  // the main thread is busy; unchecked, the whole 16 MB is read
        const qint64 written = floodProgress(progress);
        QVERIFY2(written < 4 * 1024 * 1024, QByteArray::number(written));
        // Once the main thread is back, everything arrives.
        QVERIFY(rig.waitForEnd(120000));
        QCOMPARE(rig.model->state(), BuildState::finished());
        QCOMPARE(floodProgress(progress), 655 * 100 * 257);  // whole blocks past 16 MB
    }

    // The model goes away while the reader waits for its queued output to be handled: the
    // reader goes on draining the pipe, so the tool is not left blocked on it forever.
    void modelDestroyedWhileTheReaderWaits() {
        BuildRig rig("tool_flood.py");
        const QString progress = rig.home.path() + "/progress";
        ScopedEnv env("FLOOD_PROGRESS", QFile::encodeName(progress));
        rig.model->startBuild();
        const pid_t pid = currentBuildPID();
        QThread::msleep(500);
        QVERIFY(floodProgress(progress) < 4 * 1024 * 1024);  // held back
        rig.model.reset();
        QVERIFY(QTest::qWaitFor([&] { return floodProgress(progress) == 655 * 100 * 257; }, 60000));
        QVERIFY(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000));  // reaped
    }
};

QTEST_GUILESS_MAIN(TestModelBuild)
#include "test_model_build.moc"
