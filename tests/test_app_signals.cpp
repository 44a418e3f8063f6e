// The built app, launched as a terminal or a launcher would: Ctrl-C (SIGINT) and SIGTERM
// while its build tool runs, also when the parent handed down an ignored SIGCHLD and a
// blocked signal mask; and what such an inherited state does to a child's status.
#include "core/platform/process.h"
#include "core/platform/signal_state.h"
#include "core/prereqs/run_capture.h"
#include "core/runner/build_runner.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QApplication>
#include <QtTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

extern char** environ;

using namespace kvn;
using namespace kvn::test;

namespace {

// argv: this flag, then the program to run with the hostile state in force.
const char* kHostileLauncher = "--hostile-launcher";
// argv: this flag, then the pid of a build tool: the front end's exit hook is set up as the
// window's is, and the process leaves by exit(), as a display plugin does when the display
// has gone.
const char* kExitDuringBuild = "--exit-during-build";

// A third argument "wayland": the Wayland plugin's way instead, its warning, then _exit().
int exitDuringBuild(char** argv) {
    BuildRunner::interruptForQuitAtExit();
    setCurrentBuildPID(pid_t(std::atoi(argv[2])));
    if (argv[3] && std::strcmp(argv[3], "wayland") == 0) {
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        ::_exit(1);
    }
    std::exit(1);
}

// What a careless launcher passes on through exec: SIGCHLD ignored, every signal blocked.
int hostileLauncher(char** argv) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, nullptr);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    ::execv(argv[2], argv + 2);
    return 127;
}

// The live children of `parent`.
QList<pid_t> childrenOf(pid_t parent) {
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toInt() == parent) found << pid;
    }
    return found;
}

// A field of /proc/PID/status as a number ("SigIgn", "SigBlk": hexadecimal masks).
quint64 statusMask(pid_t pid, const QByteArray& field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return ~quint64(0);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~quint64(0);
}

quint64 bit(int signal) { return quint64(1) << (signal - 1); }

// The built app on the Build page, its build started at launch with a tool that notes each
// SIGINT it gets in a marker file and keeps printing (so only the app's quit ends the app).
class LaunchedApp {
public:
    // `fileLimit`: the app starts with that file-size limit (ulimit -f), in bytes.
    explicit LaunchedApp(bool hostile, rlim_t fileLimit = RLIM_INFINITY)
        : m_kitEnv("KVN_SETUP_KIT", QFile::encodeName(m_kit.path())),
          m_autostart("KVN_SETUP_AUTOSTART", "1"),
          m_page("KVN_SETUP_PAGE", "4"),
          m_qpa("QT_QPA_PLATFORM", "offscreen"),
          m_mode("FAULT_MODE", "keep_printing"),
          m_mark("FAULT_MARKER", QFile::encodeName(m_home.path() + "/marker")) {
        QDir().mkpath(m_kit.path() + "/tools");
        QFile::copy(fixture("fault_tool.py"), m_kit.path() + "/tools/kvn_setup_cmd.py");
        QByteArray app = QFile::encodeName(QStringLiteral(KVN_BINARY_DIR "/bin/korvane-setup"));
        QByteArray self(4096, '\0');
        self.truncate(qMax<ssize_t>(0, ::readlink("/proc/self/exe", self.data(), self.size() - 1)));
        QByteArray flag(kHostileLauncher);
        std::vector<char*> argv;
        if (hostile)
            argv = {self.data(), flag.data(), app.data(), nullptr};
        else
            argv = {app.data(), nullptr};
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, devNull, fd);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        if (fileLimit != RLIM_INFINITY) {
            const rlimit limit{fileLimit, old.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);  // inherited; nothing is written meanwhile
        }
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        ::setrlimit(RLIMIT_FSIZE, &old);
        posix_spawn_file_actions_destroy(&actions);
        ::close(devNull);
    }
    ~LaunchedApp() {
        if (m_tool > 0) ::kill(-m_tool, SIGKILL);  // its handler would keep it printing
        if (m_pid > 0 && waitChild(m_pid, 0) == -1000) {
            ::kill(m_pid, SIGKILL);
            waitChild(m_pid, 5000);
        }
    }

    pid_t pid() const { return m_pid; }
    QByteArray marker() const {
        QFile f(m_home.path() + "/marker");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits until the tool runs, and finds it among the app's children (never by name:
    // tests alongside run tools of the same name).
    bool waitForTool() {
        if (!QTest::qWaitFor([&] { return marker().contains("ready"); }, 20000)) return false;
        const QList<pid_t> children = childrenOf(m_pid);
        m_tool = children.isEmpty() ? 0 : children.last();
        return m_tool > 0;
    }
    // The app's exit code (128 + a signal that ended it); -1000 when it did not end in time.
    int exitCode(int ms) {
        const int rc = waitChild(m_pid, ms);
        if (rc != -1000) m_pid = -1;
        return rc;
    }

private:
    TempHome m_home;
    QTemporaryDir m_kit;
    ScopedEnv m_kitEnv, m_autostart, m_page, m_qpa, m_mode, m_mark;
    pid_t m_pid = -1;
    pid_t m_tool = 0;
};

}  // namespace

class TestAppSignals : public QObject {
    Q_OBJECT

