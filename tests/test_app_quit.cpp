// Quitting with and without a running build: the question, its answers, closing the
// window, Ctrl-Q, SIGTERM, and the interrupt that the build tool's group gets on the way out.
#include "core/model/model.h"
#include "core/platform/process.h"
#include "gui/app/application.h"
#include "gui/app/quit_guard.h"
#include "gui/window/main_window.h"
#include "support/test_support.h"

#include <QSystemTrayIcon>
#include <QtTest>

#include <sys/wait.h>
#include <csignal>
#include <limits>

using namespace kvn;
using namespace kvn::test;

namespace {

const QString kMessage = "Stop the build and quit?";
const QString kInformative =
    "Finished stages are kept; open Korvane Setup again and press Start build to continue from "
    "where it stopped.";
const QStringList kButtons{"Keep Building", "Stop and Quit"};

// The fixture is a Python program: on a loaded machine its start alone may take seconds.
constexpr int kPatience = 60000;

// A stand-in build tool leading its own process group, with a child in the same group.
class FakeBuild {
public:
    FakeBuild() {
        proc::SpawnRequest req;
        req.program = "/usr/bin/env";
        req.args = {"python3", fixture("sigint_group.py"), m_dir.path()};
        req.newProcessGroup = true;
        const auto spawned = proc::spawn(req);
        m_pid = spawned.pid;
        proc::closeFd(spawned.outFd);
    }
    ~FakeBuild() { stop(); }
    // Kills the group and reaps its leader; returns the pid it had. A reaped pid may soon
    // belong to another process, so it is never signalled again from here.
    pid_t stop() {
        const pid_t pid = m_pid;
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            proc::waitForExit(m_pid);
            m_pid = -1;
        }
        return pid;
    }
    bool ready() const {
        return QFile::exists(path("parent.ready")) && QFile::exists(path("child.ready"));
    }
    bool parentInterrupted() const { return QFile::exists(path("parent.int")); }
    bool childInterrupted() const { return QFile::exists(path("child.int")); }
    pid_t pid() const { return m_pid; }

private:
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
};

// Hands `then` to the event loop `passes` times over before running it: each pass is one
// more turn of the loop, in which whatever was already due (a posted call, a byte waiting in
// the signal pipe) is handled.
void afterPasses(QObject* context, int passes, const std::function<void()>& then) {
    if (passes == 0) return then();
    QMetaObject::invokeMethod(
        context, [=] { afterPasses(context, passes - 1, then); }, Qt::QueuedConnection);
}

// Runs the event loop with `action` posted first and a marker exit after it: 0 means the
// application quit, 7 that it kept running. Leaving exec() always announces aboutToQuit, so
// the marker exit hides the build from it: only a real quit interrupts.
// The marker waits 50 ms for anything timed, then a few more turns of the loop. Time alone
// is not enough: on a loaded machine the loop may next wake when both the 50 ms and the
// action's consequence (the signal pipe's byte) are due, handle both in one turn, and the
// later exit(7) would overwrite the quit's exit(0).
int runLoop(const std::function<void()>& action) {
    // The timers belong to this run: whatever is left when it ends dies with `context`
    // instead of firing in the next run.
    QObject context;
    QTimer::singleShot(0, &context, action);
    const pid_t build = currentBuildPID();
    QTimer::singleShot(0, &context, [&context] {
        QTimer::singleShot(50, &context, [&context] {
            afterPasses(&context, 3, [] {
                setCurrentBuildPID(0);
                qApp->exit(7);
            });
        });
    });
    const int rc = QApplication::exec();
    if (rc == 7) setCurrentBuildPID(build);
    return rc;
}

}  // namespace

