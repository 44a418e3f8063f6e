/*
 * Tests the prerequisite check from its parts to the whole: running a child process and capturing
 * its output, decoding the JSON reply, and the check itself, alone and behind the model. A check
 * runs on the global thread pool, where it probes the system and starts the kit's tool with
 * Python, and its result comes back to the main thread through the event loop. The fixtures steer
 * the tool through environment variables and the platform table, which are shared by the whole
 * process. A test therefore builds its rig first, then the variables, then the model or check, so
 * that they are taken down in the opposite order.
 */
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/process.h"
#include "core/prereqs/check_reply.h"
#include "core/prereqs/prereq_check.h"
#include "core/prereqs/run_capture.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>

using namespace kvn;
using namespace kvn::test;

namespace {

// Several rows below rewrite pieces of this text, such as `"4.2"`, `"not found"` or `,"fix":"brew
// install dotnet"`. `replace` does nothing when its text is not found, so a change here must be
// carried over there, or those rows would test the good reply unnoticed.
const QByteArray kGoodReply =
    R"([{"id":"brew","title":"Homebrew","ok":true,"required":true,"detail":"4.2","fix":"/bin/bash -c 'install brew'"},)"
    R"( {"id":"dotnet","title":".NET 10 SDK","ok":false,"required":false,"detail":"not found","fix":"brew install dotnet"}])";

// What `kGoodReply` decodes to, so the two change together. The fields are id, title, ok,
// required, detail and fix.
QList<Prereq> goodList() {
    return {{"brew", "Homebrew", true, true, "4.2", "/bin/bash -c 'install brew'"},
            {"dotnet", ".NET 10 SDK", false, false, "not found", "brew install dotnet"}};
}

// Keeps failure messages short. A detail of 1048576 characters shows its first 80 and then
// "+1048576" after the brace. Two long details that differ only after character 80 look the same
// here, so `check()` also compares the lists themselves. The fields go in with one `arg` call, so
// a "%1" inside a field is left alone.
QString describe(const QList<Prereq>& list) {
    QStringList rows;
    for (const Prereq& p : list)
        rows << QStringLiteral("{%1|%2|%3|%4|%5|%6}")
                        .arg(p.id, p.title, p.ok ? "ok" : "missing",
                             p.required ? "required" : "optional", p.detail.left(80), p.fix) +
                    (p.detail.size() > 80 ? QString("+%1").arg(p.detail.size()) : QString());
    return rows.join(QLatin1Char(','));
}

const QString kPython = QStringLiteral("/usr/bin/python3");

// A fake system: the given probe, interpreter candidates and a kit folder whose build tool
// is a fixture. Waits for every check to end before the table and kit go away.
struct CheckRig {
    // Has to stay the first member: `platform` and `kit` are initialised from `dir.path()`, and
    // members are built in the order they are declared. They are also destroyed in reverse, so the
    // folder is removed last.
    QTemporaryDir dir;
    TempHome home;
    FakeDesktop desktop;
    ScopedPlatform platform;
    ScopedEnv kit;
    QString kitPath;

    CheckRig(const QString& probe, const QStringList& candidates)
        : platform(table(probe, candidates)),
          kit("KVN_SETUP_KIT", QFile::encodeName(dir.path() + "/kit")) {
        kitPath = dir.path() + "/kit";
        // Makes the folder without the tool, which is the state the "kit without the tool" row
        // needs. Tests that want a tool call `installTool`.
        QDir().mkpath(kitPath + "/tools");
    }
    // This body runs before any member is destroyed. The wait has no time limit, so a check that
    // could not be ended would hang the test here.
    ~CheckRig() { QThreadPool::globalInstance()->waitForDone(); }

    // Called while the members are still being initialised, so it may use `dir` and nothing
    // declared after it. `systemPython` points at a path that does not exist, which keeps the
    // machine's real interpreter out of the cases that are meant to have none.
    PlatformTable table(const QString& probe, const QStringList& candidates) {
        PlatformTable t = linuxPlatformTable();
        t.probeProgram = probe;
        t.probeArgs = {"--version"};
        t.pythonCandidates = candidates;
        t.systemPython = dir.path() + "/missing/python3";
        t.fallbackTitle = "Fake developer tools";
        t.fallbackFix = "fake-install --tools";
        return t;
    }
    // Writes the fixture under the name the check looks for, replacing a tool installed earlier;
    // two tests swap tools this way between refreshes. A failed QVERIFY leaves only this helper,
    // and the calling test goes on.
    void installTool(const QString& fixtureName) {
        QFile f(fixture(fixtureName));
        QVERIFY(f.open(QIODevice::ReadOnly));
        writeScript(kitPath + "/tools/kvn_setup_cmd.py", f.readAll());
    }
    // Returns the path even if the file could not be written.
    QString file(const QString& name, const QByteArray& content) {
        const QString p = dir.path() + "/" + name;
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) f.write(content);
        return p;
    }
    // The single record shown when the tool's list cannot be used. Title and fix repeat what
    // `table()` sets, and the probe's result alone decides `ok` and the detail text.
    Prereq fallback(bool clt) const {
        return {"clt",
                "Fake developer tools",
                clt,
                true,
                clt ? "installed" : "not installed; install these first, then Check again",
                "fake-install --tools"};
    }
};

