// Fault injection for the build runner and the check: hostile output, a hostile parent,
// signal storms, failing starts and failing log files. After every case the test process
// must hold exactly the descriptors it held before, have no unreaped child, and the run's
// process group must be gone.
#include "core/model/model.h"
#include "core/prereqs/run_capture.h"
#include "core/runner/line_splitter.h"
#include "gui/pages/build_page.h"
#include "gui/pages/log_view.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

using namespace kvn;
using namespace kvn::test;

namespace {

const char* kClosedStdChild = "--closed-std-child";

// Every open descriptor with what it refers to, without the listing's own.
QStringList openFds() {
    QStringList fds;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return fds;
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::atoi(e->d_name);
        if (fd == own) continue;
        char target[512] = {};
        const QByteArray link = QByteArray("/proc/self/fd/") + e->d_name;
        (void)::readlink(link.constData(), target, sizeof target - 1);
        // Each of Qt's pool threads wakes through an eventfd of its own, opened and closed as
        // the pool grows and its idle threads expire: not a run's descriptor.
        if (std::strcmp(target, "anon_inode:[eventfd]") == 0) continue;
        fds << QStringLiteral("%1 -> %2").arg(fd).arg(QString::fromLocal8Bit(target));
    }
    ::closedir(d);
    fds.sort();
    return fds;
}

// The children of `parent`, each with its state letter ('Z' for a zombie).
QList<QPair<pid_t, char>> childrenOf(pid_t parent) {
    QList<QPair<pid_t, char>> found;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool isPid = false;
        const pid_t pid = it.next().section('/', -1).toInt(&isPid);
        if (!isPid) continue;
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && !fields[0].isEmpty() && fields[1].toInt() == parent)
            found.append({pid, fields[0][0]});
    }
    return found;
}

// Zombies whose parent is this process.
QList<pid_t> zombieChildren() {
    QList<pid_t> found;
    for (const auto& [pid, state] : childrenOf(::getpid()))
        if (state == 'Z') found << pid;
    return found;
}

bool groupGone(pid_t pgid) { return ::kill(-pgid, 0) != 0 && errno == ESRCH; }

// A run's expected on-screen lines for the bytes the tool wrote: a one-shot decode split
// at LF, where a last piece without its LF is still a line.
QStringList oneShotLines(const QByteArray& bytes) {
    QStringList lines = decodeUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The log's cap: it grows to 4000 lines and drops to the newest 3000 with the next one.
QStringList capped(const QStringList& all) {
    QStringList log;
    for (const QString& line : all) {
        log.append(line);
        if (log.size() > 4000) log = log.mid(log.size() - 3000);
    }
    return log;
}

// The on-screen log of a successful run of a tool that wrote `bytes`.
QStringList expectedLog(const BuildRig& rig, const QByteArray& bytes) {
    QStringList all{"Building in " + rig.home.path() + "/out"};
    all += oneShotLines(bytes);
    all << "Finished. Your app is at " + rig.home.path() + "/out/Korvane.app";
    return capped(all);
}

QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out) {
        const quint32 r = rng.bounded(100u);
        // Mostly text, with LFs, CRs, NULs and raw high bytes mixed in.
        c = r < 8    ? '\n'
            : r < 10 ? '\r'
            : r < 11 ? '\0'
            : r < 25 ? char(0x80 + rng.bounded(128u))
                     : char('a' + rng.bounded(26u));
    }
    return out;
}

