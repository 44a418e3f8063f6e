// One build per user at a time, across front ends and launches: the build lock, the run
// record, a start refused while another party holds the build, the watch that lets a start
// go ahead once it has let go, and stopping a previous run that is still stopping.
#include "core/model/model.h"
#include "core/platform/process_identity.h"
#include "core/runner/build_lock.h"
#include "core/runner/run_claim.h"
#include "core/runner/run_record.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

using namespace kvn;
using namespace kvn::test;

namespace {

QString lockPath(const BuildRig& rig) {
    return rig.home.path() + QStringLiteral("/Korvane/setup-build.lock");
}
QString recordPath(const BuildRig& rig) {
    return rig.home.path() + QStringLiteral("/Korvane/setup-build-run.json");
}

// Another party holding the build: build_holder.py in one of its modes.
struct Holder {
    QProcess process;
    Holder(const BuildRig& rig, const QStringList& args) {
        QDir().mkpath(rig.home.path() + QStringLiteral("/Korvane"));
        process.start(python3(), QStringList{fixture(QStringLiteral("build_holder.py"))}
                                     << args.first() << lockPath(rig) << recordPath(rig)
                                     << args.mid(1));
    }
    bool ready() {
        return QTest::qWaitFor(
            [&] {
                process.waitForReadyRead(10);
                return process.peek(100).contains("ready");
            },
            10000);
    }
    ~Holder() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
        }
    }
};

RunRecord readRecord(const BuildRig& rig) {
    return RunRecord::read(recordPath(rig)).value_or(RunRecord());
}

bool waitReady(const BuildRig& rig) {
    return QTest::qWaitFor(
        [&] {
            for (const QString& line : rig.model->log())
                if (line.startsWith(QLatin1String("ready"))) return true;
            return false;
        },
        10000);
}

}  // namespace