// The tool's knobs, all set (or cleared) for one test.
struct ToolKnobs {
    // The tool inherits this process's environment, so the knobs must be in place before the check
    // starts it. A tool that is already running keeps the values it was started with.
    ScopedEnv reply, exit, noise, sleep, record;
    ToolKnobs(const QString& replyFile, int exitCode = 0, int stderrBytes = 0, double seconds = 0,
              const QString& recordFile = {})
        : reply("KVN_TEST_REPLY_FILE", QFile::encodeName(replyFile)),
          exit("KVN_TEST_EXIT", QByteArray::number(exitCode)),
          noise("KVN_TEST_STDERR_BYTES", QByteArray::number(stderrBytes)),
          sleep("KVN_TEST_SLEEP", QByteArray::number(seconds)),
          record("KVN_TEST_RECORD", recordFile.isEmpty()
                                        ? std::nullopt
                                        : std::optional(QFile::encodeName(recordFile))) {}
};

using End = CaptureResult::End;

// Does nothing, but has to exist: an ignored SIGALRM would interrupt no system call, and the
// default action would end the test program.
void onSignal(int) {}

// The process id a fixture wrote to `path`, once it is there.
pid_t pidFrom(const QString& path) {
    // Looks again until a positive number can be read, so a file that exists but is still empty
    // does not count. After 20 s the result is 0. Waiting this way runs the event loop, so results
    // of a check may be delivered meanwhile.
    pid_t pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            QFile f(path);
            pid = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().toInt()) : 0;
            return pid > 0;
        },
        20000);
    return pid;
}