class TestAppQuit : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<TempHome>();
        m_kit = std::make_unique<ScopedEnv>("KVN_SETUP_KIT", m_emptyKit.path().toUtf8());
        m_desktop = FakeDesktop();
        setCurrentBuildPID(0);
    }
    void cleanup() {
        setCurrentBuildPID(0);
        m_kit.reset();
        m_home.reset();
    }

    void noBuildQuitsWithoutAsking_data() {
        QTest::addColumn<int>("pid");
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -5;
    }
    void noBuildQuitsWithoutAsking() {
        QFETCH(int, pid);
        setCurrentBuildPID(pid);
        QVERIFY(QuitGuard(&m_desktop).confirmQuit());
        QVERIFY(m_desktop.alerts.isEmpty());
        QVERIFY(QuitGuard::closeQuits());
    }

    void buildRunningAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quits");
        QTest::newRow("Keep Building") << 0 << false;
        QTest::newRow("Stop and Quit") << 1 << true;
        QTest::newRow("dismissed") << -1 << false;
    }
    void buildRunningAsks() {
        QFETCH(int, answer);
        QFETCH(bool, quits);
        setCurrentBuildPID(4242);
        m_desktop.alertAnswers = {answer};
        QCOMPARE(QuitGuard(&m_desktop).confirmQuit(), quits);
        QCOMPARE(m_desktop.alerts.size(), 1);
        QCOMPARE(m_desktop.alerts[0].message, kMessage);
        QCOMPARE(m_desktop.alerts[0].informative, kInformative);
        QCOMPARE(m_desktop.alerts[0].buttons, kButtons);
        QVERIFY(!QuitGuard::closeQuits());
    }

    void stopAndQuitInterruptsTheGroup() {
        FakeBuild build;
        QVERIFY(build.pid() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        m_desktop.alertAnswers = {1};
        Application korvane(&m_desktop);
        korvane.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(korvane.window(), kPatience));
        // Ctrl-Q in the window, answered "Stop and Quit".
        const int rc =
            runLoop([&] { QTest::keyClick(korvane.window(), Qt::Key_Q, Qt::ControlModifier); });
        QCOMPARE(rc, 0);
        QCOMPARE(m_desktop.alerts.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(build.parentInterrupted(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(build.childInterrupted(), kPatience);
    }

    void keepBuildingKeepsRunning() {
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        m_desktop.alertAnswers = {0};
        {
            Application korvane(&m_desktop);
            QCOMPARE(runLoop([&] { korvane.requestQuit(); }), 7);
            QCOMPARE(m_desktop.alerts.size(), 1);
            QVERIFY(!build.parentInterrupted());
            // Asked again on the next quit (e.g. while a cancel winds down), and the group
            // is interrupted once more on "Stop and Quit".
            m_desktop.alertAnswers = {1};
            QCOMPARE(runLoop([&] { korvane.requestQuit(); }), 0);
            QCOMPARE(m_desktop.alerts.size(), 2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(build.parentInterrupted(), kPatience);
    }

    void windowIconIsTheAppsOwn() {
        // Built into the program in the sizes it is shown at, whatever the kit holds.
        Application korvane(&m_desktop);
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 64}) QVERIFY(sizes.contains(QSize(size, size)));
    }

    void closingTheWindow() {
        // No build: closing quits, without a question.
        {
            Application korvane(&m_desktop);
            QCOMPARE(runLoop([&] { korvane.window()->close(); }), 0);
            QVERIFY(m_desktop.alerts.isEmpty());
        }
        // A build runs: the window goes away (tray) or is minimised; no question; the
        // application and the build stay.
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        Application korvane(&m_desktop);
        QVERIFY(korvane.window()->isVisible());
        QCOMPARE(runLoop([&] { korvane.window()->close(); }), 7);
        QVERIFY(m_desktop.alerts.isEmpty());
        QVERIFY(!korvane.window()->isVisible() || korvane.window()->isMinimized());
        QVERIFY(::kill(build.pid(), 0) == 0);
        setCurrentBuildPID(0);
    }

    void terminationSignalQuitsWithoutAsking_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void terminationSignalQuitsWithoutAsking() {
        QFETCH(int, signal);
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        Application korvane(&m_desktop);
        QCOMPARE(runLoop([signal] { ::raise(signal); }), 0);
        QVERIFY(m_desktop.alerts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(build.parentInterrupted(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(build.childInterrupted(), kPatience);
    }

    // Started under nohup (a hang-up ignored) or as a background job of a shell without job
    // control (Ctrl-C ignored): that signal is not meant for the window, which stays open.
    void signalIgnoredAtStartKeepsTheWindow_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP under nohup") << SIGHUP;
        QTest::newRow("SIGINT in a background job") << SIGINT;
    }
    void signalIgnoredAtStartKeepsTheWindow() {
        QFETCH(int, signal);
        ::signal(signal, SIG_IGN);
        int rc = -1;
        {
            Application korvane(&m_desktop);
            rc = runLoop([signal] { ::raise(signal); });
        }
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        ::signal(signal, SIG_DFL);
        QCOMPARE(rc, 7);  // the loop ran out, nothing quit it
        QVERIFY(after.sa_handler == SIG_IGN);
    }

    // A quit the platform delivers as an event (the application menu, the Dock, the
    // session): on macOS the user's, confirmed during a build; on Linux the session's.
    void platformQuitRequest_data() {
        QTest::addColumn<bool>("mac");
        QTest::addColumn<bool>("building");
        QTest::addColumn<int>("answer");  // the alert's button, -2 when none is expected
        QTest::addColumn<bool>("quits");
        QTest::newRow("Linux, a build") << false << true << -2 << true;
        QTest::newRow("Linux, no build") << false << false << -2 << true;
        QTest::newRow("macOS, a build, Stop and Quit") << true << true << 1 << true;
        QTest::newRow("macOS, a build, Keep Building") << true << true << 0 << false;
        QTest::newRow("macOS, a build, dismissed") << true << true << -1 << false;
        QTest::newRow("macOS, no build") << true << false << -2 << true;
    }
    void platformQuitRequest() {
        QFETCH(bool, mac);
        QFETCH(bool, building);
        QFETCH(int, answer);
        QFETCH(bool, quits);
        ScopedPlatform table(mac ? macPlatformTable() : linuxPlatformTable());
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        if (building) setCurrentBuildPID(build.pid());
        if (answer != -2) m_desktop.alertAnswers = {answer};
        Application korvane(&m_desktop);
        bool accepted = false;
        const int rc = runLoop([&] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            accepted = quit.isAccepted();
        });
        QCOMPARE(rc, quits ? 0 : 7);
        // The platform is told whether the quit goes ahead.
        QCOMPARE(accepted, quits);
        QCOMPARE(m_desktop.alerts.size(), answer == -2 ? 0 : 1);
        if (answer != -2) QCOMPARE(m_desktop.alerts[0].message, kMessage);
        if (building && quits) {
            QTRY_VERIFY_WITH_TIMEOUT(build.parentInterrupted(), kPatience);
            QTRY_VERIFY_WITH_TIMEOUT(build.childInterrupted(), kPatience);
        } else {
            QTest::qWait(200);
            QVERIFY(!build.parentInterrupted());
        }
        if (!quits) QVERIFY(korvane.window()->isVisible());
    }

    void sessionEndQuitsWithoutAsking_data() {
        QTest::addColumn<bool>("mac");
        QTest::newRow("Linux") << false;
        QTest::newRow("macOS") << true;
    }
    void sessionEndQuitsWithoutAsking() {
        QFETCH(bool, mac);
        ScopedPlatform table(mac ? macPlatformTable() : linuxPlatformTable());
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        Application korvane(&m_desktop);
        // The session manager's request, then the windows asked to close, then the
        // platform's quit: none of them asks, none of them only hides the window.
        const int rc = runLoop([&] {
            korvane.sessionEnding();
            korvane.window()->close();
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        });
        QCOMPARE(rc, 0);
        QVERIFY(m_desktop.alerts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(build.parentInterrupted(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(build.childInterrupted(), kPatience);
    }

    // Closing the window during a build, then activating the application (a Dock click).
    // macOS: no tray; the window closes and activation brings it back. Linux: the tray, or
    // (as here, without one) a minimised window; activation changes nothing.
    void closeDuringABuildThenActivate_data() {
        QTest::addColumn<bool>("mac");
        QTest::newRow("Linux") << false;
        QTest::newRow("macOS") << true;
    }
    void closeDuringABuildThenActivate() {
        QFETCH(bool, mac);
        ScopedPlatform table(mac ? macPlatformTable() : linuxPlatformTable());
        FakeBuild build;
        QTRY_VERIFY_WITH_TIMEOUT(build.ready(), kPatience);
        setCurrentBuildPID(build.pid());
        Application korvane(&m_desktop);
        MainWindow* window = korvane.window();
        QCOMPARE(runLoop([&] { window->close(); }), 7);
        QVERIFY(m_desktop.alerts.isEmpty());
        QVERIFY(::kill(build.pid(), 0) == 0);
        if (mac) {
            QVERIFY(window->isHidden());
            QVERIFY(!window->isMinimized());
        } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(window->isHidden());
        } else {
            // Without a tray the window stays in the task list: minimised, never withdrawn.
            QVERIFY(!window->isHidden());
            QVERIFY(window->isMinimized());
        }
        const bool hiddenBefore = window->isHidden();
        const bool minimisedBefore = window->isMinimized();
        QCOMPARE(runLoop([&] {
                     QEvent activate(QEvent::ApplicationActivate);
                     QCoreApplication::sendEvent(qApp, &activate);
                 }),
                 7);
        if (mac) {
            QVERIFY(window->isVisible());
            QVERIFY(!window->isMinimized());
        } else {
            QCOMPARE(window->isHidden(), hiddenBefore);
            QCOMPARE(window->isMinimized(), minimisedBefore);
        }
        // Activation while the window is shown changes nothing either.
        QCOMPARE(runLoop([&] {
                     QEvent activate(QEvent::ApplicationActivate);
                     QCoreApplication::sendEvent(qApp, &activate);
                 }),
                 7);
        QCOMPARE(window->isVisible(), mac || !hiddenBefore);
        setCurrentBuildPID(0);
    }

    // Which group a quit interrupts: a slip here would signal our own group, every process
    // the user owns (kill(-1)) or a stranger, so only a real build group passes.
    void groupToInterrupt_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("group");
        QTest::newRow("a build") << 4242 << 4000 << 4242;
        QTest::newRow("no build") << 0 << 4000 << 0;
        QTest::newRow("1: every process") << 1 << 4000 << 0;
        QTest::newRow("-1: init's group") << -1 << 4000 << 0;
        QTest::newRow("negative: one process") << -4242 << 4000 << 0;
        QTest::newRow("INT_MIN: no negation") << std::numeric_limits<int>::min() << 4000 << 0;
        QTest::newRow("our own group") << 4000 << 4000 << 0;
        QTest::newRow("2: the first real group") << 2 << 4000 << 2;
    }
    void groupToInterrupt() {
        QFETCH(int, build);
        QFETCH(int, own);
        QFETCH(int, group);
        QCOMPARE(int(BuildRunner::groupToInterrupt(build, own)), group);
    }

private:
    QTemporaryDir m_emptyKit;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<ScopedEnv> m_kit;
    FakeDesktop m_desktop;
};

QTEST_MAIN(TestAppQuit)
#include "test_app_quit.moc"