class TestRunClaim : public QObject {
    Q_OBJECT
private slots:
    // A start while another party holds the build says who, and starts nothing: no state
    // change, no log line, no header in the log file, no tool. Once the holder has gone,
    // the notice goes by itself and a start goes ahead.
    void aHeldBuildStartsNothingUntilItIsFree_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("stoppable");
        QTest::newRow("another front end") << "frontend"
                                           << "A build is already running (started %1 by the "
                                              "command line, process %2)."
                                           << false;
        QTest::newRow("a previous run still stopping")
            << "orphan"
            << "The previous build is still stopping (stage 7 of 13: lift). It will be ready to "
               "resume when it has stopped."
            << true;
        QTest::newRow("what is left of a previous run's group, without the lock")
            << "unlocked"
            << "The previous build is still stopping (stage 7 of 13: lift). It will be ready to "
               "resume when it has stopped."
            << true;
    }
    void aHeldBuildStartsNothingUntilItIsFree() {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QFETCH(bool, stoppable);
        BuildRig rig(QStringLiteral("tool_stages.py"));
        Holder holder(rig, {mode});
        QVERIFY(holder.ready());
        const QString text = expected.arg(RunRecord::read(recordPath(rig))->startedClock())
                                 .arg(holder.process.processId());

        rig.model->startBuild();
        QCOMPARE(rig.model->otherBuildText(), text);
        QCOMPARE(rig.model->canStopOtherBuild(), stoppable);
        QVERIFY(rig.model->state().is(BuildState::Kind::idle));
        QVERIFY(!rig.model->runInProgress());
        QVERIFY(rig.model->log().isEmpty());
        QVERIFY(!QFile::exists(rig.logPath()));
        // The holder's record is left as it was.
        QCOMPARE(readRecord(rig).stageName, QStringLiteral("lift"));

        ::kill(pid_t(holder.process.processId()), SIGKILL);
        QVERIFY(holder.process.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->otherBuildText().isEmpty(), 20000);
        rig.model->startBuild();
        QVERIFY(rig.model->runInProgress());
        QVERIFY(rig.waitForEnd());
        QVERIFY(rig.model->state().is(BuildState::Kind::finished));
    }

    // A launch finds a build held elsewhere before anyone presses Start build.
    void aNewModelSeesTheHolderAtOnce() {
        BuildRig rig(QStringLiteral("tool_stages.py"));
        Holder holder(rig, {QStringLiteral("orphan")});
        QVERIFY(holder.ready());
        Model launched;
        QTRY_VERIFY_WITH_TIMEOUT(!launched.otherBuildText().isEmpty(), 10000);
        QVERIFY(launched.otherBuildText().startsWith(
            QLatin1String("The previous build is still stopping (stage 7 of 13: lift).")));
    }

    // "Stop it now" ends the previous run's group, but only when that group is still the
    // run's own: a group whose leader started at another time belongs to someone else.
    void stopNowEndsOnlyThatRunsGroup_data() {
        QTest::addColumn<bool>("sameLeader");
        QTest::newRow("the run's own group") << true;
        QTest::newRow("a group taken over by another process") << false;
    }
    void stopNowEndsOnlyThatRunsGroup() {
        QFETCH(bool, sameLeader);
        BuildRig rig(QStringLiteral("tool_stages.py"));
        Holder holder(rig, sameLeader ? QStringList{QStringLiteral("orphan")}
                                      : QStringList{QStringLiteral("orphan"), QStringLiteral("1")});
        QVERIFY(holder.ready());
        rig.model->startBuild();
        QVERIFY(!rig.model->otherBuildText().isEmpty());
        QCOMPARE(rig.model->canStopOtherBuild(), sameLeader);

        rig.model->stopOtherBuild();
        if (sameLeader) {
            QVERIFY(holder.process.waitForFinished(10000));
            QCOMPARE(holder.process.exitStatus(), QProcess::CrashExit);
            QTRY_VERIFY_WITH_TIMEOUT(rig.model->otherBuildText().isEmpty(), 20000);
        } else {
            // Nothing is sent: the holder is still there a while later.
            QVERIFY(!holder.process.waitForFinished(1500));
            QVERIFY(!rig.model->otherBuildText().isEmpty());
            QVERIFY(!RunClaim::stopStopping(readRecord(rig), recordPath(rig)));
        }
    }

    // A tool that outlives its front end (a crash, or a quit during a slow stop) keeps the
    // build through the run's record and its process group, the lock gone with the front end.
    void aToolOutlivingItsFrontEndKeepsTheBuild() {
        BuildRig rig(QStringLiteral("tool_slow_stop.py"));
        rig.model->startBuild();
        QVERIFY(waitReady(rig));
        const pid_t tool = currentBuildPID();
        QVERIFY(tool > 0);
        QVERIFY(BuildLock::isHeld(lockPath(rig)));
        // The front end goes without a word, as a crash would take it (its record written).
        QVERIFY(rig.model->flushRunRecord(10000));
        rig.model.reset();
        setCurrentBuildPID(0);
        QTRY_VERIFY_WITH_TIMEOUT(!BuildLock::isHeld(lockPath(rig)), 10000);
        const RunClaim::Holder held = RunClaim::probe(lockPath(rig), recordPath(rig));
        QCOMPARE(held.kind, RunClaim::Holder::Kind::stopping);
        QVERIFY(held.stoppable);
        ::kill(-tool, SIGKILL);
        // Free once the tool's group has gone (its leader reaped).
        QTRY_COMPARE_WITH_TIMEOUT(RunClaim::probe(lockPath(rig), recordPath(rig)).kind,
                                  RunClaim::Holder::Kind::free, 10000);
    }

    // The record follows the run: who started it and where while it runs, the stage as it
    // moves, and at the end the outcome with the exit status or the signal.
    void theRecordTellsHowTheRunEnded_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("dryRun");
        QTest::addColumn<bool>("appThere");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("exitStatus");  // -2: none
        QTest::addColumn<int>("signal");      // 0: none
        QTest::newRow("finished") << "tool_stages.py" << QByteArray() << true << false << "finished"
                                  << 0 << 0;
        QTest::newRow("dry run") << "tool_stages.py" << QByteArray("1") << false << false
                                 << "dry run finished" << 0 << 0;
        QTest::newRow("exit 0 without the app")
            << "tool_stages.py" << QByteArray() << false << false << "failed (exit 0)" << 0 << 0;
        QTest::newRow("exit 3") << "tool_exit.py" << QByteArray() << true << false
                                << "failed (exit 3)" << 3 << 0;
        QTest::newRow("killed") << "tool_signal.py" << QByteArray() << true << false
                                << "stopped by signal 9" << -2 << 9;
        QTest::newRow("cancelled")
            << "tool_wait.py" << QByteArray() << true << true << "cancelled" << 1 << 0;
    }
    void theRecordTellsHowTheRunEnded() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, dryRun);
        QFETCH(bool, appThere);
        QFETCH(bool, cancel);
        QFETCH(QString, outcome);
        QFETCH(int, exitStatus);
        QFETCH(int, signal);
        ScopedEnv dry("KVN_SETUP_DRY_RUN",
                      dryRun.isEmpty() ? std::nullopt : std::optional<QByteArray>(dryRun));
        BuildRig rig(tool);
        if (!appThere) QDir(rig.appPath()).removeRecursively();
        rig.model->startBuild();
        if (cancel) {
            QVERIFY(waitReady(rig));
            QVERIFY(rig.model->flushRunRecord(10000));
            const RunRecord during = readRecord(rig);
            QVERIFY(during.running);
            QCOMPARE(during.frontEnd, QStringLiteral("window"));
            QCOMPARE(during.pid, ::getpid());
            QCOMPARE(during.group, currentBuildPID());
            QCOMPARE(during.groupStart, proc::startTime(currentBuildPID()));
            QCOMPARE(during.buildFolder, rig.home.path() + QStringLiteral("/out"));
            QCOMPARE(during.stageIndex, 4);
            QCOMPARE(during.stageName, QStringLiteral("toolchain"));
            rig.model->cancel();
        }
        QVERIFY(rig.waitForEnd(20000));
        QVERIFY(rig.model->flushRunRecord(10000));
        const RunRecord r = readRecord(rig);
        QVERIFY(!r.running);
        QCOMPARE(r.outcomeText(), outcome);
        QCOMPARE(r.exitStatus.value_or(-2), exitStatus);
        QCOMPARE(r.signal.value_or(0), signal);
        QCOMPARE(r.dryRun, !dryRun.isEmpty());
        QVERIFY(!r.ended.isEmpty());
        // The record names the run whose header the log file carries.
        QVERIFY(rig.logFile().contains("=== Korvane Setup build started " + r.started.toUtf8() +
                                       " ===\n"));
        // The build is free again once the end is written.
        QTRY_VERIFY_WITH_TIMEOUT(!BuildLock::isHeld(lockPath(rig)), 10000);
    }

    // Neither the lock nor the record ever blocks on a FIFO put in a file's place, and a
    // record that is not one reads as none.
    void oddFilesNeverBlock_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("not a record") << "text";
    }
    void oddFilesNeverBlock() {
        QFETCH(QString, kind);
        TempHome home;
        const QString lock = home.path() + QStringLiteral("/x.lock");
        const QString record = home.path() + QStringLiteral("/x.json");
        for (const QString& path : {lock, record}) {
            if (kind == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("{\"started\": 3}");
            }
        }
        BuildLock l(lock);
        QString error;
        QCOMPARE(l.acquire(&error) == BuildLock::Result::acquired, kind == QLatin1String("text"));
        QVERIFY(!RunRecord::read(record).has_value());
    }

    // A lock that cannot be taken at all refuses the build, saying why, in both the claim and
    // the model (the window's Build page shows the model's text); nothing is started. Out of
    // descriptors, the words say so rather than blame the folder.
    void aLockThatCannotBeTakenRefusesTheBuild_data() {
        QTest::addColumn<QString>("inTheWay");  // what is in place of the lock's folder or file
        QTest::addColumn<QString>("text");      // FOLDER: the lock's folder
        const auto unwritable = [](const QString& reason) {
            return "The build cannot start: FOLDER cannot be written (" + reason +
                   "), and the lock that lets only one build run at a time is kept there. Make "
                   "that folder writable, then start the build again.";
        };
        QTest::newRow("a file as the folder") << "file" << unwritable("Not a directory");
        QTest::newRow("a folder as the lock") << "folder" << unwritable("Is a directory");
        QTest::newRow("a FIFO as the lock") << "fifo" << unwritable("not a regular file");
        QTest::newRow("no descriptor left")
            << "no descriptor"
            << "Korvane Setup has too many files open to start the build (" +
                   QString::fromLocal8Bit(std::strerror(EMFILE)) +
                   "). Quit it and open it again (or raise its limit on open files), then start "
                   "the build again.";
    }
    void aLockThatCannotBeTakenRefusesTheBuild() {
        QFETCH(QString, inTheWay);
        QFETCH(QString, text);
        BuildRig rig("tool_stages.py");
        const QString folder = rig.home.path() + QStringLiteral("/Korvane");
        text.replace(QStringLiteral("FOLDER"), folder);
        QDir(folder).removeRecursively();
        if (inTheWay == QLatin1String("file")) {
            rig.home.file(QStringLiteral("Korvane"), "x");
        } else {
            QVERIFY(QDir().mkpath(folder));
            if (inTheWay == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(lockPath(rig)));
            else if (inTheWay == QLatin1String("fifo"))
                QCOMPARE(::mkfifo(QFile::encodeName(lockPath(rig)).constData(), 0600), 0);
        }
        // No descriptor left: the limit is the lowest free one, for the two starts only.
        rlimit original{};
        ::getrlimit(RLIMIT_NOFILE, &original);
        const auto tighten = [&] {
            if (inTheWay != QLatin1String("no descriptor")) return;
            // The model's background looks (the build folder's free space) open files of
            // their own: once they have closed them, no descriptor frees up under the limit.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
            const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close(lowest);
            rlimit tight = original;
            tight.rlim_cur = rlim_t(lowest);
            ::setrlimit(RLIMIT_NOFILE, &tight);
        };
        const auto restore = [&] { ::setrlimit(RLIMIT_NOFILE, &original); };

        RunClaim claim(lockPath(rig), recordPath(rig));
        RunClaim::Holder holder;
        tighten();
        const bool claimed = claim.claim(RunRecord(), &holder);
        restore();
        QVERIFY(!claimed);
        QCOMPARE(holder.kind, RunClaim::Holder::Kind::unusable);
        QCOMPARE(holder.text, text);
        QVERIFY(!holder.stoppable);

        // A fresh model, whose first look for a build held elsewhere answers after the start
        // (finding none, as the lock cannot even be tried): the refusal is said until the
        // next start all the same.
        rig.model = std::make_unique<Model>();
        rig.model->setOut(rig.home.path() + QStringLiteral("/out"));
        QSignalSpy state(rig.model.get(), &Model::stateChanged);
        tighten();
        rig.model->startBuild();
        restore();
        QVERIFY(!rig.model->runInProgress());
        QCOMPARE(rig.model->otherBuildText(), text);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QVERIFY(deliverPosted());
        QCOMPARE(rig.model->otherBuildText(), text);
        QCOMPARE(state.count(), 0);
        QVERIFY(!RunRecord::read(recordPath(rig)).has_value());
    }

    // The record reads back as written, and a write replaces the file whole.
    void theRecordRoundTrips() {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/run.json");
        RunRecord r;
        r.started = QStringLiteral("2025-03-01 14:02:05 +0000");
        r.frontEnd = QStringLiteral("command line");
        r.pid = 4711;
        r.pidStart = 18446744073709551000ull;  // beyond what a JSON number keeps exactly
        r.group = 4712;
        r.buildFolder = QStringLiteral("/tmp/b \"x\"");
        r.stageIndex = 7;
        r.stageName = QStringLiteral("lift");
        r.stagesDone = {QStringLiteral("preflight")};
        r.running = false;
        r.outcome = RunRecord::Outcome::signalled;
        r.signal = 9;
        QVERIFY(r.write(path));
        const std::optional<RunRecord> back = RunRecord::read(path);
        QVERIFY(back);
        QCOMPARE(back->toJson(), r.toJson());
        QCOMPARE(back->pidStart, r.pidStart);
        QCOMPARE(back->outcomeText(), QStringLiteral("stopped by signal 9"));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("run.json")});
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestRunClaim)
#include "test_run_claim.moc"
