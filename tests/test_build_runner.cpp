// The build runner on its own: no model, no home folder, only a fixture tool, a log file in
// a temporary folder and the runner's signals.
#include "core/platform/process.h"
#include "core/runner/build_runner.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using namespace kvn;
using namespace kvn::test;

namespace {

const QByteArray kHeader = "\n=== header ===\n";

using Escalations = QList<QPair<int, bool>>;  // signal, byTimer

struct Runner {
    QTemporaryDir dir;
    std::unique_ptr<BuildRunner> runner;
    QStringList lines;                    // the run in progress
    QStringList stray;                    // runs that had finished
    Escalations escalations;              // every escalated()
    QList<QPair<qint32, bool>> outcomes;  // every ended(): status, bySignal
    QList<int> linesAtEnd;                // how many lines had come at each ended()

    explicit Runner(const BuildRunner::Timing& timing = {})
        : runner(std::make_unique<BuildRunner>(timing)) {
        QObject::connect(runner.get(), &BuildRunner::outputLines,
                         [this](const QStringList& batch) { lines << batch; });
        QObject::connect(runner.get(), &BuildRunner::strayLines,
                         [this](const QStringList& batch) { stray << batch; });
        QObject::connect(runner.get(), &BuildRunner::escalated, [this](int signal, bool byTimer) {
            escalations.append({signal, byTimer});
        });
        QObject::connect(runner.get(), &BuildRunner::ended, [this](qint32 status, bool bySignal) {
            outcomes.append({status, bySignal});
            linesAtEnd.append(int(lines.size()));
        });
    }
    ~Runner() {
        // A failed test may leave its tool running.
        if (runner && runner->inProgress()) {
            ::kill(-runner->pid(), SIGKILL);
            (void)QTest::qWaitFor([this] { return !runner->inProgress(); }, 10000);
        }
        runner.reset();
        setCurrentBuildPID(0);
    }
    QString logPath() const { return dir.path() + QStringLiteral("/build.log"); }
    bool start(const QString& tool, QString* error = nullptr) {
        BuildRunner::Request request;
        request.program = python3();
        request.args = {fixture(tool)};
        request.env = proc::environmentWith("PYTHONUNBUFFERED", "1");
        request.logPath = logPath();
        request.logHeader = kHeader;
        return runner->start(request, error);
    }
    QByteArray logFile() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool waitForLine(const QString& text, int ms = 10000) const {
        return QTest::qWaitFor([&] { return lines.contains(text); }, ms);
    }
    bool waitForStray(const QString& text, int ms = 10000) const {
        return QTest::qWaitFor([&] { return stray.contains(text); }, ms);
    }
    bool waitForEnd(int ms = 10000) const {
        return QTest::qWaitFor([&] { return !outcomes.isEmpty(); }, ms);
    }
};

// The process state letter from /proc (Z: exited and not yet reaped), or 0 when it is gone.
char processState(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

}  // namespace

class TestBuildRunner : public QObject {
    Q_OBJECT
private slots:
    void linesAndOutcome_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<QStringList>("expected");
        const QStringList stopped{"[1/13] preflight: ok", "[2/13] workspace: ok",
                                  "[3/13] upstream: fetching", "error: the download failed"};
        QTest::newRow("exit 0") << "tool_exit.py" << QByteArray("0") << 0 << false << stopped;
        QTest::newRow("exit 3") << "tool_exit.py" << QByteArray("3") << 3 << false << stopped;
        QTest::newRow("killed by SIGKILL")
            << "tool_signal.py" << QByteArray() << int(SIGKILL) << true
            << QStringList{"[1/13] preflight: ok", "[2/13] workspace: about to crash"};
    }
    void linesAndOutcome() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, exitCode);
        QFETCH(int, status);
        QFETCH(bool, bySignal);
        QFETCH(QStringList, expected);
        ScopedEnv code("TOOL_EXIT", exitCode);
        Runner r;
        QVERIFY(r.start(tool));
        QVERIFY(r.runner->inProgress());
        const pid_t pid = r.runner->pid();
        QVERIFY(pid > 0);
        QCOMPARE(currentBuildPID(), pid);
        // Nothing arrives before the event loop runs: the steps are posted.
        QVERIFY(r.lines.isEmpty());

        QVERIFY(r.waitForEnd());
        QCOMPARE(r.lines, expected);
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{status, bySignal}}));
        QVERIFY(!r.runner->inProgress());
        QCOMPARE(r.runner->pid(), 0);
        QCOMPARE(currentBuildPID(), 0);
        QCOMPARE(processState(pid), 0);  // reaped once the run is over
        // The header, then the tool's bytes unchanged.
        QCOMPARE(r.logFile(), kHeader + expected.join('\n').toUtf8() + '\n');
        QTest::qWait(50);
        QCOMPARE(r.outcomes.size(), 1);
    }

    void failedStart() {
        Runner r;
        BuildRunner::Request request;
        request.program = QStringLiteral("/nonexistent/python3");
        request.logPath = r.logPath();
        request.logHeader = kHeader;
        QString error;
        QVERIFY(!r.runner->start(request, &error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
        QVERIFY(!r.runner->inProgress());
        QCOMPARE(r.runner->pid(), 0);
        QCOMPARE(currentBuildPID(), 0);
        QVERIFY(!r.runner->cancel());
        QCOMPARE(r.logFile(), kHeader);
        QTest::qWait(100);
        QVERIFY(r.lines.isEmpty());
        QVERIFY(r.outcomes.isEmpty());
    }

    void secondStartDuringARunIsRefused() {
        Runner r;
        QVERIFY(r.start("tool_wait.py"));
        QVERIFY(r.waitForLine("[4/13] toolchain: waiting"));
        const pid_t pid = r.runner->pid();
        QString error = "untouched";
        QVERIFY(!r.start("tool_exit.py", &error));
        QCOMPARE(error, QString());
        QCOMPARE(r.runner->pid(), pid);
        QCOMPARE(r.logFile().count(kHeader), 1);
        QVERIFY(r.runner->cancel());
        QVERIFY(r.waitForEnd());
    }

    // The escalation with the runner's own timing: SIGINT at once, SIGTERM once the delay
    // has passed, and only for a tool that is still running.
    void cancelEscalates_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("the tool stops with 1") << QByteArray("honour") << 1 << false << false;
        QTest::newRow("no handler: SIGINT ends it")
            << QByteArray("default") << int(SIGINT) << true << false;
        QTest::newRow("ignored: SIGTERM ends it")
            << QByteArray("ignore") << int(SIGTERM) << true << true;
    }
    void cancelEscalates() {
        QFETCH(QByteArray, mode);
        QFETCH(int, status);
        QFETCH(bool, bySignal);
        QFETCH(bool, terminated);
        ScopedEnv sigint("TOOL_SIGINT", mode);
        Runner r({400, 3000});
        QCOMPARE(r.runner->timing().cancelEscalationMs, 400);
        QVERIFY(r.start("tool_wait.py"));
        QVERIFY(QTest::qWaitFor([&] { return r.lines.size() >= 2; }, 10000));  // "ready <pid>"
        QElapsedTimer clock;
        clock.start();
        QVERIFY(r.runner->cancel());
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{status, bySignal}}));
        QCOMPARE(r.lines.contains("got SIGTERM"), terminated);
        if (terminated) {
            QVERIFY(r.lines.contains("interrupt ignored"));
            QVERIFY2(clock.elapsed() >= 390, qPrintable(QString::number(clock.elapsed())));
        }
        QVERIFY(!r.runner->cancel());  // nothing runs any more
        QCOMPARE(r.escalations.isEmpty(), !terminated);
    }

    // However the tool takes the signals, a cancel ends the run: a stopped tool is woken to
    // take them, and one that ignores SIGINT and SIGTERM is killed at the bound.
    void cancelEndsEveryTool_data() {
        QTest::addColumn<QByteArray>("ignore");
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<int>("status");
        QTest::addColumn<Escalations>("escalations");
        const Escalations killed{{SIGTERM, true}, {SIGKILL, true}};
        QTest::newRow("ignores SIGINT and SIGTERM")
            << QByteArray("1") << QByteArray("0") << int(SIGKILL) << killed;
        QTest::newRow("stopped, takes the interrupt once woken")
            << QByteArray("0") << QByteArray("1") << int(SIGINT) << Escalations{};
        QTest::newRow("stopped and ignoring both")
            << QByteArray("1") << QByteArray("1") << int(SIGKILL) << killed;
    }
    void cancelEndsEveryTool() {
        QFETCH(QByteArray, ignore);
        QFETCH(QByteArray, stop);
        QFETCH(int, status);
        QFETCH(Escalations, escalations);
        ScopedEnv ignoring("STUBBORN_IGNORE", ignore);
        ScopedEnv stopping("STUBBORN_STOP", stop);
        Runner r({300, 3000, 300});
        QVERIFY(r.start("tool_stubborn.py"));
        const pid_t pid = r.runner->pid();
        QVERIFY(r.waitForLine(QStringLiteral("ready %1").arg(pid)));
        if (stop == "1") QVERIFY(QTest::qWaitFor([&] { return processState(pid) == 'T'; }, 10000));
        QVERIFY(r.runner->cancel());
        QVERIFY(r.waitForEnd(20000));
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{status, true}}));
        QCOMPARE(r.escalations, escalations);
        if (ignore == "1") {
            // It did take each signal, and went on.
            QVERIFY(r.lines.contains("interrupt ignored"));
            QVERIFY(r.lines.contains("terminate ignored"));
        }
    }

    // A request to stop during a cancel: SIGTERM at once, then SIGKILL at once.
    void terminateThenKill() {
        Runner r({600000, 3000, 600000});
        QVERIFY(r.start("tool_stubborn.py"));
        QVERIFY(r.waitForLine(QStringLiteral("ready %1").arg(r.runner->pid())));
        QVERIFY(r.runner->cancel());
        QVERIFY(r.waitForLine("interrupt ignored"));
        QCOMPARE(r.runner->terminate(), int(SIGTERM));
        QVERIFY(r.waitForLine("terminate ignored"));
        QVERIFY(r.outcomes.isEmpty());
        QCOMPARE(r.runner->terminate(), int(SIGKILL));
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{SIGKILL, true}}));
        QCOMPARE(r.escalations, (Escalations{{SIGTERM, false}, {SIGKILL, false}}));
        QCOMPARE(r.runner->terminate(), 0);  // nothing runs any more
    }

    // A tool that reads its input gets end of file, even when this process's own input is
    // open and silent (a terminal nobody types into): it goes on instead of waiting.
    void toolReadingItsInputGetsEndOfFile() {
        SilentStdin silent;
        Runner r;
        QVERIFY(r.start("tool_reads_input.py"));
        QVERIFY(r.waitForEnd(20000));
        QCOMPARE(r.lines, (QStringList{"[1/13] preflight: reading input", "input ended: 0 bytes"}));
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{3, false}}));
    }

    // The tool exits while a process it started holds the output open: the exit is seen
    // without reaping, so the pid (and the group id) stays ours; the fallback ends the run; the late output still comes, after the end, and is not
    // written to the log file.
    void exitSeenWithoutReapingThenLateOutput() {
        ScopedEnv delay("GRANDCHILD_DELAY", QByteArray("1.5"));
        Runner r({15000, 600});
        QVERIFY(r.start("tool_grandchild.py"));
        const pid_t pid = r.runner->pid();
        QVERIFY(r.waitForLine("tool exits now"));
        QVERIFY(QTest::qWaitFor([&] { return processState(pid) == 'Z'; }, 10000));
        QVERIFY(r.outcomes.isEmpty());
        QVERIFY(r.runner->inProgress());
        QCOMPARE(r.runner->pid(), pid);
        QCOMPARE(currentBuildPID(), pid);

        QVERIFY(r.waitForEnd());
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{0, false}}));
        QCOMPARE(r.linesAtEnd, QList<int>{1});
        QCOMPARE(processState(pid), 0);
        // Shown apart: a line of no run in progress.
        QVERIFY(r.waitForStray("late line from the grandchild"));
        QCOMPARE(r.lines, QStringList{"tool exits now"});
        QCOMPARE(r.stray, QStringList{"late line from the grandchild"});
        QCOMPARE(r.logFile(), kHeader + "tool exits now\n");
        QCOMPARE(r.outcomes.size(), 1);
    }

    // A late partial line of an old run is shown on its own when its output ends, never
    // glued to the next run's lines, and never written to the next run's file (which is
    // open while the late output arrives).
    void lateOutputNeverMixesWithTheNextRun() {
        ScopedEnv delay("GRANDCHILD_DELAY", QByteArray("1.0"));
        ScopedEnv text("GRANDCHILD_TEXT", QByteArray("late partial"));
        Runner r({15000, 100});
        QVERIFY(r.start("tool_grandchild.py"));
        QVERIFY(r.waitForEnd());
        QVERIFY(!r.lines.contains("late partial"));
        QVERIFY(r.start("tool_wait.py"));
        // The late output came during the next run, and is not taken for its own.
        QVERIFY(r.waitForStray("late partial"));
        QVERIFY(r.runner->inProgress());
        QVERIFY(!r.lines.contains("late partial"));
        QVERIFY(r.waitForLine("[4/13] toolchain: waiting"));
        QVERIFY(!r.logFile().contains("late partial"));
        QVERIFY(r.runner->cancel());
        QVERIFY(QTest::qWaitFor([&] { return r.outcomes.size() == 2; }, 10000));
        QVERIFY(!r.logFile().contains("late partial"));
    }

    // A tool that writes in small pieces, faster than they are handled, and a main thread
    // that is busy for a while: the reads gathered meanwhile reach the screen and the log
    // file whole, once each and in order.
    void smallWritesArriveWholeAndInOrder() {
        ScopedEnv count("TOOL_LINES", QByteArray("20000"));
        Runner r;
        // Now and then the main thread is slow to handle a batch, as while it paints.
        int seen = 0;
        QObject::connect(r.runner.get(), &BuildRunner::outputLines, [&seen] {
            if (++seen % 20 == 0) QThread::msleep(3);
        });
        QVERIFY(r.start("tool_lines.py"));
        QThread::msleep(30);
        QVERIFY(r.waitForEnd(60000));
        QStringList expected;
        for (int i = 1; i <= 20000; ++i)
            expected << QStringLiteral("line %1 %2").arg(i).arg(QString(i % 5, QChar(0xe9)));
        QCOMPARE(r.lines.size(), expected.size());
        QCOMPARE(r.lines, expected);
        QCOMPARE(r.logFile(), kHeader + expected.join('\n').toUtf8() + '\n');
        QCOMPARE(r.outcomes, (QList<QPair<qint32, bool>>{{0, false}}));
    }

    // The runner goes away during a run: its threads post nothing into it, and the child is
    // still reaped once it ends.
    // The log file gets the tool's output while the main thread is busy (a long paint, a
    // slow slice): it is written as the output is read, not when the main thread handles it.
    void theLogFollowsTheToolWhileTheMainThreadIsBusy() {
        Runner r;
        const QString go = r.dir.filePath(QStringLiteral("go"));
        ScopedEnv count("BURST_LINES", QByteArray("400"));
        ScopedEnv pause("BURST_PAUSE", QByteArray("200"));
        ScopedEnv goFile("TOOL_GO_FILE", go.toUtf8());
        QVERIFY(r.start("tool_bursts.py"));
        // Lines 0 to 200 come before the tool waits; no event loop runs meanwhile.
        const QByteArray before = "line 200 " + QByteArray(200, 'x') + "\n";
        QDeadlineTimer deadline(60000);
        while (!r.logFile().endsWith(before) && !deadline.hasExpired()) QThread::msleep(20);
        QVERIFY2(r.logFile().endsWith(before), r.logFile().right(200).constData());
        QVERIFY(r.lines.isEmpty());
        (void)QFile(go).open(QIODevice::WriteOnly);
        QVERIFY(r.waitForEnd(60000));
        QCOMPARE(r.lines.size(), 400);
        const QByteArray log = r.logFile();
        QVERIFY(log.startsWith(kHeader));
        QCOMPARE(log.mid(kHeader.size()), r.lines.join('\n').toUtf8() + '\n');
    }

    void destroyedDuringARun() {
        Runner r;
        QVERIFY(r.start("tool_wait.py"));
        QVERIFY(r.waitForLine("[4/13] toolchain: waiting"));
        const pid_t pid = r.runner->pid();
        r.runner.reset();
        QCOMPARE(currentBuildPID(), 0);
        ::kill(-pid, SIGKILL);
        QVERIFY(QTest::qWaitFor([pid] { return processState(pid) == 0; }, 5000));
        QVERIFY(r.outcomes.isEmpty());
    }

    // The runner goes away while its reader waits for the main thread to take the output in
    // flight (no event is handled here meanwhile): the reader is woken and drains the pipe,
    // so the tool writes to its end and exits, and is reaped.
    void destroyedWhileItsReaderWaitsForRoom() {
        constexpr int kTotal = 4 * 1024 * 1024;
        Runner r;
        const QString progress = r.dir.path() + QStringLiteral("/progress");
        BuildRunner::Request request;
        request.program = python3();
        request.args = {fixture("tool_flood.py")};
        QByteArrayList env = proc::environmentWith("FLOOD_BYTES", QByteArray::number(kTotal));
        env.removeIf([](const QByteArray& e) { return e.startsWith("FLOOD_PROGRESS="); });
        env.append("FLOOD_PROGRESS=" + QFile::encodeName(progress));
        request.env = env;
        QVERIFY(r.runner->start(request));
        const pid_t pid = r.runner->pid();
        const auto written = [&] {
            QFile f(progress);
            return f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
        };
        // Past what may be in flight: the reader has stopped for room, or is about to.
        QDeadlineTimer patience(30000);
        while (written() < 512 * 1024 && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(written() >= 512 * 1024);
        r.runner.reset();
        QVERIFY(QTest::qWaitFor([pid] { return processState(pid) == 0; }, 30000));
        QVERIFY(written() >= kTotal);
        QVERIFY(r.outcomes.isEmpty());
        QVERIFY(r.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBuildRunner)
#include "test_build_runner.moc"