    bool appBuilt() const {
        return QFileInfo(QStringLiteral(KVN_BINARY_DIR "/bin/korvane-setup")).isExecutable();
    }

private slots:
    // Ctrl-C reaches only the app's group, never the tool's: the app must pass it on.
    void signalQuitsAndInterruptsTheTool_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("hostile");
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, inherited state hostile") << int(SIGINT) << true;
        QTest::newRow("SIGTERM, inherited state hostile") << int(SIGTERM) << true;
    }
    void signalQuitsAndInterruptsTheTool() {
        QFETCH(int, signal);
        QFETCH(bool, hostile);
        if (!appBuilt()) QSKIP("the app is not built");
        LaunchedApp app(hostile);
        QVERIFY(app.pid() > 0);
        QVERIFY(app.waitForTool());
        ::kill(app.pid(), signal);
        const int rc = app.exitCode(10000);
        QVERIFY2(rc != -1000, "the app did not quit");
        // Quit, not killed by the signal.
        QCOMPARE(rc, 0);
        QVERIFY(QTest::qWaitFor([&] { return app.marker().contains("SIGINT"); }, 5000));
    }

    // The state the app runs with, read from outside: SIGCHLD back to its default and
    // nothing blocked, whatever the launcher passed on.
    void inheritedSignalStateIsPutBack() {
        if (!appBuilt()) QSKIP("the app is not built");
        LaunchedApp app(true);
        QVERIFY(app.pid() > 0);
        QVERIFY(app.waitForTool());
        QCOMPARE(statusMask(app.pid(), "SigIgn") & bit(SIGCHLD), quint64(0));
        QCOMPARE(statusMask(app.pid(), "SigBlk"), quint64(0));
        // A file-size limit makes writes fail rather than end the app.
        QCOMPARE(statusMask(app.pid(), "SigIgn") & bit(SIGXFSZ), bit(SIGXFSZ));
    }

    // Under a file-size limit (ulimit -f) that even the log's header passes: the failed
    // write does not end the app (it is said on the page, as a full disk is), the build goes
    // on, and a quit still reaches the tool.
    void aFileSizeLimitDoesNotEndTheApp() {
        if (!appBuilt()) QSKIP("the app is not built");
        const ScopedEnv noCache("PYTHONDONTWRITEBYTECODE", QByteArray("1"));
        LaunchedApp app(false, 16);
        QVERIFY(app.pid() > 0);
        // The header was written (and failed) before the tool was started.
        QVERIFY(app.waitForTool());
        ::kill(app.pid(), SIGTERM);
        QCOMPARE(app.exitCode(10000), 0);
        QVERIFY(QTest::qWaitFor([&] { return app.marker().contains("SIGINT"); }, 5000));
    }

    // The display going away ends the window at once, past the quit: through exit() (the X11
    // plugin's way) or, after its warning, _exit() (the Wayland plugin's). The build tool's
    // whole group still gets the quit's interrupt.
    void anExitPastTheQuitInterruptsTheBuild_data() {
        QTest::addColumn<QByteArray>("way");
        QTest::newRow("exit(), the X server gone") << QByteArray("exit");
        QTest::newRow("_exit() after the warning, the compositor gone") << QByteArray("wayland");
    }
    void anExitPastTheQuitInterruptsTheBuild() {
        QFETCH(QByteArray, way);
        QTemporaryDir dir;
        proc::SpawnRequest req;
        req.program = "/usr/bin/env";
        req.args = {"python3", fixture("sigint_group.py"), dir.path()};
        req.newProcessGroup = true;
        const proc::Spawned tool = proc::spawn(req);
        QVERIFY(tool.pid > 0);
        proc::closeFd(tool.outFd);
        const auto exists = [&](const char* name) { return QFile::exists(dir.filePath(name)); };
        QVERIFY(QTest::qWaitFor([&] { return exists("parent.ready") && exists("child.ready"); },
                                60000));

        QByteArray self(4096, '\0');
        self.truncate(qMax<ssize_t>(0, ::readlink("/proc/self/exe", self.data(), self.size() - 1)));
        QByteArray flag(kExitDuringBuild), pid = QByteArray::number(tool.pid);
        char* argv[] = {self.data(), flag.data(), pid.data(), way.data(), nullptr};
        pid_t frontEnd = -1;
        QCOMPARE(::posix_spawn(&frontEnd, argv[0], nullptr, nullptr, argv, environ), 0);
        QCOMPARE(waitChild(frontEnd, 60000), 1);

        const bool interrupted =
            QTest::qWaitFor([&] { return exists("parent.int") && exists("child.int"); }, 60000);
        ::kill(-tool.pid, SIGKILL);
        proc::waitForExit(tool.pid);
        QVERIFY(interrupted);
    }

    // What an ignored SIGCHLD does: the system reaps every child itself, so no exit status
    // (of a check, of a build) can be read. Put back, the statuses come through.
    void ignoredChildSignalLosesNoStatus() {
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGCHLD, &ignore, &old);
        resetInheritedSignalState();

        const CaptureResult check = runCapture("/bin/sh", {"-c", "exit 4"});
        BuildRig rig("tool_exit.py");
        ScopedEnv status("TOOL_EXIT", "5");
        rig.model->startBuild();
        const bool ended = rig.waitForEnd();
        ::sigaction(SIGCHLD, &old, nullptr);

        QCOMPARE(check.status, 4);
        QVERIFY(ended);
        QCOMPARE(rig.model->state(), BuildState::failed(5));
    }
};

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], kHostileLauncher) == 0) return hostileLauncher(argv);
    if (argc > 2 && std::strcmp(argv[1], kExitDuringBuild) == 0) return exitDuringBuild(argv);
    QApplication app(argc, argv);
    TestAppSignals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_signals.moc"