// The hostile byte sequences: each must reach the file unchanged and decode like a whole.
QList<QPair<const char*, QByteArray>> hostileInputs() {
    return {
        {"multi-byte characters", QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 end\n")},
        {"FF", QByteArray("a\xff"
                          "b\n\xff\n")},
        {"C0 80", QByteArray("x\xc0\x80y\n")},
        {"lone continuation", QByteArray("\x80\n"
                                         "a\x80"
                                         "b\n")},
        {"ED A0 80", QByteArray("s\xed\xa0\x80t\n")},
        {"cut at end of file", QByteArray("line\n\xe2\x82")},
        {"cut before LF", QByteArray("\xe2\x82\n\xf0\x9f\x99\nz\n")},
        {"CR LF", QByteArray("one\r\ntwo\r\n")},
        {"lone CR", QByteArray("progress 1\rprogress 2\rdone\n")},
        {"NUL", QByteArray("a\0b\n\0\n", 7)},
        {"empty lines", QByteArray("\n\n\nx\n\n")},
    };
}

// Runs the event loop until pred holds or ms pass; wakes on every posted event.
template <class Pred>
bool spinUntil(Pred pred, int ms) {
    QDeadlineTimer deadline(ms);
    QTimer heartbeat;
    heartbeat.start(20);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lock-free, so safe in a handler that any of our threads may run.
std::atomic<int> g_alarms = 0;
void onAlarm(int) { g_alarms.fetch_add(1, std::memory_order_relaxed); }

// The child side of the closed-descriptor row: this program started again with some of
// 0, 1 and 2 closed. It runs one build of known bytes and exits 0 when all arrived.
int closedStdChild(int argc, char** argv) {
    const int mask = argc > 2 ? std::atoi(argv[2]) : 0;
    for (int fd = 0; fd < 3; ++fd)
        if (mask & (1 << fd)) ::close(fd);
    QCoreApplication app(argc, argv);
    const QByteArray input = randomBytes(300 * 1024, 7);
    BuildRig rig("fault_tool.py");
    rig.model->buildRunner().setTiming({15000, 60000});
    const QString inputPath = rig.home.file("input", input);
    ScopedEnv mode("FAULT_MODE", "bytes");
    ScopedEnv in("FAULT_INPUT", QFile::encodeName(inputPath));
    ScopedEnv splits("FAULT_SPLITS", "1,4096,70000,70001");
    rig.model->startBuild();
    if (!spinUntil([&] { return !rig.model->runInProgress(); }, 20000)) return 10;
    if (rig.model->state() != BuildState::finished()) return 11;
    if (rig.toolBytes() != input) return 12;
    if (rig.model->log() != expectedLog(rig, input)) return 13;
    return 0;
}

pid_t spawnSelf(const QList<QByteArray>& args, int stdioFd) {
    QByteArray self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.truncate(n > 0 ? n : 0);
    std::vector<char*> argv{self.data()};
    QList<QByteArray> copies = args;
    for (QByteArray& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, stdioFd, fd);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, self.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT

    QStringList m_fds;
    pid_t m_pgid = 0;  // the case's run: its group must be gone at the end

    // Call right after a launch: the run's group, checked in cleanup().
    void track(pid_t pid) { m_pgid = pid; }

private slots:
    void initTestCase() {
        if (!QFileInfo::exists("/proc/self/fd")) QSKIP("needs /proc");
        // Orphans of the tools (a grandchild that outlives its tool) come to us rather than
        // to an init that may never reap them, so that their group can be seen to end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Let Qt open what it opens once (fonts, platform, thread pool) before counting.
        // The echoing interpreter gives a log line, so the log view draws text too.
        BuildRig rig("fault_tool.py", QStringLiteral("/bin/echo"));
        BuildPage page(rig.model.get());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QTest::qWait(200);
        QVERIFY(QTest::qWaitFor(
            [] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    }

    void init() {
        m_pgid = 0;
        m_fds = openFds();
    }

    void cleanup() {
        const QList<pid_t> zombies = zombieChildren();
        if (m_pgid > 0) {
            // The tool itself must have been reaped by the runner...
            QVERIFY2(!zombies.contains(m_pgid), "the tool was left unreaped");
            errno = 0;
            QVERIFY2(::waitpid(m_pgid, nullptr, WNOHANG) < 0 && errno == ECHILD,
                     "the tool is still a child of ours");
            // ...and the rest of its group ends by itself; orphans we adopted are reaped here,
            // as init would.
            QVERIFY2(QTest::qWaitFor(
                         [this] {
                             while (::waitpid(-m_pgid, nullptr, WNOHANG) > 0) {}
                             return groupGone(m_pgid);
                         },
                         10000),
                     "something is left in the run's process group");
        } else {
            QVERIFY2(zombies.isEmpty(), "an unreaped child");
        }
        errno = 0;
        const pid_t any = ::waitpid(-1, nullptr, WNOHANG);
        QVERIFY2(any == 0 || (any < 0 && errno == ECHILD), "an unreaped child");
        QVERIFY2(zombieChildren().isEmpty(), "an unreaped child");
        // The reader thread closes its end right after the output ends.
        const bool same = QTest::qWaitFor([this] { return openFds() == m_fds; }, 2000);
        if (!same) QCOMPARE(openFds().join(" | "), m_fds.join(" | "));
    }

    // --- outliving and short-lived output ------------------------------------------------

    void grandchildWritesAfterTheToolExits() {
        BuildRig rig("fault_tool.py");
        // A long fallback: the run can end only when its output ends.
        rig.model->buildRunner().setTiming({15000, 60000});
        ScopedEnv mode("FAULT_MODE", "grandchild");
        rig.model->startBuild();
        track(currentBuildPID());
        QVERIFY(rig.waitForEnd(10000));
        QCOMPARE(rig.model->state(), BuildState::finished());
        const QStringList log = rig.model->log();
        QCOMPARE(log.mid(1),
                 QStringList({"tool exits now", "late line from the grandchild", log.last()}));
        QVERIFY(log.last().startsWith("Finished. "));
        QCOMPARE(rig.toolBytes(), QByteArray("tool exits now\nlate line from the grandchild\n"));
    }

    void toolClosesItsOutputsButRunsOn() {
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        ScopedEnv mode("FAULT_MODE", "close_outputs");
        const QString marker = rig.home.path() + "/marker";
        ScopedEnv mark("FAULT_MARKER", QFile::encodeName(marker));
        rig.model->startBuild();
        track(currentBuildPID());
        QVERIFY(rig.waitForLine("closing"));
        QVERIFY(rig.model->runInProgress());  // the output has ended, the tool has not
        QVERIFY(rig.waitForEnd(10000));
        // It ended with the tool's exit: the tool had written its last words by then.
        QCOMPARE(QFileInfo(marker).size(), qint64(7));
        QCOMPARE(rig.model->state(), BuildState::finished());
    }

    // A check started while a build runs inherits nothing of the build, so the build's
    // output ends as soon as its tool exits, however long the check's child lives.
    void checkDuringABuild() {
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        const QString buildGo = rig.home.path() + "/build-go";
        const QString checkGo = rig.home.path() + "/check-go";
        {
            ScopedEnv mode("FAULT_MODE", "wait_file");
            ScopedEnv file("FAULT_FILE", QFile::encodeName(buildGo));
            rig.model->startBuild();
        }
        track(currentBuildPID());
        QVERIFY(rig.waitForLine("ready"));

        ScopedEnv mode("FAULT_MODE", "list_fds");
        ScopedEnv file("FAULT_FILE", QFile::encodeName(checkGo));
        std::atomic<bool> checkDone = false;
        CaptureResult check;
        std::thread checker([&] {
            check = runCapture(python3(), {fixture("fault_tool.py")});
            checkDone = true;
        });
        // The build tool runs as the kit's kvn_setup_cmd.py: a process with the fixture's
        // own name is the check's child.
        QVERIFY(QTest::qWaitFor([&] {
            QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                QFile f(it.next() + "/cmdline");
                if (f.open(QIODevice::ReadOnly) && f.readAll().contains("fault_tool.py"))
                    return true;
            }
            return false;
        }));
        QFile(buildGo).open(QIODevice::WriteOnly);
        const bool ended = rig.waitForEnd(10000);
        const bool checkStillRunning = !checkDone;
        QFile(checkGo).open(QIODevice::WriteOnly);
        checker.join();
        QVERIFY2(ended, "the build's end waited for the check");
        QVERIFY(checkStillRunning);
        QCOMPARE(rig.model->state(), BuildState::finished());
        QCOMPARE(check.status, 0);
        // Its pipe and the null device on 1 and 2, and whatever standard input we have:
        // nothing above 2, so nothing of the build's.
        const QStringList fds = check.output.trimmed().split(' ');
        QVERIFY2(fds.contains("1") && fds.contains("2"), qPrintable(check.output));
        for (const QString& fd : fds) QVERIFY2(fd.toInt() <= 2, qPrintable(check.output));
    }

    // --- the app's own signal state --------------------------------------------------------

    void hostileSignalStateStillCancels_data() {
        QTest::addColumn<int>("ignore");  // a signal ignored in the app, or 0
        QTest::addColumn<bool>("block");  // all signals blocked in the app
        QTest::newRow("SIGINT ignored") << int(SIGINT) << false;
        QTest::newRow("SIGPIPE ignored") << int(SIGPIPE) << false;
        QTest::newRow("signals blocked") << 0 << true;
        QTest::newRow("SIGINT ignored and signals blocked") << int(SIGINT) << true;
    }
    void hostileSignalStateStillCancels() {
        QFETCH(int, ignore);
        QFETCH(bool, block);
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({60000, 60000});  // only the SIGINT can end it
        ScopedEnv mode("FAULT_MODE", "sleep");
        struct sigaction ign {
        }, old{};
        ign.sa_handler = SIG_IGN;
        if (ignore) ::sigaction(ignore, &ign, &old);
        sigset_t all, oldMask;
        sigfillset(&all);
        if (block) ::pthread_sigmask(SIG_BLOCK, &all, &oldMask);
        rig.model->startBuild();
        if (block) ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        if (ignore) ::sigaction(ignore, &old, nullptr);
        track(currentBuildPID());
        QVERIFY(rig.waitForLine("ready"));
        rig.model->cancel();
        QVERIFY(rig.waitForEnd(10000));
        // Python's default interrupt handling ends it by SIGINT.
        QCOMPARE(rig.model->state(), BuildState::failed(2));
    }

    // --- this program started with 0, 1 or 2 closed ----------------------------------------

    void startedWithStdioClosed_data() {
        QTest::addColumn<int>("mask");
        for (int mask = 1; mask < 8; ++mask) {
            QByteArray name = "closed:";
            for (int fd = 0; fd < 3; ++fd)
                if (mask & (1 << fd)) name += ' ' + QByteArray::number(fd);
            QTest::newRow(name.constData()) << mask;
        }
    }
    void startedWithStdioClosed() {
        QFETCH(int, mask);
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t child = spawnSelf({kClosedStdChild, QByteArray::number(mask)}, devNull);
        ::close(devNull);
        QVERIFY(child > 0);
        const int rc = waitChild(child, 30000);
        if (rc == -1000) ::kill(child, SIGKILL), waitChild(child, 5000);
        QCOMPARE(rc, 0);
    }

    // --- a storm of signals -------------------------------------------------------------

    void signalStormLosesNothing() {
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        const QByteArray input = randomBytes(3 * 1024 * 1024, 11);
        QStringList cuts;
        QRandomGenerator rng(5);
        for (int at = 0; at < input.size(); at += 1 + int(rng.bounded(20000u)))
            cuts << QString::number(at);
        ScopedEnv mode("FAULT_MODE", "bytes");
        ScopedEnv in("FAULT_INPUT", QFile::encodeName(rig.home.file("input", input)));
        ScopedEnv splits("FAULT_SPLITS", cuts.join(',').toLatin1());

        struct sigaction action {
        }, old{};
        action.sa_handler = onAlarm;
        action.sa_flags = 0;  // no SA_RESTART: every blocking call sees EINTR
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &old);
        itimerval every{{0, 1000}, {0, 1000}}, stop{};
        g_alarms = 0;
        ::setitimer(ITIMER_REAL, &every, nullptr);
        rig.model->startBuild();
        track(currentBuildPID());
        const bool ended = rig.waitForEnd(30000);
        ::setitimer(ITIMER_REAL, &stop, nullptr);
        ::sigaction(SIGALRM, &old, nullptr);
        QVERIFY(ended);
        QVERIFY(g_alarms > 10);
        QCOMPARE(rig.model->state(), BuildState::finished());
        QVERIFY(rig.toolBytes() == input);
        QVERIFY(rig.model->log() == expectedLog(rig, input));
    }

    // --- output split anywhere -----------------------------------------------------------

    // Every two-way split of each hostile input, straight through the splitter.
    void splitterEveryOffset() {
        for (const auto& [name, input] : hostileInputs()) {
            const QStringList expected = oneShotLines(input);
            for (qsizetype cut = 0; cut <= input.size(); ++cut) {
                for (qsizetype cut2 = cut; cut2 <= input.size(); ++cut2) {
                    LineSplitter s;
                    QStringList lines = s.feed(QByteArrayView(input).first(cut));
                    lines += s.feed(QByteArrayView(input).sliced(cut, cut2 - cut));
                    lines += s.feed(QByteArrayView(input).sliced(cut2));
                    if (s.hasRest()) lines << s.takeRest();
                    if (lines != expected)
                        QFAIL(qPrintable(
                            QStringLiteral("%1: cut at %2 and %3").arg(name).arg(cut).arg(cut2)));
                }
            }
        }
    }

    // The same through the real runner, with writes cut at random offsets, and a 1 MB line.
    void runnerSplitsLikeOneShot_data() {
        QTest::addColumn<QByteArray>("input");
        QByteArray all;
        for (const auto& [name, input] : hostileInputs()) {
            QTest::newRow(name) << input;
            all += input;
        }
        QTest::newRow("all of them, end to end") << all;
        QTest::newRow("random bytes") << randomBytes(200000, 3);
        QByteArray big(1024 * 1024, 'm');
        big[500000] = '\xc3';
        big[500001] = '\xa9';
        QTest::newRow("a 1 MB line") << QByteArray("before\n" + big + "\nafter\n");
    }
    void runnerSplitsLikeOneShot() {
        QFETCH(QByteArray, input);
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        QRandomGenerator rng(quint32(input.size()));
        QStringList cuts;
        for (qsizetype at = 1; at < input.size();
             at += 1 + rng.bounded(qMax<int>(2, int(input.size()) / 8)))
            cuts << QString::number(at);
        ScopedEnv mode("FAULT_MODE", "bytes");
        ScopedEnv in("FAULT_INPUT", QFile::encodeName(rig.home.file("input", input)));
        ScopedEnv splits("FAULT_SPLITS", cuts.join(',').toLatin1());
        ScopedEnv pause("FAULT_PAUSE", "0.002");
        rig.model->startBuild();
        track(currentBuildPID());
        QVERIFY(rig.waitForEnd(20000));
        QVERIFY(rig.toolBytes() == input);
        // A line past the bound is shown cut (these long lines are ASCII at their start and
        // have no CR); the log file above kept it whole.
        QStringList expected = expectedLog(rig, input);
        for (QString& line : expected)
            if (line.size() > LineSplitter::kMaxLineBytes)
                line = line.left(LineSplitter::kMaxLineBytes) + QChar(LineSplitter::kCutMark);
        QVERIFY(rig.model->log() == expected);
    }

    // --- the log's cap, with the Build page shown ------------------------------------------

    void capWithThePageShown_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("oneAtATime");
        for (int n : {3999, 4000, 4001, 10000}) {
            QTest::addRow("%d in one chunk", n) << n << false;
            QTest::addRow("%d one line at a time", n) << n << true;
        }
    }
    void capWithThePageShown() {
        QFETCH(int, lines);
        QFETCH(bool, oneAtATime);
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        BuildPage page(rig.model.get());
        page.resize(680, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ScopedEnv mode("FAULT_MODE", "lines");
        ScopedEnv count("FAULT_LINES", QByteArray::number(lines));
        ScopedEnv each("FAULT_ONE_AT_A_TIME", oneAtATime ? "1" : "0");
        rig.model->startBuild();
        track(currentBuildPID());
        QVERIFY(rig.waitForEnd(20000));

        QStringList all{"Building in " + rig.home.path() + "/out"};
        for (int i = 1; i <= lines; ++i) all << QStringLiteral("line %1").arg(i);
        all << "Finished. Your app is at " + rig.home.path() + "/out/Korvane.app";
        QCOMPARE(rig.model->log(), capped(all));

        LogView* view = page.logView();
        QTRY_VERIFY(!view->lines()->hasPending());
        LogLines* rows = view->lines();
        const QStringList& log = rig.model->log();
        QCOMPARE(rows->count(), int(log.size()));
        for (int i = 0; i < log.size(); ++i)
            if (rows->at(i).text != log.at(i))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(i)));
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QVERIFY(view->viewport()->rect().contains(view->lineRect(rows->count() - 1)));
    }

    // --- a check that writes a lot ------------------------------------------------------

    void checkFloods_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("16 MiB to stdout") << QByteArray("stdout");
        QTest::newRow("16 MiB to stderr") << QByteArray("stderr");
    }
    void checkFloods() {
        QFETCH(QByteArray, stream);
        ScopedEnv mode("FAULT_MODE", "flood");
        ScopedEnv to("FAULT_STREAM", stream);
        CaptureResult result;
        std::thread([&] { result = runCapture(python3(), {fixture("fault_tool.py")}); }).join();
        QCOMPARE(result.status, 0);
        QByteArray expected;
        if (stream == "stdout") {
            const QByteArray block = [] {
                QByteArray b;
                for (int i = 0; i < 256; ++i) b += char(i);
                return b;
            }();
            expected = block.repeated(4096 * 16);
        }
        expected += "end";
        QVERIFY(result.output == QString::fromUtf8(expected));
    }

    // --- starts that fail, again and again --------------------------------------------------

    void thousandRuns() {
        QTemporaryDir dir;
        const QString interpreter = dir.path() + "/interpreter";
        BuildRig rig("fault_tool.py", interpreter);
        rlimit original{};
        ::getrlimit(RLIMIT_NOFILE, &original);
        // The descriptors open while nothing runs: a run's end hands its record to a
        // background writer, whose file must be closed again before the limit is drawn. The
        // wake-up descriptors of threads that the pool starts meanwhile are not counted.
        const auto openDescriptors = [] {
            int open = 0;
            for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd"))
                                           .entryInfoList(QDir::System | QDir::NoDotAndDotDot))
                open += !fd.symLinkTarget().endsWith(QLatin1String("anon_inode:[eventfd]"));
            return open;
        };
        const auto idle = openDescriptors();
        for (int i = 0; i < 1000; ++i) {
            const int kind = i % 3;  // 0: runs, 1: no interpreter, 2: no descriptor left
            QFile::remove(interpreter);
            if (kind != 1) QVERIFY(QFile::link("/bin/true", interpreter));
            if (kind == 2) {
                QVERIFY(spinUntil([&] { return openDescriptors() <= idle; }, 10000));
                // One descriptor above the lowest free one: the build lock (taken before anything
                // starts) gets it, and no pipe can be made.
                const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ::close(lowest);
                rlimit tight = original;
                tight.rlim_cur = rlim_t(lowest + 1);
                ::setrlimit(RLIMIT_NOFILE, &tight);
            }
            rig.model->startBuild();
            if (kind == 2) ::setrlimit(RLIMIT_NOFILE, &original);
            if (kind == 0) {
                QVERIFY(spinUntil([&] { return !rig.model->runInProgress(); }, 10000));
                QCOMPARE(rig.model->state(), BuildState::finished());
                continue;
            }
            QCOMPARE(rig.model->state(), BuildState::failed(-1));
            QCOMPARE(rig.model->log().size(), 1);
            const QString expected = kind == 1 ? QString::fromLocal8Bit(std::strerror(ENOENT))
                                               : QString::fromLocal8Bit(std::strerror(EMFILE));
            QCOMPARE(rig.model->log().first(), "could not start the build: " + expected);
            QCOMPARE(currentBuildPID(), 0);
        }
        QVERIFY(spinUntil([] { return zombieChildren().isEmpty(); }, 5000));
    }

    // --- a log file that cannot be written ---------------------------------------------------

    void unwritableLog_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // LOG: the log file's path
        // (Without its folder there is no build: the build lock is kept there too.)
        QTest::newRow("a folder in its place")
            << "folder in its place" << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("a device in its place") << "/dev/full"
                                               << "LOG is not a regular file";
    }
    void unwritableLog() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        BuildRig rig("fault_tool.py");
        rig.model->buildRunner().setTiming({15000, 60000});
        if (kind == "/dev/full") {
            rig.home.folder("Korvane");
            QVERIFY(QFile::link("/dev/full", rig.logPath()));
        } else {
            rig.home.folder("Korvane/setup-build.log");
        }
        const QByteArray input = randomBytes(100000, 9);
        ScopedEnv mode("FAULT_MODE", "bytes");
        ScopedEnv in("FAULT_INPUT", QFile::encodeName(rig.home.file("input", input)));
        ScopedEnv splits("FAULT_SPLITS", "100,5000,50000");
        rig.model->startBuild();
        track(currentBuildPID());
        QVERIFY(rig.waitForEnd(10000));
        QCOMPARE(rig.model->state(), BuildState::finished());
        // Shown in full, with one word about the log file right after the first line.
        QStringList all{"Building in " + rig.home.path() + "/out",
                        "The log file could not be written: " +
                            QString(reason).replace("LOG", rig.logPath()) + "."};
        all += oneShotLines(input);
        all << "Finished. Your app is at " + rig.home.path() + "/out/Korvane.app";
        QVERIFY(rig.model->log() == capped(all));
        QVERIFY(rig.model->logFileWarning().startsWith("The log file could not be written: "));
    }

    // --- quitting while the tool's interrupt handler keeps printing ---------------------------

    void quitDuringARun() {
        const QString app = QStringLiteral(KVN_BINARY_DIR "/bin/korvane-setup");
        if (!QFileInfo(app).isExecutable()) QSKIP("the app is not built");
        TempHome home;
        QTemporaryDir kit;
        QDir().mkpath(kit.path() + "/tools");
        QVERIFY(QFile::copy(fixture("fault_tool.py"), kit.path() + "/tools/kvn_setup_cmd.py"));
        const QString marker = home.path() + "/marker";
        ScopedEnv kitEnv("KVN_SETUP_KIT", QFile::encodeName(kit.path()));
        ScopedEnv autostart("KVN_SETUP_AUTOSTART", "1");
        ScopedEnv page("KVN_SETUP_PAGE", "4");
        ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
        ScopedEnv mode("FAULT_MODE", "keep_printing");
        ScopedEnv mark("FAULT_MARKER", QFile::encodeName(marker));

        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, devNull, fd);
        QByteArray path = QFile::encodeName(app);
        char* argv[] = {path.data(), nullptr};
        pid_t pid = -1;
        QCOMPARE(::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(devNull);

        auto markerText = [&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const bool ready = QTest::qWaitFor([&] { return markerText().contains("ready"); }, 15000);
        // The tool's group: the app's only child. Looked for among the app's children, never
        // by name: tests running alongside run tools of the same name, and this one's group
        // is killed below.
        pid_t tool = 0;
        for (const auto& [child, state] : childrenOf(pid))
            if (state != 'Z') tool = child;
        track(tool);
        ::kill(pid, SIGTERM);
        QElapsedTimer clock;
        clock.start();
        const int rc = waitChild(pid, 10000);
        const qint64 took = clock.elapsed();
        const bool sawSigint =
            QTest::qWaitFor([&] { return markerText().contains("SIGINT"); }, 5000);
        if (rc == -1000) {
            ::kill(pid, SIGKILL);
            waitChild(pid, 5000);
        }
        if (tool > 0) ::kill(-tool, SIGKILL);  // its handler would keep it printing for 20 s
        QVERIFY(ready);
        QVERIFY(tool > 0);
        QVERIFY2(rc != -1000, "the app did not exit");
        // "At once": nothing waits for the tool; a second is far more than it needs.
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QVERIFY(sawSigint);
        if (tool > 0) QVERIFY(QTest::qWaitFor([&] { return waitChild(tool, 0) != -1000; }, 5000));
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kClosedStdChild) == 0) return closedStdChild(argc, argv);
    QApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