// Whether the process exists at all (a zombie counts: it has not been reaped).
bool processExists(pid_t pid) {
    // Looks in /proc, so it works on Linux. A pid of 0, which `pidFrom` returns when it gives up,
    // counts as not existing.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace

class TestPrereqs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Without it, a machine whose pool has one thread would queue the second check of
        // `aNewerCheckReplacesTheOneInFlight` behind the first.
        if (!Paths::isExecutableFile(kPython)) QSKIP("needs /usr/bin/python3");
        // Overlapping checks run side by side.
        if (QThreadPool::globalInstance()->maxThreadCount() < 2)
            QThreadPool::globalInstance()->setMaxThreadCount(2);
    }

    // --- runCapture ----------------------------------------------------------------------

    void capture_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        // The exit code, or the number of the signal that ended the program, or -1 when it could
        // not be started.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("status and output")
            << "/bin/sh" << QStringList{"-c", "printf hello; exit 3"} << 3 << "hello";
        // The "sh" after the script becomes `$0`, so `$@` holds the other three. `$HOME` arrives
        // unexpanded, and the empty argument shows as the last bare bar.
        QTest::newRow("arguments passed as given")
            << "/bin/sh" << QStringList{"-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", ""} << 0
            << "a b|$HOME||";
        QTest::newRow("standard error is not captured")
            << "/bin/sh" << QStringList{"-c", "echo out; echo err >&2; echo out2"} << 0
            << "out\nout2\n";
        // The octal escapes are the bytes 0xFF and 0xFE. Neither can occur in UTF-8, and each
        // gives its own replacement character.
        QTest::newRow("invalid UTF-8 becomes U+FFFD")
            << "/bin/sh" << QStringList{"-c", "printf 'a\\377\\376b'"} << 0
            << QString::fromUtf8("a\uFFFD\uFFFDb");
        // The status is 9 for SIGKILL, and the "x" written before the end is kept.
        QTest::newRow("ended by a signal")
            << "/bin/sh" << QStringList{"-c", "printf x; kill -9 $$"} << 9 << "x";
        QTest::newRow("missing program") << "/nonexistent/tool" << QStringList{} << -1 << "";
        QTest::newRow("not executable")
            << QString(KVN_FIXTURES_DIR "/.keep") << QStringList{} << -1 << "";
        // The script itself exists; starting it fails because the interpreter on its first line
        // does not. That has to look the same as a missing program.
        QTest::newRow("interpreter line names a missing program")
            << fixture("check_broken_python") << QStringList{} << -1 << "";
        QTest::newRow("a folder") << "/tmp" << QStringList{} << -1 << "";
    }
    void capture() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, output);
        const CaptureResult r = runCapture(program, args);
        QCOMPARE(r.status, status);
        QCOMPARE(r.output, output);
        // Reaped: no child of ours is left behind, not even a zombie.
        errno = 0;
        // With WNOHANG this gives 0 while a child still runs and a pid for one it has just reaped.
        // Only the absence of children gives -1 with ECHILD, so `errno` is cleared first.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
    }

    // Standard error is filled both before and after standard output. A capture that left a full
    // standard error pipe unread would block the child, and the call would not return.
    void captureBigOutputOnBothStreams() {
        // Far more than a pipe holds, on both streams: must end, whole and unmixed.
        const CaptureResult r =
            runCapture("/bin/sh", {"-c",
                                   "head -c 1048576 /dev/zero | tr '\\0' e >&2;"
                                   "head -c 1048576 /dev/zero | tr '\\0' o;"
                                   "head -c 1048576 /dev/zero | tr '\\0' e >&2"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.output.size(), 1048576);
        // As many "o" as there are characters, 1048576, so no "e" from standard error got in.
        QCOMPARE(r.output.count(QLatin1Char('o')), 1048576);
    }

    void captureSurvivesInterruptingSignals() {
        // A handler without SA_RESTART makes blocking reads and waits fail with EINTR.
        struct sigaction sa {
        }, old{};
        // `sa` is zeroed, so `sa_flags` lacks SA_RESTART. The old action is kept in `old` to be
        // put back at the end.
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        QCOMPARE(::sigaction(SIGALRM, &sa, &old), 0);
        // The first signal comes after 5000 µs and then one every 5 ms, so the 0.4 s of sleeping
        // sees about 80 of them. The child is not hit, because interval timers are not inherited.
        // The timer is stopped before the old handler returns, since a late SIGALRM under the
        // default action would end the test program.
        itimerval every{{0, 5000}, {0, 5000}}, off{};
        ::setitimer(ITIMER_REAL, &every, nullptr);
        const CaptureResult r =
            runCapture("/bin/sh", {"-c", "printf a; sleep 0.2; printf b; sleep 0.2; exit 4"});
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &old, nullptr);
        QCOMPARE(r.status, 4);
        QCOMPARE(r.output, QString("ab"));
    }

    // The child closes its output and runs on: the capture waits for its exit within the
    // same bounds, and when the time runs out or a stop is asked, kills and reaps it.
    void captureAfterTheOutputEnds_data() {
        QTest::addColumn<QString>("script");  // $1: where it writes its pid, output closed
        // -1 sets no time limit.
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("stop");  // asked once the pid is written
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        // Standard output is closed before the pid is written, so once the file can be read, the
        // output has already ended. In the rows that add `exec sleep`, sleep takes over the
        // shell's pid, and killing that pid ends it directly.
        const QString closed = QStringLiteral("exec >&-; printf %s $$ > \"$1\"; ");
        QTest::newRow("exits later") << "printf a; " + closed + "sleep 0.3; exit 5" << -1 << false
                                     << int(End::exited) << 5 << "a";
        QTest::newRow("a signal ends it later") << "printf b; " + closed + "sleep 0.3; kill -9 $$"
                                                << -1 << false << int(End::exited) << 9 << "b";
        // The 3 s also cover the start of the shell, which must have written its pid before it is
        // killed. Status 9 is the SIGKILL that the capture itself sends.
        QTest::newRow("never exits, timed out") << "printf c; " + closed + "exec sleep 1000" << 3000
                                                << false << int(End::timedOut) << 9 << "c";
        QTest::newRow("never exits, asked to stop") << "printf d; " + closed + "exec sleep 1000"
                                                    << -1 << true << int(End::stopped) << 9 << "d";
    }
    void captureAfterTheOutputEnds() {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, stop);
        QFETCH(int, end);
        QFETCH(int, status);
        QFETCH(QString, output);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        std::atomic<bool> stopFlag{false};
        std::atomic<bool> done{false};
        CaptureResult r;
        // On its own thread, because `runCapture` blocks and the main thread has to raise the stop
        // flag and limit the wait. `r` is read only after `join`, so it needs no lock.
        std::thread capture([&] {
            r = runCapture("/bin/sh", {"-c", script, "sh", pidFile}, {timeoutMs, -1, &stopFlag});
            done = true;
        });
        const pid_t pid = pidFrom(pidFile);
        // Set only after the pid has been seen, so the stop arrives while the capture waits for
        // the exit and no longer for output.
        if (stop) stopFlag = true;
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 30000);
        if (!ended && pid > 0) ::kill(pid, SIGKILL);  // lets the thread end
        // Joined before the first QVERIFY: a failing one returns at once, and destroying a thread
        // that can still be joined ends the program.
        capture.join();
        QVERIFY(ended);
        QVERIFY(pid > 0);
        QCOMPARE(int(r.end), end);
        QCOMPARE(r.status, status);
        QCOMPARE(r.output, output);
        // A zombie would still be found, so this shows that the child was reaped as well as ended.
        QVERIFY(!processExists(pid));
    }

    // A child's exit wakes its watch at once, long before the wait's end, and leaves the
    // child to be reaped; one that ended before the watch was made is seen at the first look.
    void exitWatchSeesTheExit_data() {
        QTest::addColumn<bool>("endedBefore");
        QTest::newRow("ends while watched") << false;
        QTest::newRow("ended before the watch") << true;
    }
    void exitWatchSeesTheExit() {
        QFETCH(bool, endedBefore);
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        // The child loops until the file `go` exists and then exits with 7, so the test decides
        // when it ends.
        const proc::Spawned child = proc::spawn(
            {"/bin/sh", {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 7", "sh", go}});
        QVERIFY(child.pid > 0);
        proc::closeFd(child.outFd);
        // Creating the empty file is the whole signal; nothing is written to it.
        const auto release = [&] { QFile(go).open(QIODevice::WriteOnly); };
        if (endedBefore) {
            release();
            // Seen without reaping, so the watch below is made for a zombie.
            QCOMPARE(proc::waitWithoutReaping(child.pid).status, 7);
        }
        proc::ExitWatch watch(child.pid);
        // A wait of 0 only looks: false while the child loops, true when it had ended before the
        // watch was made.
        QCOMPARE(watch.wait(0), endedBefore);
        // Far longer than the test waits: only the exit can end this wait in time.
        std::atomic<bool> seen{false}, done{false};
        std::thread waiter([&] {
            // The main thread gives up after 60 s, half of this wait. A watch that missed the exit
            // therefore fails the test instead of passing when its own time runs out.
            seen = watch.wait(120000);
            done = true;
        });
        // May come before or after the waiter has entered its wait; the exit must be seen either
        // way.
        if (!endedBefore) release();
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, 60000);
        // Ends the child so that the watch can return and `join` does not hang. The checks come
        // after the join for the same reason as in `captureAfterTheOutputEnds`.
        if (!returned) ::kill(child.pid, SIGKILL);
        waiter.join();
        QVERIFY(returned);
        QVERIFY(seen);
        // Not reaped by the watch: the exit code is still there to collect.
        QCOMPARE(proc::waitForExit(child.pid), 7);
    }

    // --- the reply decoder -----------------------------------------------------------------

    void decode_data() {
        QTest::addColumn<QByteArray>("reply");
        // False means the whole reply is refused. `count` is then not looked at, so those rows
        // just give 0.
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("count");
        const QByteArray rec =
            R"({"id":"a","title":"A","ok":true,"required":false,"detail":"d","fix":"f"})";
        // Makes a reply of one record with one piece changed. `from` must match `rec` to the
        // letter, or the reply stays valid and the row fails.
        auto with = [&](const char* from, const char* to) {
            QByteArray r = rec;
            return "[" + r.replace(from, to) + "]";
        };
        QTest::newRow("two records") << kGoodReply << true << 2;
        QTest::newRow("white space around") << " \n\t" + kGoodReply + "\n\n" << true << 2;
        QTest::newRow("empty array") << QByteArray("[]") << true << 0;
        QTest::newRow("extra keys ignored")
            << with(R"("fix":"f")", R"("fix":"f","version":3,"x":null)") << true << 1;
        // One bad record refuses the whole reply; the good one before it is not kept.
        QTest::newRow("missing fix in the second record")
            << "[" + rec + "," + QByteArray(rec).replace(R"(,"fix":"f")", "") + "]" << false << 0;
        QTest::newRow("missing id") << with(R"("id":"a",)", "") << false << 0;
        QTest::newRow("null title") << with(R"("title":"A")", R"("title":null)") << false << 0;
        // Types are strict: 1 does not pass for true, nor "false" for false in the next row.
        QTest::newRow("number for a boolean") << with(R"("ok":true)", R"("ok":1)") << false << 0;
        QTest::newRow("text for a boolean")
            << with(R"("required":false)", R"("required":"false")") << false << 0;
        QTest::newRow("boolean for text")
            << with(R"("detail":"d")", R"("detail":false)") << false << 0;
        QTest::newRow("number for text") << with(R"("fix":"f")", R"("fix":7)") << false << 0;
        QTest::newRow("element not an object") << "[" + rec + ",\"b\"]" << false << 0;
        QTest::newRow("an object, not an array") << rec << false << 0;
        QTest::newRow("nested array") << "[[" + rec + "]]" << false << 0;
        // The reply has to be JSON from end to end. Text around the array is not skipped, although
        // white space is.
        QTest::newRow("progress line before")
            << "Checking the system...\n" + kGoodReply << false << 0;
        QTest::newRow("progress line after") << kGoodReply + "\nAll done.\n" << false << 0;
        QTest::newRow("two arrays") << kGoodReply + kGoodReply << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("white space only") << QByteArray(" \n") << false << 0;
        // Takes off the closing bracket, as when the tool's output breaks off.
        QTest::newRow("cut short") << kGoodReply.left(kGoodReply.size() - 1) << false << 0;
    }
    void decode() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, decodes);
        QFETCH(int, count);
        const auto list = decodeCheckReply(reply);
        QCOMPARE(list.has_value(), decodes);
        if (list) QCOMPARE(list->size(), count);
        // Both rows with two records carry `kGoodReply`, so the count is enough to pick them out.
        // A new row with two other records would fail here.
        if (list && count == 2) QCOMPARE(describe(*list), describe(goodList()));
    }

    void decodeKeepsTextAndOrder() {
        const auto list = decodeCheckReply(
            "[{\"id\":\"z\",\"title\":\"Zé \\\"q\\\"\",\"ok\":false,\"required\":true,"
            "\"detail\":\"line\\nnext\",\"fix\":\"echo 'a' \\u0024HOME\"},"
            " {\"id\":\"a\",\"title\":\"\",\"ok\":true,\"required\":false,\"detail\":\"\",\"fix\":"
            "\"\"}]");
        QVERIFY(list);
        QCOMPARE(describe(*list), describe({{"z", QString::fromUtf8("Zé \"q\""), false, true,
                                             "line\nnext", "echo 'a' $HOME"},
                                            {"a", "", true, false, "", ""}}));
    }

    // --- the check ---------------------------------------------------------------------------

    void check_data() {
        QTest::addColumn<QString>("probe");        // "true", "false" or "missing"
        QTest::addColumn<QString>("interpreter");  // "python", "none" or "broken"
        // "tool", "none", "no kit", "folder", "fifo", "link loop" or "unreadable"
        QTest::addColumn<QString>("kit");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("stderrBytes");
        // Whether the tool was started at all, judged later by its record file.
        QTest::addColumn<bool>("toolRuns");
        QTest::addColumn<QList<Prereq>>("expected");  // empty: the fallback record
        // Why there is no answer ({tool}, {python}: their paths); empty: it answered.
        QTest::addColumn<QString>("message");

        // Stands for the fallback record, which cannot be written here because it depends on the
        // probe's result. `check()` fills it in, and does the same for the paths in braces, which
        // are known only once the rig exists.
        const QList<Prereq> fallback;
        const QString noAnswer = QStringLiteral("The kit's check gave no answer: %1.");
        const QString notAList = noAnswer.arg("its reply was not a list of prerequisites");
        const QString noPython = noAnswer.arg("no Python 3 interpreter was found to run it");
        QTest::newRow("tools present, good reply")
            << "true"
            << "python"
            << "tool" << kGoodReply << 0 << 0 << true << goodList() << "";
        // The probe decides only whether the developer tools count as installed. The tool still
        // runs if an interpreter is found, and its list is used.
        QTest::newRow("probe missing, interpreter found")
            << "missing"
            << "python"
            << "tool" << kGoodReply << 0 << 0 << true << goodList() << "";
        QTest::newRow("probe missing, no interpreter")
            << "missing"
            << "none"
            << "tool" << kGoodReply << 0 << 0 << false << fallback << noPython;
        QTest::newRow("probe fails, no interpreter")
            << "false"
            << "none"
            << "tool" << kGoodReply << 0 << 0 << false << fallback << noPython;
        // The candidate is a file that cannot be started, so the message names it. This differs
        // from the rows where no interpreter is found.
        QTest::newRow("interpreter cannot start")
            << "true"
            << "broken"
            << "tool" << kGoodReply << 0 << 0 << false << fallback
            << noAnswer.arg("{python} could not be started");
        QTest::newRow("kit without the tool") << "true"
                                              << "python"
                                              << "none" << kGoodReply << 0 << 0 << false << fallback
                                              << noAnswer.arg("no build tool at {tool}");
        QTest::newRow("no kit folder") << "true"
                                       << "python"
                                       << "no kit" << kGoodReply << 0 << 0 << false << fallback
                                       << noAnswer.arg("no kit folder at {kit}");
        QTest::newRow("tool is a folder") << "true"
                                          << "python"
                                          << "folder" << kGoodReply << 0 << 0 << false << fallback
                                          << noAnswer.arg("the build tool {tool} is a folder");
        // Opening a FIFO for reading blocks until something writes to it, so the check has to
        // recognise one by its type.
        QTest::newRow("tool is a FIFO")
            << "true"
            << "python"
            << "fifo" << kGoodReply << 0 << 0 << false << fallback
            << noAnswer.arg("the build tool {tool} is not a regular file");
        // Following the link ends in the system's ELOOP error, whose text is part of the message.
        QTest::newRow("tool is a link to itself")
            << "true"
            << "python"
            << "link loop" << kGoodReply << 0 << 0 << false << fallback
            << noAnswer.arg(
                   "the build tool {tool} cannot be read (Too many levels of symbolic "
                   "links)");
        QTest::newRow("tool cannot be read")
            << "true"
            << "python"
            << "unreadable" << kGoodReply << 0 << 0 << false << fallback
            << noAnswer.arg("the build tool {tool} cannot be read (Permission denied)");
        // A failure status is no answer, whatever the tool listed: the fallback stands.
        QTest::newRow("nonzero exit, good reply")
            << "true"
            << "python"
            << "tool" << kGoodReply << 1 << 0 << true << fallback
            << noAnswer.arg("it exited with status 1");
        QTest::newRow("nonzero exit, tools missing")
            << "false"
            << "python"
            << "tool" << kGoodReply << 3 << 0 << true << fallback
            << noAnswer.arg("it exited with status 3");
        // The exit status is reported ahead of the reply: empty output alone would give the "not a
        // list" message.
        QTest::newRow("nonzero exit, no reply")
            << "true"
            << "python"
            << "tool" << QByteArray() << 1 << 0 << true << fallback
            << noAnswer.arg("it exited with status 1");
        QTest::newRow("nonzero exit, empty array")
            << "true"
            << "python"
            << "tool" << QByteArray("[]") << 2 << 0 << true << fallback
            << noAnswer.arg("it exited with status 2");
        // No output is not a list, so a message comes with the fallback record. The `[]` of the
        // next row is a valid answer and gives the same record without one.
        QTest::newRow("empty output")
            << "true"
            << "python"
            << "tool" << QByteArray() << 0 << 0 << true << fallback << notAList;
        // An answer: the tool found nothing to list.
        QTest::newRow("empty array")
            << "true"
            << "python"
            << "tool" << QByteArray("[]\n") << 0 << 0 << true << fallback << "";
        QTest::newRow("an object, not an array")
            << "true"
            << "python"
            << "tool" << QByteArray(R"({"id":"x"})") << 0 << 0 << true << fallback << notAList;
        QTest::newRow("two arrays")
            << "true"
            << "python"
            << "tool" << kGoodReply + "\n" + kGoodReply << 0 << 0 << true << fallback << notAList;
        // Even though the first record is complete, nothing of the list is shown.
        QTest::newRow("second record lacks fix")
            << "true"
            << "python"
            << "tool" << QByteArray(kGoodReply).replace(R"(,"fix":"brew install dotnet")", "") << 0
            << 0 << true << fallback << notAList;
        QTest::newRow("progress line before the JSON")
            << "true"
            << "python"
            << "tool"
            << "Looking around...\n" + kGoodReply << 0 << 0 << true << fallback << notAList;
        QTest::newRow("progress line after the JSON") << "true"
                                                      << "python"
                                                      << "tool" << kGoodReply + "\ndone\n"
                                                      << 0 << 0 << true << fallback << notAList;
        QTest::newRow("extra keys")
            << "true"
            << "python"
            << "tool"
            << QByteArray(kGoodReply)
                   .replace(R"("id":"brew")", R"("id":"brew","path":"/x","n":[1])")
            << 0 << 0 << true << goodList() << "";
        QTest::newRow("diagnostics on standard error")
            << "true"
            << "python"
            << "tool" << kGoodReply << 0 << 5000 << true << goodList() << "";
        // Only the detail changes: a stray byte inside a string becomes U+FFFD, and the rest of
        // the reply still counts.
        QList<Prereq> replaced = goodList();
        replaced[0].detail = QString::fromUtf8("bad \uFFFD byte");
        QTest::newRow("invalid UTF-8 inside a string")
            << "true"
            << "python"
            << "tool" << QByteArray(kGoodReply).replace(R"("4.2")", "\"bad \xff byte\"") << 0 << 0
            << true << replaced << "";
        // 1 << 20 is 1048576 bytes on each stream, far more than a pipe holds. The reply as a
        // whole is slightly over 1 MB, but under the 8 MB at which the model's check cuts the tool
        // off.
        QList<Prereq> big = goodList();
        big[1].detail = QString(1 << 20, QLatin1Char('x'));
        QTest::newRow("1 MB on standard output and on standard error")
            << "true"
            << "python"
            << "tool"
            << QByteArray(kGoodReply)
                   .replace(R"("not found")", "\"" + QByteArray(1 << 20, 'x') + "\"")
            << 0 << (1 << 20) << true << big << "";
    }
    void check() {
        QFETCH(QString, probe);
        QFETCH(QString, interpreter);
        QFETCH(QString, kit);
        QFETCH(QByteArray, reply);
        QFETCH(int, exitCode);
        QFETCH(int, stderrBytes);
        QFETCH(bool, toolRuns);
        QFETCH(QList<Prereq>, expected);
        QFETCH(QString, message);
        // Permission bits do not stop root from reading, so this row could not fail the way it
        // expects.
        if (kit == "unreadable" && ::geteuid() == 0) QSKIP("root reads every file");

        const QString probePath = probe == "true"    ? "/bin/true"
                                  : probe == "false" ? "/bin/false"
                                                     : "/nonexistent/probe";
        // The "python" list begins with a path that does not exist, so the check has to go on to
        // the second candidate.
        const QStringList candidates =
            interpreter == "python"   ? QStringList{"/nonexistent/python3", kPython}
            : interpreter == "broken" ? QStringList{fixture("check_broken_python")}
                                      : QStringList{"/nonexistent/python3"};
        CheckRig rig(probePath, candidates);
        const QString tool = rig.kitPath + "/tools/kvn_setup_cmd.py";
        if (kit == "tool" || kit == "unreadable") rig.installTool("check_tool.py");
        // The tool is installed first and then left with the execute bit alone, so it is there but
        // reading it is refused.
        if (kit == "unreadable") QVERIFY(QFile::setPermissions(tool, QFileDevice::ExeOwner));
        // CheckRig has already made this folder, so the case takes it away again.
        if (kit == "no kit") QVERIFY(QDir(rig.kitPath).removeRecursively());
        if (kit == "folder") QVERIFY(QDir().mkpath(tool));
        if (kit == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(tool).constData(), 0600), 0);
        if (kit == "link loop") QVERIFY(QFile::link(tool, tool));
        const QString record = rig.dir.path() + "/record.json";
        ToolKnobs knobs(rig.file("reply", reply), exitCode, stderrBytes, 0, record);

        Model model(&rig.desktop);
        QStringList order;
        // Logs the value that `checking()` has at the moment of the signal, so the order of the
        // signals and the state they announce are tested together.
        connect(&model, &Model::checkingChanged,
                [&] { order << (model.checking() ? "checking" : "checked"); });
        connect(&model, &Model::cltInstalledChanged, [&] { order << "cltInstalled"; });
        connect(&model, &Model::prereqsChanged, [&] { order << "prereqs"; });

        model.refresh();
        // Already true before the event loop runs again, so a page shows the check as running
        // straight after `refresh()`.
        QVERIFY(model.checking());
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 20000);

        const bool clt = probe == "true";
        QCOMPARE(model.cltInstalled(), clt);
        if (expected.isEmpty()) expected = {rig.fallback(clt)};
        QCOMPARE(describe(model.prereqs()), describe(expected));
        // Compares the full text, which `describe` cuts at 80 characters; the line before it is
        // there for a readable failure.
        QVERIFY(model.prereqs() == expected);
        // `replace` changes the string in place, so it works on a copy. The first candidate is the
        // broken interpreter in the one row that uses {python}.
        QCOMPARE(model.checkMessage(), QString(message)
                                           .replace("{tool}", tool)
                                           .replace("{kit}", rig.kitPath)
                                           .replace("{python}", candidates.value(0)));
        // One of each, in this order. The list is in place before "checked", so code that reacts
        // to the end of the check can read it. The "cltInstalled" signal comes even when the probe
        // failed.
        QCOMPARE(order, QStringList({"checking", "cltInstalled", "prereqs", "checked"}));
        QCOMPARE(QFile::exists(record), toolRuns);
        // A check without an answer is reported in the message and does not open an alert.
        QVERIFY(rig.desktop.alerts.isEmpty());
    }

    void checkCommandLineAndEnvironment() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_tool.py");
        const QString record = rig.dir.path() + "/record.json";
        ToolKnobs knobs(rig.file("reply", kGoodReply), 0, 0, 0, record);
        // Keeps Python from changing its own locale variables, so what it sees is what it got.
        ScopedEnv noCoercion("PYTHONCOERCECLOCALE", "0");
        // Blanks, quotes and a dollar sign would be altered if the environment or command passed
        // through a shell without proper quoting.
        ScopedEnv unusual("KVN_TEST_MARK", "a b'c\"$d");

        Model model(&rig.desktop);
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 20000);

        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject seen = QJsonDocument::fromJson(f.readAll()).object();
        QStringList argv;
        for (const QJsonValue& v : seen.value("argv").toArray()) argv << v.toString();
        QCOMPARE(argv, QStringList({Paths::helper(), "check"}));
        // Ties the path to the rig: the helper is looked up in the folder named by KVN_SETUP_KIT.
        QCOMPARE(Paths::helper(), rig.kitPath + "/tools/kvn_setup_cmd.py");
        QStringList env;
        for (const QJsonValue& v : seen.value("env").toArray()) env << v.toString();
        // Taken while the scoped variables are still set, so they are part of the comparison. The
        // lists must be equal in full, which shows that the check neither adds nor drops a
        // variable. The recorded list is compared in the order it arrives, so it must already be
        // sorted.
        QStringList ours = QProcessEnvironment::systemEnvironment().toStringList();
        ours.sort();
        QCOMPARE(env, ours);
        // The tool runs in the application's own working directory, not in the kit's folder.
        QCOMPARE(seen.value("cwd").toString(), QDir::currentPath());
    }

    // A check started while another runs (Check again, or the page's arrival right after
    // the Welcome page's Continue) replaces it: the older one's process is ended and its
    // answer, however late, never overwrites the newer one's.
    void aNewerCheckReplacesTheOneInFlight() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_endless.py");
        const QString pidFile = rig.dir.path() + "/check.pid";
        ScopedEnv pidTo("CHECK_PID_FILE", QFile::encodeName(pidFile));

        Model model(&rig.desktop);
        QList<bool> checkingSeen;
        connect(&model, &Model::checkingChanged, [&] { checkingSeen << model.checking(); });
        model.refresh();
        // Waits until the first tool is really running; otherwise the second refresh might replace
        // a check that had not started a process yet.
        const pid_t first = pidFrom(pidFile);
        QVERIFY(processExists(first));

        // Same path, other content: the next refresh starts a tool that answers, while the first
        // process runs on with the script it was started from.
        rig.installTool("check_tool.py");
        ToolKnobs knobs(rig.file("reply", kGoodReply));
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 20000);
        QCOMPARE(describe(model.prereqs()), describe(goodList()));
        QCOMPARE(model.checkMessage(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(first), 20000);
        // Once the pool is empty no worker can send anything more, and the 50 ms let results
        // already queued be delivered. Only then do the last two lines show that the old check
        // changed nothing.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        // Both refreshes announce a running check, but just one end follows. A false from the
        // replaced check would have shown the page as finished too early.
        QCOMPARE(checkingSeen, QList<bool>({true, true, false}));
        QCOMPARE(describe(model.prereqs()), describe(goodList()));
    }

    // A check that never answers, or never stops writing, is ended at its bound and says so;
    // one that reads its input gets end of file, even from a silent terminal.
    void checkIsBounded_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("firstId");  // empty: the fallback record
        QTest::newRow("never answers")
            << QByteArray("silent")
            << "The kit's check gave no answer: it did not answer within 2 s."
            << "";
        QTest::newRow("never stops writing")
            << QByteArray("flood") << "The kit's check gave no answer: it sent more than 1 MB."
            << "";
        QTest::newRow("reads its input") << QByteArray("input") << ""
                                         << "in";
    }
    void checkIsBounded() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, message);
        QFETCH(QString, firstId);
        // Declared before the rig, so it stays in place until the rig's destructor has waited for
        // the check.
        SilentStdin silent;
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_endless.py");
        const QString pidFile = rig.dir.path() + "/check.pid";
        ScopedEnv pidTo("CHECK_PID_FILE", QFile::encodeName(pidFile));
        ScopedEnv checkMode("CHECK_MODE", mode);

        PrereqCheck check;
        // 2000 ms and 1024 * 1024 bytes, the "2 s" and "1 MB" of the expected messages, so the two
        // must be changed together.
        check.setLimits({2000, 1024 * 1024});
        QList<QPair<QList<Prereq>, QString>> published;
        connect(&check, &PrereqCheck::published,
                [&](bool, const QList<Prereq>& list, const QString& text) {
                    published.append({list, text});
                });
        check.run();
        QVERIFY(check.running());
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 30000);
        QVERIFY(!check.running());
        QCOMPARE(published[0].second, message);
        // "clt" is the id of the fallback record, and "in" comes from the tool's own reply once it
        // has met the end of its input.
        QCOMPARE(published[0].first.first().id, firstId.isEmpty() ? QString("clt") : firstId);
        // Ended and reaped: no process of the check is left.
        QVERIFY(!processExists(pidFrom(pidFile)));
    }

    // The model passes the bound's message on, and a later answer clears it.
    void modelShowsTheCheckMessage() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_endless.py");
        // The limits are not set here, so the model's own apply; that is why the message says 8 MB
        // and not 1 MB as above.
        ScopedEnv checkMode("CHECK_MODE", "flood");
        Model model(&rig.desktop);
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 60000);
        QCOMPARE(model.checkMessage(),
                 QString("The kit's check gave no answer: it sent more than 8 MB."));
        // `true` because the probe is /bin/true: a tool that was cut off does not change what the
        // probe found.
        QCOMPARE(describe(model.prereqs()), describe({rig.fallback(true)}));

        rig.installTool("check_tool.py");
        ToolKnobs knobs(rig.file("reply", kGoodReply));
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 20000);
        QCOMPARE(model.checkMessage(), QString());
    }

    // Quitting during a check that never ends: the check's process is ended, so the pool
    // (which the application waits for on its way out) is free at once.
    void quitEndsTheCheck() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_endless.py");
        const QString pidFile = rig.dir.path() + "/check.pid";
        ScopedEnv pidTo("CHECK_PID_FILE", QFile::encodeName(pidFile));
        // Held by pointer so that it can be destroyed in mid-test, while the rig and the running
        // tool are still there.
        auto model = std::make_unique<Model>(&rig.desktop);
        model->refresh();
        const pid_t pid = pidFrom(pidFile);
        QVERIFY(processExists(pid));
        model.reset();
        // Gives false if a worker is still busy after 20 s, so a check that was not ended fails
        // here. The rig's destructor would wait without limit.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(!processExists(pid));
    }

    void mainThreadRunsDuringACheck() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_tool.py");
        // The tool sleeps for 2 s before it is done, which makes the two time checks at the end
        // possible.
        ToolKnobs knobs(rig.file("reply", kGoodReply), 0, 0, 2.0);

        StagedModel model(&rig.desktop);
        const QList<Prereq> previous{{"old", "Old", false, true, "", ""}};
        // Puts a list in place as if from an earlier check, to show that `refresh()` does not
        // clear it.
        model.setPrereqs(previous);

        // A timer on the main thread keeps ticking while the tool sleeps.
        QElapsedTimer clock;
        qint64 last = 0, maxGap = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, [&] {
            // Keeps the longest time between two ticks. Ticks at 10, 20 and 320 ms leave gaps of
            // 10, 10 and 300, so `maxGap` is 300 and passes; a main thread blocked for the tool's
            // 2 s would give about 2000 and fail.
            const qint64 now = clock.elapsed();
            maxGap = qMax(maxGap, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        model.refresh();
        // A running check leaves the previous list in place.
        QCOMPARE(describe(model.prereqs()), describe(previous));
        QVERIFY(model.checking());
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 20000);
        tick.stop();

        QCOMPARE(describe(model.prereqs()), describe(goodList()));
        // Shows that the tool really slept, without which the gap test would prove nothing. The
        // bound is 1500 ms and not 2000 to leave some room in the timing.
        QVERIFY2(clock.elapsed() >= 1500, "the tool's sleep should have been waited for");
        QVERIFY2(maxGap < 500, qPrintable(QString("main thread stalled for %1 ms").arg(maxGap)));
    }

    // The check on its own, without a model: one publication per run, on the main thread.
    void checkObjectPublishes_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("toolInKit");
        QTest::newRow("tools and tool there") << "/bin/true" << true;
        QTest::newRow("probe fails, no tool") << "/bin/false" << false;
    }
    void checkObjectPublishes() {
        QFETCH(QString, probe);
        QFETCH(bool, toolInKit);
        CheckRig rig(probe, {kPython});
        if (toolInKit) rig.installTool("check_tool.py");
        ToolKnobs knobs(rig.file("reply", kGoodReply));

        PrereqCheck check;
        QList<QPair<bool, QList<Prereq>>> published;
        QList<bool> onMain;
        // Connected without a receiver object, so the lambda runs directly in the thread that
        // emits the signal. That is what lets `onMain` tell where the result was published.
        connect(&check, &PrereqCheck::published, [&](bool clt, const QList<Prereq>& list) {
            published.append({clt, list});
            onMain << (QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        check.run();
        QVERIFY(published.isEmpty());  // never before the event loop runs
        QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, 20000);
        const bool clt = probe == "/bin/true";
        QCOMPARE(published[0].first, clt);
        QCOMPARE(describe(published[0].second),
                 describe(toolInKit ? goodList() : QList<Prereq>{rig.fallback(clt)}));
        QCOMPARE(onMain, QList<bool>{true});
        // Leaves time for a second publication that should not come: first the workers finish,
        // then the event loop delivers what is queued.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(published.size(), 1);
    }

    void destroyedCheckPublishesNothing() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_tool.py");
        const QString record = rig.dir.path() + "/record.json";
        ToolKnobs knobs(rig.file("reply", kGoodReply), 0, 0, 2.0, record);

        QObject listener;
        int published = 0;
        // A bare pointer, because the test deletes the check while its tool is running.
        auto* check = new PrereqCheck;
        // `listener` and the counter outlive the check, so a signal that still came through would
        // be counted.
        connect(check, &PrereqCheck::published, &listener, [&] { ++published; });
        check->run();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);  // the tool is under way
        delete check;
        // The worker must have finished before the count means anything, and the wait after it
        // lets a queued result arrive.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(100);
        QCOMPARE(published, 0);
    }

    void destroyedModelReceivesNothing() {
        CheckRig rig("/bin/true", {kPython});
        rig.installTool("check_tool.py");
        const QString record = rig.dir.path() + "/record.json";
        ToolKnobs knobs(rig.file("reply", kGoodReply), 0, 0, 2.0, record);

        // The same course as the test before, with the model as the owner of the check. A result
        // delivered to the deleted model would use freed memory.
        auto* model = new Model(&rig.desktop);
        model->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);  // the tool is under way
        delete model;
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(100);  // any stray result would be delivered now

        // A model created afterwards is untouched by the old check.
        Model fresh(&rig.desktop);
        // The new model was never refreshed, so a list or a running state could come only from the
        // old check.
        QTest::qWait(50);
        QVERIFY(fresh.prereqs().isEmpty());
        QVERIFY(!fresh.checking());
    }
};

// Gives the tests a core application without a display. An application object is needed because
// results are delivered through its event loop, and `checkObjectPublishes` compares against its
// thread.
QTEST_GUILESS_MAIN(TestPrereqs)
#include "test_prereqs.moc"
